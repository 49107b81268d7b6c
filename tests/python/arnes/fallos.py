# -*- coding: utf-8 -*-
"""What the harness counts as a fault, and how it sees one: the judgement
of an exception, the hang timer, and the errors the interpreter reports
without raising them (passed to sys.unraisablehook, printed on stderr, left
in sys.last_value) or a module catches and logs."""
from __future__ import absolute_import, division, print_function

import logging
import re
import signal
import sys

from .comun import PY2, texto, unicode

# Marks of a C++ exception's own text (substrings: cheaper than a pattern
# on long messages).
CPP_TEXT = ("std::", "_M_", "basic_string", "bad_alloc", "bad_cast", "bad_variant",
            "terminate called", "nanobind::", "nb::")
if PY2:
    CPP_TEXT += ("pybind11::", "py::")
INCOMPATIBLE = re.compile(r"(\w+)\(\): incompatible function arguments")

# Python 3.11's own unpickler on a data file naming a bytearray too large to
# allocate: the failed allocation leaves the new object's export count
# unset, and freeing it prints this (nothing is raised or lost; pickle.loads
# does the same without these modules).  Counted, not a fault.
DEL_INTERPRETE = "printed SystemError: deallocated bytearray object has exported buffers"


def check(name, exc, is_class=False):
    """The fault an exception shows, or None.  A class's argument errors
    name its constructor (__init__), as the interpreter's own do; with name
    None, the function an argument error names is not checked."""
    if isinstance(exc, SystemError):
        return "SystemError: %s" % exc
    if not isinstance(exc, Exception):
        return "%s raised" % type(exc).__name__
    text = texto(exc)[:4000]  # messages may quote a megabyte of argument
    if any(t in text for t in CPP_TEXT):
        return "C++ text in message: %r" % text[:300]
    if name is None:
        return None
    m = INCOMPATIBLE.search(text) if "incompatible function arguments" in text else None
    if m and m.group(1) != name.split(".")[-1] and not (is_class and m.group(1) == "__init__"):
        return "message names %s(): %r" % (m.group(1), text[:300])
    return None


class Impreso(object):
    """sys.stderr on CPython 2: passes every write on, and keeps the errors
    the interpreter reports without raising them ("Exception <type>:
    <value> in <object> ignored", written in pieces)."""

    IGNORADO = re.compile(r"Exception (?!happened)((?:(?!Exception ).)*?) ignored\n", re.S)
    GUARDA = 1 << 16  # characters kept between two calls

    def __init__(self, real):
        self.real = real
        self.partes = []
        self.guardado = 0

    def write(self, texto):
        self.real.write(texto)
        if self.guardado < self.GUARDA:
            if isinstance(texto, unicode):
                texto = texto.encode("utf-8", "replace")
            self.partes.append(texto[:self.GUARDA])
            self.guardado += len(self.partes[-1])

    def ignorados(self):
        if not self.partes:
            return []
        texto = b"".join(self.partes)
        del self.partes[:]
        self.guardado = 0
        return ["printed " + m.group(1)[:2000] for m in self.IGNORADO.finditer(texto)]

    def __getattr__(self, nombre):
        return getattr(self.real, nombre)


def watchdog(seconds):
    """Arms (seconds > 0) or disarms the hang timer."""
    signal.setitimer(signal.ITIMER_REAL, seconds)


def disarm():
    """Disarms the hang timer; returns the fault of an error a call left set
    without raising it, or None.  CPython 3 reports that as the call's
    SystemError; CPython 2 does not check, and the error comes out of the
    next call that looks (setitimer's reading of its float argument)."""
    try:
        watchdog(0)
    except Exception as e:
        watchdog(0)
        return "not raised: left set: %s: %s" % (type(e).__name__, texto(e)[:300])
    return None




class NoLanzados(object):
    """Errors the interpreter reports without raising them: passed to
    sys.unraisablehook (CPython 3), printed on sys.stderr (CPython 2, read
    through Impreso), or printed leaving sys.last_value."""

    def __init__(self):
        self.unraisable = []
        self.impreso = None
        self.interpreter_faults = 0

    def instala(self):
        if hasattr(sys, "unraisablehook"):
            sys.unraisablehook = lambda u: self.unraisable.append(
                "%s: %s" % (type(u.exc_value).__name__, u.exc_value))
        else:
            # CPython 2 prints them on sys.stderr ("Exception <type>:
            # <value> in <object> ignored"), in pieces.
            self.impreso = sys.stderr = Impreso(sys.stderr)
        sys.last_value = None

    def retira(self):
        if self.impreso is not None:
            sys.stderr = self.impreso.real

    def recoge(self):
        """Errors reported but not raised since the last call."""
        found = list(self.unraisable)
        del self.unraisable[:]
        if self.impreso is not None:
            found += self.impreso.ignorados()
        if sys.last_value is not None:
            found.append("printed %s: %s" % (type(sys.last_value).__name__, sys.last_value))
            sys.last_type = sys.last_value = sys.last_traceback = None
        self.interpreter_faults += found.count(DEL_INTERPRETE)
        return [f for f in found if f != DEL_INTERPRETE]


class Vigia(logging.Handler):
    """On the root logger: failures a module catches and logs with their
    traceback (the version checks, the writer's sections) are judged as
    raised ones are; their faults wait in `logged`."""

    def __init__(self):
        logging.Handler.__init__(self)
        self.logged = []

    def emit(self, record):
        exc = record.exc_info[1] if record.exc_info else None
        fault = check(None, exc) if exc is not None else None
        if fault:
            self.logged.append(fault)
