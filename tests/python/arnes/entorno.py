# -*- coding: utf-8 -*-
"""The hostile host environment: for a call, one library function (or
constant) that the called function reads at call time (the table in
tests/python/usos.py) is replaced by one that raises, returns the wrong
type, returns something integer-like (a descriptor of the process, or 0)
or calls the function under test again."""
from __future__ import absolute_import, division, print_function

import importlib
import os

from usos import LIBRERIA, USOS

from .comun import PY2, crea_carpeta
from .escritor import muestra
from .ficheros import ANTIGUO
from .valores import Entero, lanza

if PY2:
    __metaclass__ = type  # new-style classes, as on CPython 3

MODOS_ENTORNO = ("raises", "wrong type", "integer-like descriptor", "integer-like 0", "re-enters")
_BORRADO = object()


class Entorno:
    """One library name replaced for the length of one call (a context
    manager).  A constant that "raises" is missing; "re-enters" calls
    `reentrar` (the call under test, once more) before answering as the
    original does."""

    def __init__(self, ruta, modo, rnd, descriptor, reentrar):
        modulo, self.nombre = ruta.rsplit(".", 1)
        self.owner = importlib.import_module(modulo)
        self.habia = hasattr(self.owner, self.nombre)
        original = getattr(self.owner, self.nombre, None)
        self.original = original
        funcion = callable(original)
        detalle = modo
        if modo == "raises":
            nuevo = lanza if funcion else _BORRADO
        elif modo == "wrong type":
            v = rnd.choice([None, "x", 1.5, False, b"", [], object()])
            if funcion and rnd.random() < 0.5:
                nuevo = (lambda *a, **k: v)
                detalle = "returns %r" % (v,)
            else:
                nuevo = v
                detalle = "is %r" % (v,)
        elif modo.startswith("integer-like"):
            v = Entero(descriptor if modo.endswith("descriptor") else 0)
            nuevo = (lambda *a, **k: v) if funcion else v
        elif funcion:
            def nuevo(*a, **k):
                reentrar()
                return original(*a, **k)
        else:
            nuevo = Entero(int(original), reentrar) if isinstance(original, int) else original
        self.nuevo = nuevo
        self.texto = "%s %s" % (ruta, detalle)

    def __enter__(self):
        if self.nuevo is _BORRADO:
            if self.habia:
                delattr(self.owner, self.nombre)
        else:
            setattr(self.owner, self.nombre, self.nuevo)
        return self

    def __exit__(self, *exc):
        if self.habia:
            setattr(self.owner, self.nombre, self.original)
        elif hasattr(self.owner, self.nombre):
            delattr(self.owner, self.nombre)
        return False


def entorno_sweep(loaded):
    """(module, function, library name, mode) for every library name each
    call of USOS reads, in every hostile mode."""
    return [(m, f, ruta, modo) for (m, f), (trabajo, _) in USOS.items() if m in loaded
            for ruta in LIBRERIA[trabajo] for modo in MODOS_ENTORNO]


def environment_context(work, base, frame):
    """What the calls of USOS need: a folder with an old add-on's data file
    (its bytes undefined in cp1252 go through the module's codec error
    handler), the peer's address, a file to attach, a climate file, the
    frame that parents the controls, the sample buildings."""
    carpeta = os.path.join(work, "entorno")
    crea_carpeta(os.path.join(carpeta, "bd"))
    with open(os.path.join(carpeta, "bd", "antiguo.dat"), "wb") as f:
        f.write(ANTIGUO)
    adjunto = os.path.join(work, "adjunto.txt")
    with open(adjunto, "wb") as f:
        f.write(b"adjunto\n")
    clima = os.path.join(work, "zonaX.met")
    with open(clima, "w") as f:
        f.write("zonaX\n40.4 3.7 650 0\n1 1 1 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n")
    return {"work": work, "carpeta": carpeta, "base": base.rstrip("/"),
            "servidor": base.split("//", 1)[1].rstrip("/"), "adjunto": adjunto,
            "clima": clima, "frame": frame, "control": None, "muestra": muestra}



def reemplazo(mname, fname, rnd, descriptor, reentrar, ruta=None, modo=None):
    """A hostile replacement for a call of USOS: the one given, or (for a
    random call, one time in four) one drawn at random; None for a call
    that is not in USOS or draws none."""
    if (mname, fname) not in USOS:
        return None
    if ruta is None:
        if rnd.random() >= 0.25:
            return None
        ruta = rnd.choice(LIBRERIA[USOS[(mname, fname)][0]])
        modo = rnd.choice(MODOS_ENTORNO)
    return Entorno(ruta, modo, rnd, descriptor, reentrar)
