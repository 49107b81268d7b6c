# -*- coding: utf-8 -*-
"""The element library's inputs: damaged data files for
extraeInformacionJsonDB (seeds of every pickle protocol and of the old
add-on, some naming a function, then damaged), and element records, some
damaged, for cargarElementosBD on a stand-in model class."""
from __future__ import absolute_import, division, print_function

import os
import pickle

from .comun import crea_carpeta
from .valores import TextoRaro

_CODIGO_EJECUTADO = []


def marca(*a, **k):
    """What a data file must never reach: it names this function."""
    _CODIGO_EJECUTADO.append(a)
    return 1.0


# A file of the old add-on (Python 2, text mode): byte strings in cp1252,
# dates, Decimal, sets.
ANTIGUO = (b"(dp0\nS'nombre'\np1\nS'Ca\\xf1\\xf3n \\x80'\np2\nsS'n'\np5\nL10L\nsS'ok'\np6\nI01\n"
           b"sS'fecha'\np7\ncdatetime\ndatetime\np8\n(S'\\x07\\xe3\\x0c\\x1f\\x17;:\\x00\\x00\\x81'\n"
           b"p9\ntp10\nRp11\nsS'dia'\np12\ncdatetime\ndate\np13\n(S'\\x07\\xe8\\x02\\x1d'\np14\ntp15\n"
           b"Rp16\nsS'precio'\np17\ncdecimal\nDecimal\np18\n(S'1.10'\np19\ntp20\nRp21\n"
           b"sS'grupos'\np22\nc__builtin__\nset\np23\n((lp24\nI1\naF2.5\natp25\nRp26\nsS'lista'\n"
           b"p27\n(lp28\nNaI00\nas.")


def data_file_seeds():
    """The files the damaged ones start from: a record list in every pickle
    protocol, the old add-on's file, each also with CR LF line ends, and
    files that name a function."""
    import datetime
    import decimal
    valor = [{"pk": 1, "fields": {"nombre": u"Ladrillo \xf1", "imagen": "C:\\img\\a.png",
                                 "fecha": datetime.date(2020, 2, 29)}},
             (1.5, None, True, 2 ** 70), {"a": b"\x00\r\n", "b": {1, 2}, "c": decimal.Decimal("1.1")}]
    semillas = [pickle.dumps(valor, p) for p in (0, 1, 2, 4) if p <= pickle.HIGHEST_PROTOCOL]
    semillas.append(ANTIGUO)
    semillas += [x.replace(b"\n", b"\r\n") for x in semillas]
    # naming a function: must be refused before anything runs (the run
    # makes marca reachable as __main__.marca and fuzz_harness.marca)
    semillas += [b"c__main__\nmarca\n(S'x'\ntR.", b"(lp0\nc__main__\nmarca\n(tRa.",
                 b"cfuzz_harness\nmarca\n(tR.", b"\x80\x02c__main__\nmarca\nq\x00)\x81q\x01."]
    return semillas


def damaged(rnd, semillas):
    """One seed with up to three random changes: a byte, a cut, a copy, an
    inserted opcode, the end cut off, the rest repeated."""
    data = bytearray(rnd.choice(semillas))
    for _ in range(rnd.randint(0, 3)):
        op = rnd.randint(0, 5)
        i = rnd.randrange(len(data) + 1)
        if op == 0 and data:
            data[min(i, len(data) - 1)] = rnd.randrange(256)
        elif op == 1:
            del data[i:i + rnd.randint(1, 16)]
        elif op == 2:
            data[i:i] = data[i:i + rnd.randint(1, 32)]
        elif op == 3:
            data[i:i] = rnd.choice([b"(", b")", b"l", b"d", b"t", b"s", b"a", b"S'", b"V", b"I", b"F",
                                    b"N", b".", b"p9\n", b"g9\n", b"c", b"R", b"b", b"\x80\x05",
                                    b"\xff\xff\xff\x7f", b"\r\n", b"\n", b"0", b"2", b"e", b"u"])
        elif op == 4:
            del data[i:]
        else:
            data[i:i] = data[i:]              # the rest again
    return bytes(data)


def data_file_call(rnd, semillas, mod, work):
    """extraeInformacionJsonDB on a damaged data file, as (name,
    description, thunk)."""
    data = damaged(rnd, semillas)
    carpeta = os.path.join(work, "elementos")
    crea_carpeta(os.path.join(carpeta, "bd"))
    with open(os.path.join(carpeta, "bd", "x.dat"), "wb") as f:
        f.write(data)

    def llamada():
        try:
            mod.extraeInformacionJsonDB(carpeta, "x.dat")
        finally:
            if _CODIGO_EJECUTADO:
                del _CODIGO_EJECUTADO[:]
                raise SystemError("the data file ran code it names")

    return "extraeInformacionJsonDB", "a data file of %d bytes %r" % (len(data), data[:200]), llamada


def element_records_call(rnd, values, kinds, mod):
    """cargarElementosBD on a list of element records, some damaged (no
    "pk", odd "fields", odd records, odd "imagen" values such as a str
    subclass whose methods answer None), with a stand-in model class, as
    (name, description, thunk)."""
    existe = rnd.random() < 0.5

    def init(self, **campos):
        pass

    modelo = type(rnd.choice(["Material", "GrupoMaterial", "Vidrio", "Cerramiento"]), (), {
        "__init__": init,
        "existeTablaSqlite": classmethod(lambda cls: existe),
        "crearTablaSqlite": classmethod(lambda cls: None),
        "rellenarTablaSqlite": classmethod(lambda cls: None),
    })
    imagenes = ["C:\\Users\\a\\img.png", "img/b.png", "", b"c\\d.png", None, TextoRaro("C:\\e.png")]
    registros, hecho = [], []
    for i in range(rnd.randint(0, 4)):
        campos = {"nombre": "e%d" % i}
        if rnd.random() < 0.8:
            campos["imagen"] = (rnd.choice(imagenes) if rnd.random() < 0.6
                                else values[rnd.choice(kinds)]())
            hecho.append("imagen %s" % type(campos["imagen"]).__name__)
        registro = {"pk": i, "fields": campos}
        dano = rnd.randint(0, 6)
        if dano == 0:
            del registro["pk"]
            hecho.append("no pk")
        elif dano == 1:
            k = rnd.choice(kinds)
            registro["fields"] = values[k]()
            hecho.append("fields " + k)
        elif dano == 2:
            k = rnd.choice(kinds)
            registro = values[k]()
            hecho.append("record " + k)
        registros.append(registro)
    k = rnd.choice(["dict_empty", "dict_empty", "grupo"] + kinds)
    extra = {"grupo": 1} if k == "grupo" else values[k]()
    texto = "cargarElementosBD on class %s, %d records (%s), kwargs %s" % (
        modelo.__name__, len(registros), ", ".join(hecho) or "plain", k)
    return "cargarElementosBD", texto, lambda: mod.cargarElementosBD(modelo, registros, extra)

