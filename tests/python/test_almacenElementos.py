"""Element database functions (libreriaVOKA.almacenElementos) on real SQLite
files through the stand-in model layer, real data files and a real loopback
server."""
import codecs
import datetime
import decimal
import errno
import importlib
import json
import os
import pickle
import signal
import sqlite3
import urllib.error
import urllib.parse

import pytest

from conftest import HOST, STAGE, run_python
from Quirova.librerias.miDjangoModel_v122 import models
from servidor_http import ServidorHttp, puerto_cerrado

almacen = importlib.import_module("Quirova.librerias.interfazVok_v23447.libreriaVOKA.almacenElementos")


@pytest.fixture(autouse=True)
def sin_proxy(monkeypatch):
    for v in ("http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"):
        monkeypatch.delenv(v, raising=False)


@pytest.fixture
def ruta(tmp_path, monkeypatch):
    """The module's database file, in a temporary folder."""
    r = str(tmp_path / "bbdd.dat")
    monkeypatch.setattr(almacen, "ruta", r)
    return r


def clase(nombre_clase, **campos):
    """A fresh model class (empty in-memory table) named `nombre_clase`."""
    attrs = {"objects": models.Manager()}
    attrs.update(campos)
    return type(nombre_clase, (models.Model,), attrs)


def biblioteca():
    Grupo = clase("GrupoMaterial", nombre=models.CharField())
    Material = clase("Material", nombre=models.CharField(), grupo=models.ForeignKey(Grupo),
                     descripcion=models.CharField())
    return Grupo, Material


@pytest.fixture
def bd(ruta):
    """A database file with two groups and their materials, written by one
    set of classes; the test gets fresh classes whose tables are empty."""
    Grupo, Material = biblioteca()
    Grupo.rutaBaseDatos = Material.rutaBaseDatos = ruta
    Grupo.crearTablaSqlite()
    Material.crearTablaSqlite()
    muros, cubiertas, vacio = Grupo(id=1, nombre="Muros"), Grupo(id=2, nombre="Cubiertas"), \
        Grupo(id=3, nombre="Vacío")
    for i, (n, g, d) in enumerate([("Ladrillo perforado", muros, "Ladrillo cerámico"),
                                   ("Bloque", muros, "Hormigón"),
                                   ("Teja", cubiertas, "Cerámica cocida"),
                                   ("Ladrillo macizo", muros, "LADRILLO")], start=10):
        Material(id=i, nombre=n, grupo=g, descripcion=d)
    Grupo.rellenarTablaSqlite()
    Material.rellenarTablaSqlite()
    return biblioteca()


def filas(ruta, tabla, columnas="id, nombre"):
    con = sqlite3.connect(ruta)
    try:
        return con.execute("SELECT %s FROM %s ORDER BY id" % (columnas, tabla)).fetchall()
    finally:
        con.close()


# -- import-time values ------------------------------------------------------------

def test_module_values_name_the_database_file_with_the_platforms_separator(tmp_path):
    out = run_python("""
        from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as a
        print(repr((a.DirectorioBD, a.DirectorioBBDD, a.ruta, a.rutaBaseDatos)))
    """, env={"QUIROVA_DIRECTORIO_DOC": str(tmp_path / "docs")}).stdout
    doc = str(tmp_path / "docs")
    assert eval(out) == (doc, doc, os.path.join(doc, "bbdd.dat"), os.path.join(doc, "bbdd.dat"))


def test_import_needs_the_hosts_directory_finder():
    proc = run_python("import Quirova.librerias.interfazVok_v23447.libreriaVOKA.almacenElementos",
                      env={"PYTHONPATH": STAGE}, check=False)
    assert proc.returncode != 0 and "No module named 'directorios'" in proc.stderr


# -- eliminarTodosElementosDeGrupo --------------------------------------------------

def test_group_members_are_deleted_and_the_group_kept(bd, ruta):
    Grupo, Material = bd
    assert Material.objects.all() == []  # loaded from the file by the call
    almacen.eliminarTodosElementosDeGrupo("Muros", Grupo, Material)
    assert Grupo.rutaBaseDatos == Material.rutaBaseDatos == ruta
    assert filas(ruta, "Material") == [(12, "Teja")]
    assert filas(ruta, "GrupoMaterial") == [(1, "Muros"), (2, "Cubiertas"), (3, "Vacío")]
    assert [m.nombre for m in Material.objects.all()] == ["Teja"]


def test_group_without_members_deletes_nothing(bd, ruta):
    Grupo, Material = bd
    almacen.eliminarTodosElementosDeGrupo(claseHija=Material, clasePadre=Grupo,
                                          nombreGrupoAEliminar="Vacío")
    assert len(filas(ruta, "Material")) == 4


def test_missing_group_raises_the_model_error_and_deletes_nothing(bd, ruta):
    Grupo, Material = bd
    with pytest.raises(Grupo.DoesNotExist):
        almacen.eliminarTodosElementosDeGrupo("Fachadas", Grupo, Material)
    assert len(filas(ruta, "Material")) == 4


def test_a_table_already_in_memory_is_not_loaded_again(bd, ruta):
    Grupo, Material = bd
    cargas = []

    class Contada(Material):
        @classmethod
        def cargaTablaDesdeBBDD(cls):
            cargas.append(cls)
            return super().cargaTablaDesdeBBDD()

    Contada.__name__ = "Material"
    almacen.eliminarTodosElementosDeGrupo("Cubiertas", Grupo, Contada)
    assert cargas == [Contada]
    almacen.eliminarTodosElementosDeGrupo("Muros", Grupo, Contada)
    assert cargas == [Contada]  # still in memory: not reloaded
    assert filas(ruta, "Material") == []


# -- eliminarTodosElementosConPalabra -----------------------------------------------

@pytest.mark.parametrize("palabra, atributo, quedan", [
    ("Ladrillo", "nombre", [11, 12]),
    ("Ladrillo", "descripcion", [11, 12, 13]),   # case counts: "LADRILLO" stays
    ("Cer", "descripcion", [10, 11, 13]),
    ("zzz", "nombre", [10, 11, 12, 13]),
])
def test_elements_whose_attribute_contains_the_word_are_deleted(bd, ruta, palabra, atributo, quedan):
    Grupo, Material = bd
    almacen.eliminarTodosElementosConPalabra(palabra, Material, atributo)
    assert [f[0] for f in filas(ruta, "Material")] == quedan
    assert Material.rutaBaseDatos == ruta


@pytest.mark.parametrize("palabra", ["", b""])
def test_an_empty_word_is_refused_and_nothing_deleted(bd, ruta, palabra):
    Grupo, Material = bd
    with pytest.raises(ValueError, match="empty"):
        almacen.eliminarTodosElementosConPalabra(palabra, Material, "nombre")
    with pytest.raises(ValueError):
        almacen.eliminarTodosElementosConPalabra(clasePadre=Material, atributo="nombre")
    assert len(filas(ruta, "Material")) == 4


def test_a_missing_attribute_raises_attribute_error(bd, ruta):
    Grupo, Material = bd
    with pytest.raises(AttributeError):
        almacen.eliminarTodosElementosConPalabra("x", Material, "conductividad")
    assert len(filas(ruta, "Material")) == 4


# -- guardaInformacionJsonDB / extraeInformacionJsonDB --------------------------------

VALOR = {
    "texto": "Cañón €", "bytes": b"\x00\x80\xff", "vacio": b"", "lista": [1, 2.5, None, True, False],
    "tupla": (1, ("a",)), "conjunto": {1, 2}, "congelado": frozenset(["x"]), "entero": 10 ** 30,
    "complejo": 1 + 2j, "fecha": datetime.date(2024, 2, 29),
    "momento": datetime.datetime(2019, 12, 31, 23, 59, 58, 129),
    "hora": datetime.time(1, 2, 3, 0x81), "duracion": datetime.timedelta(days=2, seconds=5),
    "zona": datetime.datetime(2020, 1, 1, tzinfo=datetime.timezone(datetime.timedelta(hours=1))),
    "decimal": decimal.Decimal("1.10"), "lineas": "a\nb\r\nc\x1a", 3: "clave entera",
}


def test_save_and_read_back_plain_data(tmp_path):
    carpeta = str(tmp_path / "complemento" / "anidado")
    almacen.guardaInformacionJsonDB(carpeta, "materiales.dat", VALOR)
    archivo = os.path.join(carpeta, "bd", "materiales.dat")
    datos = open(archivo, "rb").read()
    # protocol 0: text lines, written without line-end translation
    assert datos[:1] != b"\x80" and datos.endswith(b".") and b"\r" not in datos
    assert pickle.loads(datos) == VALOR
    leido = almacen.extraeInformacionJsonDB(carpeta, "materiales.dat")
    assert leido == VALOR
    assert leido["momento"].microsecond == 129 and type(leido["bytes"]) is bytes
    assert os.listdir(os.path.join(carpeta, "bd")) == ["materiales.dat"]


def test_defaults_and_keywords(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    almacen.guardaInformacionJsonDB(nombreJson="d.dat")
    assert almacen.extraeInformacionJsonDB(nombreJson="d.dat") == []
    assert os.path.exists(os.path.join("bd", "d.dat"))


def test_saving_again_replaces_the_file_and_keeps_its_permissions(tmp_path):
    almacen.guardaInformacionJsonDB(str(tmp_path), "x.dat", [1, 2, 3])
    archivo = tmp_path / "bd" / "x.dat"
    os.chmod(archivo, 0o640)
    almacen.guardaInformacionJsonDB(str(tmp_path), "x.dat", {"a": 1})
    assert almacen.extraeInformacionJsonDB(str(tmp_path), "x.dat") == {"a": 1}
    assert os.stat(archivo).st_mode & 0o777 == 0o640
    assert os.listdir(tmp_path / "bd") == ["x.dat"]


def test_a_value_that_cannot_be_pickled_leaves_the_previous_file(tmp_path):
    almacen.guardaInformacionJsonDB(str(tmp_path), "x.dat", ["anterior"])
    antes = (tmp_path / "bd" / "x.dat").read_bytes()
    with pytest.raises((pickle.PicklingError, AttributeError, TypeError)):
        almacen.guardaInformacionJsonDB(str(tmp_path), "x.dat", ["nuevo", lambda: 1])
    assert (tmp_path / "bd" / "x.dat").read_bytes() == antes
    assert os.listdir(tmp_path / "bd") == ["x.dat"]


def test_a_save_that_fails_midway_leaves_the_previous_file_byte_for_byte(tmp_path):
    # The file-size limit makes the write fail partway (EFBIG), as a full
    # disk would.
    almacen.guardaInformacionJsonDB(str(tmp_path), "x.dat", ["anterior", 1])
    antes = (tmp_path / "bd" / "x.dat").read_bytes()
    out = run_python("""
        import errno, resource, signal, sys
        from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as a
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        try:
            a.guardaInformacionJsonDB(sys.argv[1] if len(sys.argv) > 1 else %r, "x.dat",
                                      ["x" * 100000])
        except OSError as e:
            print(errno.errorcode[e.errno])
    """ % str(tmp_path)).stdout.split()
    assert out == ["EFBIG"]
    assert (tmp_path / "bd" / "x.dat").read_bytes() == antes
    assert os.listdir(tmp_path / "bd") == ["x.dat"]


def test_a_folder_that_cannot_be_created_raises_os_error_with_errno_and_path(tmp_path):
    bloqueo = tmp_path / "archivo"
    bloqueo.write_text("no soy una carpeta")
    with pytest.raises(OSError) as e:
        almacen.guardaInformacionJsonDB(str(bloqueo), "x.dat", [1])
    assert e.value.errno == errno.ENOTDIR
    assert e.value.filename == os.path.join(str(bloqueo), "bd")


def test_a_file_that_cannot_be_opened_names_the_requested_path(tmp_path):
    (tmp_path / "bd").mkdir()
    with pytest.raises(OSError) as e:
        almacen.guardaInformacionJsonDB(str(tmp_path), os.path.join("no", "existe.dat"), [1])
    assert e.value.errno == errno.ENOENT
    assert e.value.filename == os.path.join(str(tmp_path), "bd", "no", "existe.dat")


def test_reading_a_missing_file_raises_file_not_found_with_its_path(tmp_path):
    with pytest.raises(FileNotFoundError) as e:
        almacen.extraeInformacionJsonDB(str(tmp_path), "nada.dat")
    assert e.value.errno == errno.ENOENT
    assert e.value.filename == os.path.join(str(tmp_path), "bd", "nada.dat")


# A data file as the old add-on wrote it with Python 2 on Windows: pickle
# protocol 0 in text mode (CRLF line ends), a byte string in the host's code
# page cp1252, a unicode string, a long, a datetime whose state bytes hold
# 0x81 (undefined in cp1252), a date, a Decimal and a set.
ARCHIVO_PYTHON2 = (
    b"(dp0\n"
    b"S'nombre'\np1\nS'Ca\\xf1\\xf3n \\x80'\np2\n"
    b"sVunicode\np3\nV\xf1and\xfa \\u20ac\np4\n"
    b"sS'n'\np5\nL10L\n"
    b"sS'ok'\np6\nI01\n"
    b"sS'fecha'\np7\ncdatetime\ndatetime\np8\n(S'\\x07\\xe3\\x0c\\x1f\\x17;:\\x00\\x00\\x81'\np9\ntp10\nRp11\n"
    b"sS'dia'\np12\ncdatetime\ndate\np13\n(S'\\x07\\xe8\\x02\\x1d'\np14\ntp15\nRp16\n"
    b"sS'precio'\np17\ncdecimal\nDecimal\np18\n(S'1.10'\np19\ntp20\nRp21\n"
    b"sS'grupos'\np22\nc__builtin__\nset\np23\n((lp24\nI1\naF2.5\natp25\nRp26\n"
    b"sS'lista'\np27\n(lp28\nNaI00\nas."
).replace(b"\n", b"\r\n")

ESPERADO_PYTHON2 = {
    "nombre": "Cañón €", "unicode": "ñandú €", "n": 10, "ok": True,
    "fecha": datetime.datetime(2019, 12, 31, 23, 59, 58, 129),
    "dia": datetime.date(2024, 2, 29), "precio": decimal.Decimal("1.10"),
    "grupos": {1, 2.5}, "lista": [None, False],
}


@pytest.mark.parametrize("fin_de_linea", [b"\r\n", b"\n"], ids=["crlf", "lf"])
def test_reads_a_file_written_by_the_old_add_on(tmp_path, fin_de_linea):
    (tmp_path / "bd").mkdir()
    (tmp_path / "bd" / "viejo.dat").write_bytes(ARCHIVO_PYTHON2.replace(b"\r\n", fin_de_linea))
    leido = almacen.extraeInformacionJsonDB(str(tmp_path), "viejo.dat")
    assert leido == ESPERADO_PYTHON2
    assert leido["fecha"].microsecond == 129


def test_cp1252_bytes_it_leaves_undefined_keep_their_code_point(tmp_path):
    (tmp_path / "bd").mkdir()
    (tmp_path / "bd" / "v.dat").write_bytes(b"S'\\x81\\x8d\\xe9'\r\np0\r\n.")
    assert almacen.extraeInformacionJsonDB(str(tmp_path), "v.dat") == "\x81\x8dé"


MARCA = "marca_ejecutado"

PELIGROSOS = {
    "os.system": b"cos\nsystem\n(S'touch MARCA'\ntR.",
    "posix.system protocol 2": b"\x80\x02cposix\nsystem\nq\x00X\x0c\x00\x00\x00touch MARCAq\x01\x85q\x02Rq\x03.",
    "builtins.eval": b"c__builtin__\neval\n(S'open(\"MARCA\", \"w\")'\ntR.",
    "builtins.getattr": b"cbuiltins\ngetattr\n(cbuiltins\nstr\nS'join'\ntR.",
    "subprocess via INST": b"(S'touch'\nS'MARCA'\nisubprocess\ncall\n.",
    "copyreg reconstructor": b"ccopy_reg\n_reconstructor\n(cos\n_wrap_close\nc__builtin__\nobject\nNtR.",
    "codecs other than latin1": b"c_codecs\nencode\n(Vx\nVzlib\ntR.",
    "bytes with a size": b"c__builtin__\nbytes\n(I1000\ntR.",
    "OrderedDict": b"ccollections\nOrderedDict\n((ltR.",
    "deep inside data": b"(dp0\nS'a'\n(lp1\ncos\nsystem\n(S'touch MARCA'\ntRas.",
}


@pytest.mark.parametrize("nombre", sorted(PELIGROSOS))
def test_a_file_naming_any_other_class_or_function_is_refused_and_nothing_runs(
        tmp_path, monkeypatch, nombre):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "bd").mkdir()
    datos = PELIGROSOS[nombre].replace(b"MARCA", MARCA.encode())
    for variante in (datos, datos.replace(b"\n", b"\r\n")):
        (tmp_path / "bd" / "malo.dat").write_bytes(variante)
        with pytest.raises(pickle.UnpicklingError) as e:
            almacen.extraeInformacionJsonDB(str(tmp_path), "malo.dat")
        assert "not plain data" in str(e.value)
    assert not os.path.exists(tmp_path / MARCA)


@pytest.mark.parametrize("datos, error", [
    (b"", EOFError), (b"(lp0\nI1\na", pickle.UnpicklingError), (b"Xbasura", pickle.UnpicklingError),
])
def test_damaged_files_raise_the_interpreters_errors(tmp_path, datos, error):
    (tmp_path / "bd").mkdir()
    (tmp_path / "bd" / "d.dat").write_bytes(datos)
    with pytest.raises((error, EOFError)):
        almacen.extraeInformacionJsonDB(str(tmp_path), "d.dat")


# Sizes and memo indices a small file cannot hold: the interpreter's
# unpickler would first reserve gigabytes for them (a memo table of 500
# million entries took half a minute and 8 GB), so they are refused first.
DESPROPORCIONADOS = {
    "text memo index": (b"(lp543976553\n.", "memo index 543976553"),
    "binary memo index": (b"\x80\x02]r\x69\x6c\x6c\x20.", "memo index 543976553"),
    "text length of 2 GB": (b"X\xff\xff\xff\x7fabc.", "truncated"),
    "bytearray of exabytes": (b"\x80\x05\x96\x00\x00\x00\x00\x00\x00\x00\x40ab.", "truncated"),
    # found by the fuzz harness: a damaged element file of 369 bytes
    "damaged element file": (b"]q\x00(}q\x01(X\x02\x00\x00\x00pkq\x02K\x01X\x06\x00\x00\x00fieldsq\x03"
                             b"}q\x04(X\x06\x00\x00\x00nombreqdrill \xc3\xb1q\x06X\x06\x00\x00\x00imagenq"
                             b"\x07\r\n.", "memo index"),
}


@pytest.mark.parametrize("nombre", sorted(DESPROPORCIONADOS))
def test_sizes_out_of_proportion_to_the_file_are_refused_before_reading(tmp_path, nombre):
    datos, mensaje = DESPROPORCIONADOS[nombre]
    (tmp_path / "bd").mkdir()
    (tmp_path / "bd" / "d.dat").write_bytes(datos)
    with pytest.raises(pickle.UnpicklingError) as e:
        almacen.extraeInformacionJsonDB(str(tmp_path), "d.dat")
    assert mensaje in str(e.value)


def test_climate_tables_still_load_any_pickle_as_latin1(tmp_path):
    # The shared reader keeps the climate modules' behaviour: installed data,
    # Latin-1, no restriction on classes.
    import collections
    (tmp_path / "clima.dump").write_bytes(
        pickle.dumps(collections.OrderedDict(a=1), 0) + b"S'\\x80'\n." + b"S'tercero'\n.")
    out = run_python("""
        from Quirova.librerias.interfazVok_v23447.ISO52016 import climasCargados as c
        print(repr((c.climas, c.valoresMensuales)))
    """, env={"QUIROVA_RUTA_ACTUAL": str(tmp_path)}).stdout.strip()
    assert out == repr((collections.OrderedDict(a=1), "\x80"))


# -- data files when the host replaced library functions ---------------------------------

class ComoEntero:
    """Integer-like (__index__): what a replaced library function may answer."""

    def __init__(self, n):
        self.n = n

    def __index__(self):
        return self.n


@pytest.fixture
def proyecto(tmp_path):
    """A descriptor of the process (the user's open project file): no call
    may read or close it."""
    fd = os.open(tmp_path / "proyecto.vok", os.O_RDWR | os.O_CREAT, 0o644)
    os.write(fd, b"proyecto")
    yield fd
    os.fstat(fd)  # still open
    assert os.pread(fd, 100, 0) == b"proyecto"
    os.close(fd)


@pytest.mark.parametrize("llamada", [
    lambda carpeta: almacen.extraeInformacionJsonDB(carpeta, "x.dat"),
    lambda carpeta: almacen.guardaInformacionJsonDB(carpeta, "x.dat", [1]),
], ids=["extraeInformacionJsonDB", "guardaInformacionJsonDB"])
def test_a_joined_path_that_is_a_number_is_refused_not_taken_for_a_descriptor(
        tmp_path, monkeypatch, proyecto, llamada):
    almacen.guardaInformacionJsonDB(str(tmp_path), "x.dat", [0])
    with monkeypatch.context() as m:
        m.setattr(os.path, "join", lambda *partes: ComoEntero(proyecto))
        with pytest.raises(TypeError) as e:
            llamada(str(tmp_path))
    assert "must be a path (str, bytes or os.PathLike object), not ComoEntero" in str(e.value)


@pytest.fixture
def plazo():
    """Ends a call that would loop for ever (the alarm's handler raises in
    the replaced os.write)."""
    def vencido(*a):
        raise TimeoutError("the call did not end")
    anterior = signal.signal(signal.SIGALRM, vencido)
    signal.alarm(20)
    yield
    signal.alarm(0)
    signal.signal(signal.SIGALRM, anterior)


@pytest.mark.parametrize("escribe, error, texto", [
    (lambda fd, datos: 0, OSError, "write made no progress (0 of "),
    (lambda fd, datos: ComoEntero(0), OSError, "write made no progress (0 of "),
    (lambda fd, datos: False, OSError, "write made no progress (0 of "),
    (lambda fd, datos: -1, OSError, "os.write() reported -1 bytes written of "),
    (lambda fd, datos: len(datos) + 1, OSError, "bytes written of "),
    (lambda fd, datos: None, TypeError, "the byte count of os.write() must be an integer, not NoneType"),
    (lambda fd, datos: 1.0, TypeError, "the byte count of os.write() must be an integer, not float"),
], ids=["0", "integer-like 0", "False", "negative", "more than given", "None", "float"])
def test_a_save_whose_write_makes_no_progress_fails_and_leaves_the_previous_file(
        tmp_path, monkeypatch, plazo, escribe, error, texto):
    almacen.guardaInformacionJsonDB(str(tmp_path), "x.dat", ["anterior"])
    antes = (tmp_path / "bd" / "x.dat").read_bytes()
    with monkeypatch.context() as m:
        m.setattr(os, "write", escribe)
        with pytest.raises(error) as e:
            almacen.guardaInformacionJsonDB(str(tmp_path), "x.dat", ["nuevo"])
    assert texto in str(e.value)
    if error is OSError:
        assert e.value.errno == errno.EIO
        assert e.value.filename == os.path.join(str(tmp_path), "bd", "x.dat")
    assert (tmp_path / "bd" / "x.dat").read_bytes() == antes
    assert os.listdir(tmp_path / "bd") == ["x.dat"]


class ComoErrorDeCodec:
    """The attributes of a codec error, but no exception."""

    def __init__(self, start, end):
        self.start, self.end, self.object = start, end, b"a\x81b"


def _error(cls, *args, **campos):
    e = cls(*args)
    for k, v in campos.items():
        setattr(e, k, v)
    return e


# What the codec error handler answers or raises for each value, as the
# interpreter's own handlers do.
MANEJADOR = {
    "undefined byte": (UnicodeDecodeError("cp1252", b"a\x81b", 1, 2, "x"), ("\x81", 2)),
    "code point below 256": (UnicodeEncodeError("cp1252", "a\x81", 1, 2, "x"), (b"\x81", 2)),
    "end before start": (_error(UnicodeDecodeError, "cp1252", b"a\x81b", 1, 2, "x", start=7, end=1),
                         ("", 1)),
    "code point above 255": (UnicodeEncodeError("latin1", "a\u20ac", 1, 2, "x"), UnicodeEncodeError),
    # nothing to decode: raised as it came, never a byte read before the data
    "no bytes": (UnicodeDecodeError("cp1252", b"", 0, 1, "x"), UnicodeDecodeError),
    "object that is no bytes": (_error(UnicodeDecodeError, "cp1252", b"ab", 0, 1, "x", object="ab"),
                                TypeError),
    "other exception": (ValueError("propio"), ValueError),
    "start 1.5, no exception": (ComoErrorDeCodec(1.5, 2), TypeError),
    "start 1, no exception": (ComoErrorDeCodec(1, 2), TypeError),
    "a number": (3, TypeError),
}


@pytest.mark.parametrize("caso", sorted(MANEJADOR))
def test_the_codec_error_handler_of_old_files_answers_as_the_interpreters_own(tmp_path, caso):
    # Registered by the first read of an old add-on's file.
    (tmp_path / "bd").mkdir()
    (tmp_path / "bd" / "viejo.dat").write_bytes(ARCHIVO_PYTHON2)
    almacen.extraeInformacionJsonDB(str(tmp_path), "viejo.dat")
    manejador = codecs.lookup_error("quirova.byte-fallback")
    valor, esperado = MANEJADOR[caso]
    if isinstance(esperado, tuple):
        assert manejador(valor) == esperado
        return
    with pytest.raises(esperado) as e:
        manejador(valor)
    if esperado is TypeError and not isinstance(valor, UnicodeError):
        assert str(e.value) == "don't know how to handle %s in error callback" % type(valor).__name__
    elif isinstance(valor, Exception) and esperado is not TypeError:
        assert e.value is valor


# -- cargarElementosBD ------------------------------------------------------------------

def vidrio():
    return clase("Vidrio", nombre=models.CharField(), imagen=models.CharField(),
                 fabricante=models.CharField())


def test_records_get_their_pk_as_id_and_are_changed_in_place(ruta):
    Vidrio = vidrio()
    lista = [{"pk": 7, "model": "x.vidrio", "fields": {"nombre": "Doble", "imagen": "C:\\img\\d.png"}},
             {"pk": 9, "fields": {"nombre": "Triple"}}]
    almacen.cargarElementosBD(Vidrio, lista, {"fabricante": "ACME"})
    assert Vidrio.rutaBaseDatos == ruta
    assert lista[0]["fields"] == {"nombre": "Doble", "imagen": "d.png", "id": 7, "fabricante": "ACME"}
    assert lista[1]["fields"] == {"nombre": "Triple", "id": 9, "fabricante": "ACME"}
    assert lista[0]["model"] == "x.vidrio"
    assert filas(ruta, "Vidrio", "id, nombre, imagen, fabricante") == [
        (7, "Doble", "d.png", "ACME"), (9, "Triple", None, "ACME")]


@pytest.mark.parametrize("nombre, usa_pk", [
    ("Material", False), ("Compone", False), ("CerramientoBD", False), ("GrupoMaterial", False),
    ("Vidrio", True), ("material", True), ("MaterialBD", True),
])
def test_only_four_classes_keep_their_fields_as_they_come(ruta, nombre, usa_pk):
    Cls = clase(nombre, nombre=models.CharField())
    lista = [{"pk": 5, "fields": {"nombre": "a"}}, {"pk": 6, "fields": {"nombre": "b"}}]
    almacen.cargarElementosBD(Cls, lista)
    assert ("id" in lista[0]["fields"]) is usa_pk
    assert filas(ruta, nombre) == ([(5, "a"), (6, "b")] if usa_pk else [(1, "a"), (2, "b")])


@pytest.mark.parametrize("imagen, nombre", [
    ("C:\\Users\\Ana\\Mis imágenes\\ladrillo.png", "ladrillo.png"),
    ("/home/ana/img/teja.jpg", "teja.jpg"),
    ("mezcla\\a/b\\c.png", "c.png"),
    ("a/b\\", ""),
    ("solo.png", "solo.png"),
    ("", ""),
    (None, None),
])
def test_imagen_is_reduced_to_its_file_name(ruta, imagen, nombre):
    Vidrio = vidrio()
    lista = [{"pk": 1, "fields": {"nombre": "v", "imagen": imagen}}]
    almacen.cargarElementosBD(Vidrio, lista)
    assert lista[0]["fields"]["imagen"] == nombre
    assert Vidrio.objects.get(nombre="v").imagen == nombre


@pytest.mark.parametrize("posicion", [None, "3", 1.5])
def test_an_imagen_whose_rfind_gives_no_position_raises_type_error_naming_it(ruta, posicion):
    class Texto(str):
        def rfind(self, *a):
            return posicion

    lista = [{"pk": 1, "fields": {"nombre": "v", "imagen": Texto("C:\\img\\v.png")}}]
    with pytest.raises(TypeError) as e:
        almacen.cargarElementosBD(vidrio(), lista)
    assert str(e.value) == "the position imagen.rfind() returned must be an integer, not %s" \
        % type(posicion).__name__


def test_records_without_fields_are_constructed_as_they_stand(ruta):
    Vidrio = vidrio()
    lista = [{"id": 3, "nombre": "Simple", "imagen": "C:\\x\\y.png"}]
    almacen.cargarElementosBD(Vidrio, lista, {"fabricante": "ACME"})
    assert lista == [{"id": 3, "nombre": "Simple", "imagen": "C:\\x\\y.png"}]
    assert filas(ruta, "Vidrio", "id, nombre, imagen, fabricante") == [(3, "Simple", "C:\\x\\y.png", None)]


def test_a_record_without_pk_stops_before_the_table_is_written(ruta):
    Vidrio = vidrio()
    lista = [{"pk": 1, "fields": {"nombre": "a"}}, {"fields": {"nombre": "b"}},
             {"pk": 3, "fields": {"nombre": "c"}}]
    with pytest.raises(KeyError, match="pk"):
        almacen.cargarElementosBD(Vidrio, lista)
    assert [v.nombre for v in Vidrio.objects.all()] == ["a"]
    assert Vidrio.existeTablaSqlite() and filas(ruta, "Vidrio") == []


def test_an_empty_list_still_creates_and_writes_the_table(ruta):
    llamadas = []
    Base = vidrio()

    class Vidrio(Base):
        @classmethod
        def crearTablaSqlite(cls):
            llamadas.append("crear")
            return super().crearTablaSqlite()

        @classmethod
        def rellenarTablaSqlite(cls):
            llamadas.append("rellenar")
            return super().rellenarTablaSqlite()

    Vidrio.__name__ = "Vidrio"
    almacen.cargarElementosBD(Vidrio, [])
    assert llamadas == ["crear", "rellenar"]
    assert Vidrio.existeTablaSqlite()
    almacen.cargarElementosBD(Vidrio, [])
    assert llamadas == ["crear", "rellenar", "rellenar"]  # an existing table is not created again


@pytest.mark.parametrize("lista, error", [
    ([{"pk": 1, "fields": {"nombre": "a", "espesor": 1}}], TypeError),   # unknown field
    ([{"pk": 1, "fields": {1: "a"}}], TypeError),                         # key not text
    ([{"pk": 1, "fields": None}], TypeError),
])
def test_bad_records_raise_clear_errors(ruta, lista, error):
    with pytest.raises(error):
        almacen.cargarElementosBD(vidrio(), lista)


# -- OnComprobarVersionBDActual / descargaDatosDelServidor ----------------------------------
# (the version check's replies and failures: test_enlaceRemoto.py)

@pytest.fixture
def srv():
    s = ServidorHttp()
    yield s
    s.cierra()


def test_database_version_check_joins_text_forms_without_encoding(srv):
    srv.responde("/a/b//3", "True")
    assert almacen.OnComprobarVersionBDActual(srv.url, "a/b", "", 3) is True
    almacen.OnComprobarVersionBDActual(srv.url, "v", "Fábrica", "1")
    assert urllib.parse.unquote(srv.rutas()[1]) == "/v/Fábrica/1"


@pytest.mark.parametrize("fabricante, ruta", [("acme", "/acme/materiales"), ("", "/materiales")])
def test_download_url_with_and_without_manufacturer(srv, fabricante, ruta):
    srv.responde(ruta, json.dumps([{"pk": 1, "fields": {"nombre": "ñ"}}]))
    assert almacen.descargaDatosDelServidor(srv.url, fabricante, "materiales") == \
        [{"pk": 1, "fields": {"nombre": "ñ"}}]
    assert srv.rutas() == [ruta]


def test_download_body_not_json_gives_empty_list_and_large_bodies_arrive(srv):
    srv.responde("/a/x", "<html>mantenimiento</html>")
    assert almacen.descargaDatosDelServidor(srv.url, "a", "x") == []
    grande = [{"pk": i, "fields": {"nombre": "m%d" % i}} for i in range(100000)]
    srv.responde("/a/todo", json.dumps(grande))
    assert almacen.descargaDatosDelServidor(srv.url, "a", "todo") == grande


@pytest.mark.parametrize("caso", ["404", "500", "puerto cerrado", "conexion cortada"])
def test_download_failures_reach_the_caller_as_url_opener_errors(srv, caso):
    server = srv.url
    if caso in ("404", "500"):
        srv.responde("/a/x", "{}", estado=int(caso))
    elif caso == "puerto cerrado":
        server = "http://127.0.0.1:%d" % puerto_cerrado()
    else:
        srv.corta("/a/x")
    with pytest.raises(urllib.error.URLError) as e:
        almacen.descargaDatosDelServidor(server, "a", "x")
    if caso in ("404", "500"):
        assert isinstance(e.value, urllib.error.HTTPError) and e.value.code == int(caso)
    else:
        assert not isinstance(e.value, urllib.error.HTTPError) and e.value.reason
