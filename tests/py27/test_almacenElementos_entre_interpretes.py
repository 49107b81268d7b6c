# -*- coding: utf-8 -*-
"""Element data files and the element database file across interpreters on
CPython 2.7: the files in tests/almacen/desde27 are what the 2.7 build
writes (the CPython 3 tests read them), and the files the CPython 3 build
wrote (tests/almacen/desde3) are read here, CPython 3's text as unicode and
its bytes as byte text."""
import datetime
import decimal
import os
import shutil
import sqlite3
import sys

import pytest

from conftest import RAIZ, run_python

ALMACEN = os.path.join(RAIZ, "tests", "almacen")
sys.path.insert(0, ALMACEN)
import genera_almacen as genera  # noqa: E402

from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as almacen  # noqa: E402


def volcado(ruta):
    con = sqlite3.connect(ruta)
    try:
        return list(con.iterdump())
    finally:
        con.close()


def tipos(v):
    """The value with the kind of every part beside it."""
    if isinstance(v, dict):
        return sorted((tipos(k), tipos(x)) for k, x in v.items())
    if isinstance(v, (list, tuple)):
        return (type(v).__name__, [tipos(x) for x in v])
    if isinstance(v, (set, frozenset)):
        return (type(v).__name__, sorted(tipos(x) for x in v))
    return (type(v).__name__, v)


def test_the_checked_in_files_are_what_this_build_writes(tmp_path):
    run_python("import sys; sys.path.insert(0, %r); import genera_almacen; genera_almacen.genera(%r)"
               % (ALMACEN, str(tmp_path)))
    with open(os.path.join(str(tmp_path), "bd", "elementos.dat"), "rb") as f:
        nuevo = f.read()
    with open(os.path.join(ALMACEN, "desde27", "bd", "elementos.dat"), "rb") as f:
        assert nuevo == f.read()
    assert volcado(os.path.join(str(tmp_path), "bbdd.dat")) == \
        volcado(os.path.join(ALMACEN, "desde27", "bbdd.dat"))


# CPython 3's text is unicode here, its bytes byte text; ints beyond a
# machine word are longs.
ESPERADO_DESDE3 = {
    u"elementos": [
        {u"pk": 7, u"model": u"vidrios.vidrio",
         u"fields": {u"nombre": u"Doble bajo emisivo 4/16/4", u"imagen": u"C:\\Im\xe1genes\\doble.png"}},
        {u"pk": 9, u"fields": {u"nombre": u"Simple 6", u"imagen": None}},
    ],
    u"texto": u"Ladrillo", u"unicode": u"Ca\xf1\xf3n \u20ac", u"bytes": "\x00\x80\xff", u"vacio": "",
    u"entero": 10, u"grande": 10 ** 20, u"real": 0.85, u"nada": None, u"si": True, u"no": False,
    u"tupla": (1, (u"a",)), u"conjunto": set([1, 2]), u"fijo": frozenset([u"x"]), u"complejo": 1 + 2j,
    u"fecha": datetime.date(2024, 2, 29), u"momento": datetime.datetime(2019, 12, 31, 23, 59, 58, 129),
    u"hora": datetime.time(1, 2, 3, 0x81), u"lapso": datetime.timedelta(days=2, seconds=5),
    u"precio": decimal.Decimal("1.10"), u"lineas": u"a\nb\\c",
}


def test_a_data_file_written_on_3_reads_with_its_text_as_unicode_and_bytes_as_byte_text():
    leido = almacen.extraeInformacionJsonDB(os.path.join(ALMACEN, "desde3"), "elementos.dat")
    assert leido == ESPERADO_DESDE3
    assert tipos(leido) == tipos(ESPERADO_DESDE3)
    assert type(leido[u"grande"]) is long


@pytest.fixture
def bbdd3(tmp_path, monkeypatch):
    ruta = os.path.join(str(tmp_path), "bbdd.dat")
    shutil.copy(os.path.join(ALMACEN, "desde3", "bbdd.dat"), ruta)
    monkeypatch.setattr(almacen, "ruta", ruta)
    return ruta


def test_the_database_file_written_on_3_loads_with_unicode_text_and_its_group_is_deleted(bbdd3):
    Grupo, Material, Vidrio = genera.clases()
    almacen.eliminarTodosElementosDeGrupo("Muros", Grupo, Material)
    assert tipos([(m.id, m.nombre, m.grupo.nombre) for m in Material.objects.all()]) == \
        tipos([(2, u"Teja cer\xe1mica", u"Cer\xe1micos")])
    almacen.eliminarTodosElementosConPalabra(u"\u2013", Vidrio, "nombre")
    assert [v.nombre for v in Vidrio.objects.all()] == [u"Simple"]
    con = sqlite3.connect(bbdd3)
    try:
        assert con.execute('SELECT id, nombre, grupo FROM "Material"').fetchall() == \
            [(2, u"Teja cer\xe1mica", 2)]
        assert con.execute('SELECT id, nombre, imagen, fabricante FROM "Vidrio"').fetchall() == \
            [(3, u"Simple", u"simple.png", None)]
    finally:
        con.close()
