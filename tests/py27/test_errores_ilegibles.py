# -*- coding: utf-8 -*-
"""Errors whose text CPython 2 cannot write (str() fails: a unicode message
beyond ASCII, byte text that is not UTF-8, a __str__ that raises) going
through the modules: the binding library takes an error's text when it
takes the error, and on 2.7 that fails for these.  The error raised must
still be the host's own, and no error may be left set after a call that
absorbs failures (the interpreter would report it at some later call)."""
import pytest

# A host value whose float conversion raises `exc`, passed to functions
# that convert it, then what the caller sees; and the interpreter's next
# check of a pending error (setitimer reads a float) must find none.
CODIGO = r"""
# -*- coding: utf-8 -*-
from __future__ import print_function
import __builtin__, logging, signal
__builtin__._ = lambda s: s
logging.disable(logging.CRITICAL)
from Quirova.librerias.interfazVok_v23447 import rentabilidad as r

class Ilegible(ValueError):
    def __str__(self):
        raise RuntimeError("no text")

EXC = {"unicode": ValueError(u"ca\xf1\xf3n \u20ac"), "cp1252": ValueError("ca\xf1\xf3n \x80"),
       "str raises": Ilegible("x")}[%r]

class Malo(object):
    def __float__(self):
        raise EXC

try:
    r.tir([Malo()], 150.0, 0.02, [10.0], [20])
except Exception as e:
    print(type(e).__name__, e is EXC)
else:
    print("no error")
signal.setitimer(signal.ITIMER_REAL, 0)
print("nothing left set")
"""


@pytest.mark.parametrize("clase", ["unicode", "cp1252", "str raises"])
def test_the_hosts_error_goes_on_as_it_is(python_subprocess, clase):
    _, salida, errores = python_subprocess(CODIGO % clase, check=False)
    assert salida.split("\n")[:2] == [("Ilegible" if clase == "str raises" else "ValueError") + " True",
                                      "nothing left set"], salida + errores


# The version checks absorb any failure (logged): one whose text cannot be
# written must leave nothing set either.  urllib2 refuses the URL made of a
# server name with a lone surrogate with such a ValueError.
ABSORBIDO = r"""
from __future__ import print_function
import __builtin__, logging, signal
__builtin__._ = lambda s: s
logging.disable(logging.CRITICAL)
from Quirova.librerias.miDjangoModel_v122 import enlaceRemoto as er
import Quirova.enlaceRemoto as raiz
for llamada in (lambda: er.OnComprobarVersionActual(u"\ud800", "f", "v"),
                lambda: er.comprobarVersionActualComplemento("v", "Quirova", u"\ud800"),
                lambda: raiz.comprobarVersionActualComplemento("v", "Quirova", u"\ud800")):
    try:
        print(repr(llamada()))
    except Exception as e:
        print(type(e).__name__)
    signal.setitimer(signal.ITIMER_REAL, 0)
print("nothing left set")
"""


def test_an_absorbed_failure_leaves_nothing_set(python_subprocess):
    _, salida, errores = python_subprocess(ABSORBIDO, env={"http_proxy": "http://127.0.0.1:9",
                                                          "no_proxy": "127.0.0.1,localhost"},
                                           check=False)
    assert salida.strip().endswith("nothing left set"), salida + errores


# The element library's data file reader raises cPickle's UnpicklingError
# (looked up at call time) for a file naming a function; with that name
# replaced by something that is no exception class, an ordinary Exception
# instead of an exception state the interpreter refuses ("'finally' pops
# bad exception").
REEMPLAZADO = r"""
from __future__ import print_function
import __builtin__, cPickle, os, sys, tempfile
__builtin__._ = lambda s: s
from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as ae
carpeta = tempfile.mkdtemp()
os.mkdir(os.path.join(carpeta, "bd"))
with open(os.path.join(carpeta, "bd", "x.dat"), "wb") as f:
    f.write(b"c__main__\nmarca\n(S'x'\ntR.")
for sustituto in (None, 0, len, cPickle.UnpicklingError):
    cPickle.UnpicklingError, original = sustituto, cPickle.UnpicklingError
    try:
        try:
            ae.extraeInformacionJsonDB(carpeta, "x.dat")
        finally:
            cPickle.UnpicklingError = original
    except Exception as e:
        print(type(e).__name__, "names __main__.marca" in str(e))
"""


def test_a_replaced_unpickling_error_still_raises_an_exception(python_subprocess):
    _, salida, errores = python_subprocess(REEMPLAZADO, check=False)
    lineas = salida.splitlines()
    assert lineas == ["Exception True"] * 3 + ["UnpicklingError True"], salida + errores
