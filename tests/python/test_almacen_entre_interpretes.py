"""Element data files and the element database file across interpreters:
the files in tests/almacen/desde3 are what this build writes (they are
read by the CPython 2.7 tests), and the files the 2.7 build wrote
(tests/almacen/desde27) are read here."""
import datetime
import decimal
import importlib
import os
import shutil
import sqlite3
import sys

import pytest

from conftest import run_python
from modulos import ROOT

ALMACEN = os.path.join(ROOT, "tests", "almacen")
sys.path.insert(0, ALMACEN)
import genera_almacen as genera  # noqa: E402

almacen = importlib.import_module("Quirova.librerias.interfazVok_v23447.libreriaVOKA.almacenElementos")


def volcado(ruta):
    con = sqlite3.connect(ruta)
    try:
        return list(con.iterdump())
    finally:
        con.close()


def test_the_checked_in_files_are_what_this_build_writes(tmp_path):
    run_python("import sys; sys.path.insert(0, %r); import genera_almacen; genera_almacen.genera(%r)"
               % (ALMACEN, str(tmp_path)))
    nuevo = (tmp_path / "bd" / "elementos.dat").read_bytes()
    assert nuevo == open(os.path.join(ALMACEN, "desde3", "bd", "elementos.dat"), "rb").read()
    assert volcado(str(tmp_path / "bbdd.dat")) == volcado(os.path.join(ALMACEN, "desde3", "bbdd.dat"))


def test_a_data_file_written_on_27_reads_with_byte_text_decoded_as_cp1252():
    leido = almacen.extraeInformacionJsonDB(os.path.join(ALMACEN, "desde27"), "elementos.dat")
    esperado = dict(genera.DATOS)
    # 2.7's byte text (its plain literals and its bytes) is text here.
    esperado.update({"bytes": "\x00\u20ac\xff", "vacio": ""})
    assert leido == esperado
    assert all(type(k) is str for k in leido)
    assert type(leido["texto"]) is str and type(leido["grande"]) is int
    assert leido["momento"].microsecond == 129 and leido["hora"].microsecond == 0x81
    assert leido["elementos"][0]["fields"]["imagen"] == "C:\\Imágenes\\doble.png"


@pytest.fixture
def bbdd27(tmp_path, monkeypatch):
    ruta = str(tmp_path / "bbdd.dat")
    shutil.copy(os.path.join(ALMACEN, "desde27", "bbdd.dat"), ruta)
    monkeypatch.setattr(almacen, "ruta", ruta)
    return ruta


def test_the_database_file_written_on_27_loads_and_its_group_is_deleted(bbdd27):
    Grupo, Material, Vidrio = genera.clases()
    almacen.eliminarTodosElementosDeGrupo("Muros", Grupo, Material)
    assert [(m.id, m.nombre, m.grupo.nombre) for m in Material.objects.all()] == \
        [(2, "Teja cerámica", "Cerámicos")]
    almacen.eliminarTodosElementosConPalabra("Doble", Vidrio, "nombre")
    assert [v.nombre for v in Vidrio.objects.all()] == ["Simple"]
    con = sqlite3.connect(bbdd27)
    try:
        assert con.execute('SELECT id, nombre, grupo FROM "Material"').fetchall() == \
            [(2, "Teja cerámica", 2)]
        assert con.execute('SELECT id, nombre, imagen, fabricante FROM "Vidrio"').fetchall() == \
            [(3, "Simple", "simple.png", None)]
    finally:
        con.close()
