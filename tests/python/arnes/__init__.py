# -*- coding: utf-8 -*-
"""Hostile-input harness for every built module.

Finds every public function and class of every extension module under the
staging tree by itself and calls them, by position and by keyword, with
generated values: odd numbers, odd text, containers that refer to
themselves, numpy values and host-like objects whose protocol methods
raise, return the wrong type or change the list being read.  Instances of
the modules' classes get calls of their own methods; codec error handlers
the modules register are called too.  All calls of a run happen in one
process, so a fault that corrupts memory and shows only later, or at
interpreter exit, is seen too.

A hostile host environment: for a call of a function that reads library
functions at call time (USOS: json, the urllib.error classes, os.path, io,
os.write, the wx font constants, print, logging, ...), one of them is
replaced by one that raises, returns the wrong type, returns something
integer-like (a descriptor of the process, or 0) or calls the function
under test again (the table of those names: tests/python/usos.py).
After one call of everything and the writer's sweep, every such name is
replaced in every mode once (the environment sweep); then one random call
in four of those functions gets a random replacement.

A call may return or raise an ordinary Python exception.  A fault is:
  - the process dying (a crash) or a call not finishing within --hang
    seconds (faulthandler ends the process with the stacks);
  - SystemError (the interpreter's report of an error set without being
    raised, or of a result returned with an error set);
  - an exception that is not an Exception (SystemExit, KeyboardInterrupt);
  - an error reported without being raised (printed by the interpreter,
    or passed to sys.unraisablehook);
  - a C++ exception's text in a message (std::..., vector::_M_...);
  - an argument-error message naming another function;
  - a closed file descriptor of the process;
  - SystemError, a non-Exception or C++ text in a failure a module caught
    and logged.

Run it by itself:

    QUIROVA_STAGE=build/stage .venv/bin/python tests/python/fuzz_harness.py \
        --calls 1000000 --seed 7

It prints one JSON line: calls made, per module calls, distinct input kinds
tried and the faults found (each with the call that showed it).  The exit
status is 0 when no fault was found, 1 otherwise.

The same harness runs on the host's CPython 2.7 against the modules built
for it (tests/py27/test_fuzz27.py), where the interpreter differs by
nature: the library names the modules read there (urllib2, httplib,
cPickle, __builtin__, ...), the text values both as byte text (str) and as
unicode, classic classes among the host-like values; it has no
faulthandler, so a hang ends the process by the timer's signal itself
(the trail names the call), and no sys.unraisablehook, so an error reported
without being raised is read from what the interpreter prints on stderr
("Exception ... ignored").  With QUIROVA_PY27_WX=no (a 2.7 run without
wxPython) wx cannot be imported and the text control's module is left out,
and said so ("left_out"), not counted as a fault.

Its parts:
  comun.py      what differs between the interpreters; small helpers
  valores.py    the hostile values and their kinds
  par.py        the loopback peer
  objetivos.py  what each module offers to call, and its parameters
  escritor.py   the writer's sweep, damaged sample buildings, odd documents
  ficheros.py   the element library's damaged data files and records
  entorno.py    the hostile replacements of the library names of usos.py
  fallos.py     what a fault is, and how the run sees one
  ejecucion.py  the run: set-up, the main loop, the report, the command line
"""
