# -*- coding: utf-8 -*-
"""Writes, with the interpreter that runs it, an element data file and an
element database file through almacenElementos, into one folder:

    <carpeta>/bd/elementos.dat   guardaInformacionJsonDB(<carpeta>, "elementos.dat", DATOS)
    <carpeta>/bbdd.dat           cargarElementosBD of GRUPOS, MATERIALES and VIDRIOS

The checked-in files are what each build writes:

    QUIROVA_STAGE=build/stage .venv/bin/python tests/almacen/genera_almacen.py tests/almacen/desde3
    QUIROVA_STAGE=/var/tmp/quirova-py27 python2.7 tests/almacen/genera_almacen.py tests/almacen/desde27

The source runs on CPython 2.7 and 3: u"..." is Unicode text on both,
b"..." bytes (byte text on 2.7), and a plain "..." is each interpreter's
str, so the two files differ in exactly those kinds.  Non-ASCII text is
Unicode only: CPython 2.7's sqlite3 refuses non-ASCII byte text.
"""
import datetime
import decimal
import os
import sys

CARPETA = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.dirname(os.path.dirname(CARPETA))
STAGE = os.environ.get("QUIROVA_STAGE", os.path.join(RAIZ, "build", "stage"))
for p in (os.path.join(RAIZ, "host"), STAGE):
    if p not in sys.path:
        sys.path.insert(0, p)

# An element list as the element server gives it, with the values a data
# file may hold besides.
DATOS = {
    "elementos": [
        {"pk": 7, "model": "vidrios.vidrio",
         "fields": {"nombre": u"Doble bajo emisivo 4/16/4", "imagen": u"C:\\Im\xe1genes\\doble.png"}},
        {"pk": 9, "fields": {"nombre": "Simple 6", "imagen": None}},
    ],
    "texto": "Ladrillo", "unicode": u"Ca\xf1\xf3n \u20ac", "bytes": b"\x00\x80\xff", "vacio": b"",
    "entero": 10, "grande": 10 ** 20, "real": 0.85, "nada": None, "si": True, "no": False,
    "tupla": (1, (u"a",)), "conjunto": set([1, 2]), "fijo": frozenset([u"x"]), "complejo": 1 + 2j,
    "fecha": datetime.date(2024, 2, 29), "momento": datetime.datetime(2019, 12, 31, 23, 59, 58, 129),
    "hora": datetime.time(1, 2, 3, 0x81), "lapso": datetime.timedelta(days=2, seconds=5),
    "precio": decimal.Decimal("1.10"), "lineas": u"a\nb\\c",
}

GRUPOS = [{"pk": 1, "fields": {"nombre": "Muros"}}, {"pk": 2, "fields": {"nombre": u"Cer\xe1micos"}}]
MATERIALES = [
    {"pk": 10, "fields": {"nombre": u"Ladrillo perforado", "grupo": 1, "conductividad": 0.35}},
    {"pk": 11, "fields": {"nombre": u"Teja cer\xe1mica", "grupo": 2, "conductividad": 1.0}},
    {"pk": 12, "fields": {"nombre": "Bloque", "grupo": 1, "conductividad": None}},
]
VIDRIOS = [
    {"pk": 7, "fields": {"nombre": u"Doble \u2013 4/16/4", "imagen": u"C:\\Im\xe1genes\\doble.png"}},
    {"id": 3, "nombre": "Simple", "imagen": "simple.png"},
]


def clases():
    """Fresh model classes of the element library (empty in-memory tables)."""
    from Quirova.librerias.miDjangoModel_v122 import models

    def clase(nombre_clase, **campos):
        campos["objects"] = models.Manager()
        return type(nombre_clase, (models.Model,), campos)

    Grupo = clase("GrupoMaterial", nombre=models.CharField())
    Material = clase("Material", nombre=models.CharField(), grupo=models.ForeignKey(Grupo),
                     conductividad=models.FloatField())
    Vidrio = clase("Vidrio", nombre=models.CharField(), imagen=models.CharField(),
                   fabricante=models.CharField())
    return Grupo, Material, Vidrio


def genera(carpeta):
    import copy
    from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as a
    a.guardaInformacionJsonDB(carpeta, "elementos.dat", DATOS)
    bbdd = os.path.join(carpeta, "bbdd.dat")
    if os.path.exists(bbdd):
        os.remove(bbdd)
    a.ruta = bbdd
    Grupo, Material, Vidrio = clases()
    a.cargarElementosBD(Grupo, copy.deepcopy(GRUPOS))
    a.cargarElementosBD(Material, copy.deepcopy(MATERIALES))
    a.cargarElementosBD(Vidrio, copy.deepcopy(VIDRIOS), {"fabricante": u"Vidrios Ib\xe9ricos"})


if __name__ == "__main__":
    genera(sys.argv[1])
