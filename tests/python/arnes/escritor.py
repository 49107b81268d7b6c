# -*- coding: utf-8 -*-
"""The certificate writer on damaged sample buildings and odd documents:
the sweep of every attribute group of the samples in turn (missing, of the
wrong type, raising, recursive), randomly damaged buildings, and host
documents whose methods raise or return odd values."""
from __future__ import absolute_import, division, print_function

import inspect
import os
import pickle
import random

from .comun import PY2, TEXTO
from .objetivos import parameters
from .valores import Falla, GetattrRaises, GetattrSelf, Hostil, lanza

if PY2:
    __metaclass__ = type  # new-style classes, as on CPython 3

class DocumentoHostil:
    """A host document whose section methods raise, return odd values or
    hold odd state, chosen per document."""

    # Seeded by the order in which the run makes them, never by an address,
    # so that a run's seed replays it call for call.
    _hechos = [0]

    def __init__(self, *a, **k):
        DocumentoHostil._hechos[0] += 1
        self._rnd = random.Random(len(a) * 7919 + DocumentoHostil._hechos[0] % 1000)
        self.logErrores = self._rnd.choice([[], None, (), "texto", GetattrRaises(), [1, 2]])

    def __getattr__(self, name):
        modo = self._rnd.randint(0, 4)
        if modo == 0:
            raise Falla(name)
        if modo == 1:
            return None                      # not callable
        if modo == 2:
            return lambda *a, **k: GetattrSelf()
        if modo == 3:
            return lambda *a, **k: lanza()
        return lambda *a, **k: None


def _objetos(raiz, profundidad=4):
    """(owner, key) pairs reachable from raiz: attributes and list items."""
    vistos, pares, pendientes = set(), [], [(raiz, 0)]
    while pendientes:
        obj, d = pendientes.pop()
        if id(obj) in vistos or d > profundidad:
            continue
        vistos.add(id(obj))
        if isinstance(obj, list):
            for i, v in enumerate(obj):
                pares.append((obj, i))
                pendientes.append((v, d + 1))
        elif hasattr(obj, "__dict__") and not inspect.isclass(obj) and not callable(obj):
            for k, v in list(vars(obj).items()):
                pares.append((obj, k))
                pendientes.append((v, d + 1))
    return pares


_MUESTRAS = {}
# CPython 2's default (0, text) is slow on large objects.
PROTOCOLO = pickle.HIGHEST_PROTOCOL if PY2 else pickle.DEFAULT_PROTOCOL

# The writer's arguments and the attribute groups below them that the sweep
# damages in turn.
ARGUMENTOS = ("edificio", "datosAdmin", "conjuntosMedidas", "configuracionInforme")
MODOS = ("missing", "wrong type", "raising", "recursive")


def muestra(nombre):
    """A fresh copy of a sample building (unpickling a kept copy is much
    faster than loading it again)."""
    import ejemplos
    if nombre not in _MUESTRAS:
        _MUESTRAS[nombre] = pickle.dumps(ejemplos.cargaEdificio(nombre), PROTOCOLO)
    return pickle.loads(_MUESTRAS[nombre])


def writer_sweep():
    """(sample, path, mode) for every attribute group of the samples in
    turn, each missing, of the wrong type, raising and recursive: the
    writer's arguments, every attribute of the building and of its data
    records, every position of the administrative and settings lists,
    every measure set and its attributes."""
    import ejemplos
    m = muestra(ejemplos.EJEMPLOS[0])
    rutas = [(a,) for a in ARGUMENTOS]
    for a in sorted(vars(m.edificio)):
        rutas.append(("edificio", a))
        v = getattr(m.edificio, a)
        if hasattr(v, "__dict__"):
            rutas += [("edificio", a, b) for b in sorted(vars(v))]
        elif isinstance(v, list):
            rutas += [("edificio", a, i) for i in range(len(v))]
    for a in ("datosAdmin", "configuracionInforme", "conjuntosMedidas"):
        rutas += [(a, i) for i in range(len(getattr(m, a)))]
    for i, c in enumerate(m.conjuntosMedidas):
        rutas += [("conjuntosMedidas", i, b) for b in sorted(vars(c))]
    return [(ejemplos.EJEMPLOS[n % len(ejemplos.EJEMPLOS)], ruta, modo)
            for n, (ruta, modo) in enumerate((r, mo) for r in rutas for mo in MODOS)]


def damage(m, ruta, modo):
    """Applies one sweep change to the sample namespace m."""
    owner = m
    for paso in ruta[:-1]:
        owner = owner[paso] if isinstance(owner, list) else getattr(owner, paso)
    key = ruta[-1]
    if isinstance(owner, list):
        old = owner[key]
        if modo == "missing":
            del owner[key:]                   # the list ends before it
            return
        new = {"wrong type": "x" if not isinstance(old, TEXTO) else 12345,
               "raising": Hostil(), "recursive": owner}[modo]
        owner[key] = new
        return
    old = getattr(owner, key)
    if modo == "missing":
        if owner is m:
            setattr(owner, key, None)         # an argument: None
        else:
            delattr(owner, key)
        return
    new = {"wrong type": "x" if not isinstance(old, TEXTO) else 12345,
           "raising": Hostil(), "recursive": owner}[modo]
    setattr(owner, key, new)


def writer_sweep_call(item, ei, work):
    """The driver on a sample with one sweep change, as (name, description,
    thunk)."""
    nombre, ruta, modo = item
    m = muestra(nombre)
    damage(m, ruta, modo)
    texto = "emisorInforme on %s with %s %s" % (nombre, ".".join(map(str, ruta)), modo)

    def llamada():
        ei.emisorInforme(os.path.join(work, "barrido.vok"), m.edificio, m.datosAdmin,
                         m.conjuntosMedidas, m.configuracionInforme, "CertificacionNuevo")

    return "emisorInforme", texto, llamada


def writer_call(rnd, values, kinds, ei, work):
    """A driver or builder call on a damaged sample building, as
    (name, description, thunk); the thunk makes the call."""
    import ejemplos
    muestra_ = muestra(rnd.choice(list(ejemplos.EJEMPLOS)))
    raiz = rnd.choice([muestra_.edificio, muestra_.edificio, muestra_.datosAdmin,
                       muestra_.conjuntosMedidas, muestra_.configuracionInforme])
    pares = _objetos(raiz)
    hecho = []
    for _ in range(rnd.randint(1, 3)):
        if not pares:
            break
        owner, key = rnd.choice(pares)
        modo = rnd.randint(0, 3)
        kind = rnd.choice(kinds)
        if isinstance(owner, list):
            owner[key] = muestra_.edificio if modo == 0 else values[kind]()
        elif modo == 0:
            delattr(owner, key)
            kind = "deleted"
        elif modo == 1:
            setattr(owner, key, owner)       # refers to itself
            kind = "self"
        else:
            setattr(owner, key, values[kind]())
        hecho.append("%s=%s" % (key, kind))
    hostil = rnd.random() < 0.3
    original = getattr(ei, "ArchivoXML", None)
    nombres = [n for n in dir(ei) if n.startswith("get") and callable(getattr(ei, n))]
    nombre = "emisorInforme" if rnd.random() < 0.5 or not nombres else rnd.choice(nombres)
    texto = "%s on a building with %s%s" % (nombre, ", ".join(hecho) or "nothing changed",
                                            ", odd document" if hostil else "")

    def llamada():
        if hostil:
            ei.ArchivoXML = DocumentoHostil
        try:
            if nombre == "emisorInforme":
                ruta = os.path.join(work, "proyecto%d.vok" % rnd.randint(0, 3))
                ei.emisorInforme(ruta, muestra_.edificio, muestra_.datosAdmin,
                                 muestra_.conjuntosMedidas, muestra_.configuracionInforme,
                                 "CertificacionNuevo")
                return
            doc = DocumentoHostil() if hostil or not original else original()
            known = {"xml": doc, "objEdificio": muestra_.edificio,
                     "datosAdmin": muestra_.datosAdmin,
                     "listadoConjuntoMedidas": muestra_.conjuntosMedidas,
                     "configuracionInforme": muestra_.configuracionInforme}
            args = [known[p] if p in known else values[rnd.choice(kinds)]()
                    for p in parameters(getattr(ei, nombre))]
            getattr(ei, nombre)(*args)
        finally:
            ei.ArchivoXML = original

    return nombre, texto, llamada

