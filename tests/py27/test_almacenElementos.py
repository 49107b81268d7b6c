# -*- coding: utf-8 -*-
"""Element database functions (libreriaVOKA.almacenElementos) on CPython
2.7, on real SQLite files through the stand-in model layer and real data
files.  What 2.7 gives by its nature: SQLite hands TEXT back as unicode and
refuses non-ASCII byte text, plain literals and the host's folders are
byte text, a word of one kind is looked for in a value of the other by
2.7's own `in` (ASCII decoding of byte text), OSError/IOError carry no
subclasses per errno."""
import errno
import os
import pickle
import signal
import sqlite3

import pytest

from conftest import STAGE, run_python
from Quirova.librerias.miDjangoModel_v122 import models
from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as almacen


@pytest.fixture
def ruta(tmp_path, monkeypatch):
    """The module's database file, in a temporary folder."""
    r = os.path.join(str(tmp_path), "bbdd.dat")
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
    """A database file with three groups and four materials, written by one
    set of classes; the test gets fresh classes whose tables are empty."""
    Grupo, Material = biblioteca()
    Grupo.rutaBaseDatos = Material.rutaBaseDatos = ruta
    Grupo.crearTablaSqlite()
    Material.crearTablaSqlite()
    muros, cubiertas = Grupo(id=1, nombre="Muros"), Grupo(id=2, nombre="Cubiertas")
    Grupo(id=3, nombre=u"Vac\xedo")
    for i, (n, g, d) in enumerate([("Ladrillo perforado", muros, u"Ladrillo cer\xe1mico"),
                                   ("Bloque", muros, u"Hormig\xf3n"),
                                   ("Teja", cubiertas, u"Cer\xe1mica cocida"),
                                   ("Ladrillo macizo", muros, "LADRILLO")], 10):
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


def con_tipos(v):
    if isinstance(v, (list, tuple)):
        return [con_tipos(x) for x in v]
    if isinstance(v, dict):
        return sorted((con_tipos(k), con_tipos(x)) for k, x in v.items())
    return (type(v).__name__, v)


# -- import-time values ------------------------------------------------------------

def test_module_values_are_byte_text_paths_joined_with_the_platforms_separator(tmp_path):
    doc = os.path.join(str(tmp_path), "docs")
    out = run_python("""
        from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as a
        print(repr((a.DirectorioBD, a.DirectorioBBDD, a.ruta, a.rutaBaseDatos)))
    """, env={"QUIROVA_DIRECTORIO_DOC": doc})[1]
    valores = eval(out)
    assert valores == (doc, doc, os.path.join(doc, "bbdd.dat"), os.path.join(doc, "bbdd.dat"))
    assert [type(v) for v in valores] == [str] * 4


def test_import_needs_the_hosts_directory_finder():
    codigo, _, errores = run_python(
        "import Quirova.librerias.interfazVok_v23447.libreriaVOKA.almacenElementos",
        env={"PYTHONPATH": STAGE}, check=False)
    assert codigo != 0 and "No module named directorios" in errores


# -- eliminarTodosElementosDeGrupo --------------------------------------------------

@pytest.mark.parametrize("grupo, quedan", [
    ("Muros", [(12, u"Teja")]),
    (u"Muros", [(12, u"Teja")]),                       # either kind names it
    (u"Vac\xedo", [(10, u"Ladrillo perforado"), (11, u"Bloque"), (12, u"Teja"), (13, u"Ladrillo macizo")]),
])
def test_group_members_are_deleted_and_the_group_kept(bd, ruta, grupo, quedan):
    Grupo, Material = bd
    assert Material.objects.all() == []  # loaded from the file by the call
    almacen.eliminarTodosElementosDeGrupo(grupo, Grupo, Material)
    assert Grupo.rutaBaseDatos == Material.rutaBaseDatos == ruta
    assert con_tipos(filas(ruta, "Material")) == con_tipos(quedan)
    assert filas(ruta, "GrupoMaterial") == [(1, u"Muros"), (2, u"Cubiertas"), (3, u"Vac\xedo")]
    # SQLite gives TEXT back as unicode on 2.7
    assert con_tipos([m.nombre for m in Material.objects.all()]) == con_tipos([n for _, n in quedan])


def test_keywords_name_the_arguments(bd, ruta):
    Grupo, Material = bd
    almacen.eliminarTodosElementosDeGrupo(claseHija=Material, clasePadre=Grupo,
                                          nombreGrupoAEliminar="Cubiertas")
    assert [f[0] for f in filas(ruta, "Material")] == [10, 11, 13]


# Byte text beyond ASCII never equals unicode (2.7 warns as it compares).
@pytest.mark.filterwarnings("ignore::UnicodeWarning")
@pytest.mark.parametrize("grupo", ["Fachadas", "Vac\xc3\xado"])
def test_missing_group_raises_the_model_error_and_deletes_nothing(bd, ruta, grupo):
    Grupo, Material = bd
    with pytest.raises(Grupo.DoesNotExist):
        almacen.eliminarTodosElementosDeGrupo(grupo, Grupo, Material)
    assert len(filas(ruta, "Material")) == 4


def test_a_table_already_in_memory_is_not_loaded_again(bd, ruta):
    Grupo, Material = bd
    cargas = []

    class Contada(Material):
        @classmethod
        def cargaTablaDesdeBBDD(cls):
            cargas.append(cls)
            return super(Contada, cls).cargaTablaDesdeBBDD()

    Contada.__name__ = "Material"
    almacen.eliminarTodosElementosDeGrupo("Cubiertas", Grupo, Contada)
    assert cargas == [Contada]
    almacen.eliminarTodosElementosDeGrupo("Muros", Grupo, Contada)
    assert cargas == [Contada]  # still in memory: not reloaded
    assert filas(ruta, "Material") == []


# -- eliminarTodosElementosConPalabra -----------------------------------------------

@pytest.mark.parametrize("palabra, atributo, quedan", [
    ("Ladrillo", "nombre", [11, 12]),
    (u"Ladrillo", "descripcion", [11, 12, 13]),   # case counts: "LADRILLO" stays
    (u"Cer\xe1", "descripcion", [10, 11, 13]),
    ("zzz", "nombre", [10, 11, 12, 13]),
])
def test_elements_whose_attribute_contains_the_word_are_deleted(bd, ruta, palabra, atributo, quedan):
    Grupo, Material = bd
    almacen.eliminarTodosElementosConPalabra(palabra, Material, atributo)
    assert [f[0] for f in filas(ruta, "Material")] == quedan
    assert Material.rutaBaseDatos == ruta


def test_a_non_ascii_byte_word_in_unicode_values_raises_2_7s_decoding_error(bd, ruta):
    # `"Cer\xc3\xa1" in u"..."` decodes the word as ASCII on 2.7.
    Grupo, Material = bd
    with pytest.raises(UnicodeDecodeError):
        almacen.eliminarTodosElementosConPalabra("Cer\xc3\xa1", Material, "descripcion")
    assert len(filas(ruta, "Material")) == 4


@pytest.mark.parametrize("palabra", ["", u""])
def test_an_empty_word_is_refused_and_nothing_deleted(bd, ruta, palabra):
    Grupo, Material = bd
    with pytest.raises(ValueError) as e:
        almacen.eliminarTodosElementosConPalabra(palabra, Material, "nombre")
    assert "empty" in str(e.value)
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
    "texto": "Ladrillo", u"unicode": u"Ca\xf1\xf3n \u20ac", "bytes": "\x00\x80\xff", "vacio": "",
    "lista": [1, 2.5, None, True, False], "tupla": (1, ("a",)), "entero": 10 ** 30,
    "lineas": u"a\nb\r\nc\x1a", 3: "clave entera",
}


@pytest.mark.parametrize("carpeta", ["complemento", u"complemento", "compl\xc3\xa9mento",
                                     u"compl\xe9mento"],
                         ids=["str", "unicode", "non-ASCII str", "non-ASCII unicode"])
def test_save_and_read_back_plain_data_with_its_kinds(tmp_path, carpeta):
    carpeta = os.path.join(str(tmp_path), carpeta, "anidado")
    almacen.guardaInformacionJsonDB(carpeta, "materiales.dat", VALOR)
    archivo = os.path.join(carpeta, "bd", "materiales.dat")
    with open(archivo, "rb") as f:
        datos = f.read()
    # protocol 0, as the host's pickle writes it, without line-end translation
    assert datos == pickle.dumps(VALOR, 0)
    leido = almacen.extraeInformacionJsonDB(carpeta, "materiales.dat")
    assert con_tipos(leido) == con_tipos(VALOR)
    assert os.listdir(os.path.join(carpeta, "bd")) == ["materiales.dat"]


def test_defaults_and_keywords(tmp_path, monkeypatch):
    monkeypatch.chdir(str(tmp_path))
    almacen.guardaInformacionJsonDB(nombreJson="d.dat")
    assert almacen.extraeInformacionJsonDB(nombreJson="d.dat") == []
    assert os.path.exists(os.path.join("bd", "d.dat"))


def test_saving_again_replaces_the_file_and_keeps_its_permissions(tmp_path):
    carpeta = str(tmp_path)
    almacen.guardaInformacionJsonDB(carpeta, "x.dat", [1, 2, 3])
    archivo = os.path.join(carpeta, "bd", "x.dat")
    os.chmod(archivo, 0o640)
    almacen.guardaInformacionJsonDB(carpeta, "x.dat", {"a": 1})
    assert almacen.extraeInformacionJsonDB(carpeta, "x.dat") == {"a": 1}
    assert os.stat(archivo).st_mode & 0o777 == 0o640
    assert os.listdir(os.path.join(carpeta, "bd")) == ["x.dat"]


def _contenido(carpeta):
    with open(os.path.join(carpeta, "bd", "x.dat"), "rb") as f:
        return f.read()


def test_a_value_that_cannot_be_pickled_leaves_the_previous_file(tmp_path):
    carpeta = str(tmp_path)
    almacen.guardaInformacionJsonDB(carpeta, "x.dat", ["anterior"])
    antes = _contenido(carpeta)
    with pytest.raises((pickle.PicklingError, TypeError)):
        almacen.guardaInformacionJsonDB(carpeta, "x.dat", ["nuevo", lambda: 1])
    assert _contenido(carpeta) == antes
    assert os.listdir(os.path.join(carpeta, "bd")) == ["x.dat"]


def test_a_save_that_fails_midway_leaves_the_previous_file_byte_for_byte(tmp_path):
    # The file-size limit makes the write fail partway (EFBIG), as a full
    # disk would.
    carpeta = str(tmp_path)
    almacen.guardaInformacionJsonDB(carpeta, "x.dat", ["anterior", 1])
    antes = _contenido(carpeta)
    out = run_python("""
        import errno, resource, signal
        from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as a
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        try:
            a.guardaInformacionJsonDB(%r, "x.dat", ["x" * 100000])
        except OSError as e:
            print(errno.errorcode[e.errno])
    """ % carpeta)[1].split()
    assert out == ["EFBIG"]
    assert _contenido(carpeta) == antes
    assert os.listdir(os.path.join(carpeta, "bd")) == ["x.dat"]


def test_a_folder_made_meanwhile_by_another_process_is_taken_as_made(tmp_path, monkeypatch):
    # os.makedirs of 2.7 has no exist_ok: the folder appears between the
    # check and the making.
    carpeta = str(tmp_path)
    exists = os.path.exists

    def tarde(p):
        if p == os.path.join(carpeta, "bd"):
            os.mkdir(p)
            return False
        return exists(p)

    with monkeypatch.context() as m:
        m.setattr(os.path, "exists", tarde)
        almacen.guardaInformacionJsonDB(carpeta, "x.dat", [1])
    assert almacen.extraeInformacionJsonDB(carpeta, "x.dat") == [1]


def test_a_folder_that_cannot_be_created_raises_os_error_with_errno_and_path(tmp_path):
    bloqueo = os.path.join(str(tmp_path), "archivo")
    with open(bloqueo, "w") as f:
        f.write("no soy una carpeta")
    with pytest.raises(OSError) as e:
        almacen.guardaInformacionJsonDB(bloqueo, "x.dat", [1])
    assert e.value.errno == errno.ENOTDIR
    assert e.value.filename == os.path.join(bloqueo, "bd")


def test_a_file_that_cannot_be_opened_names_the_requested_path(tmp_path):
    carpeta = str(tmp_path)
    os.mkdir(os.path.join(carpeta, "bd"))
    with pytest.raises(OSError) as e:
        almacen.guardaInformacionJsonDB(carpeta, os.path.join("no", "existe.dat"), [1])
    assert e.value.errno == errno.ENOENT
    assert e.value.filename == os.path.join(carpeta, "bd", "no", "existe.dat")


class ComoEntero(object):
    """Integer-like (__index__): what a replaced library function may answer."""

    def __init__(self, n):
        self.n = n

    def __index__(self):
        return self.n


@pytest.mark.parametrize("llamada", [
    lambda carpeta: almacen.extraeInformacionJsonDB(carpeta, "x.dat"),
    lambda carpeta: almacen.guardaInformacionJsonDB(carpeta, "x.dat", [1]),
], ids=["extraeInformacionJsonDB", "guardaInformacionJsonDB"])
def test_a_joined_path_that_is_a_number_is_refused_not_taken_for_a_descriptor(
        tmp_path, monkeypatch, llamada):
    carpeta = str(tmp_path)
    almacen.guardaInformacionJsonDB(carpeta, "x.dat", [0])
    fd = os.open(os.path.join(carpeta, "proyecto.vok"), os.O_RDWR | os.O_CREAT, 0o644)
    try:
        with monkeypatch.context() as m:
            m.setattr(os.path, "join", lambda *partes: ComoEntero(fd))
            with pytest.raises(TypeError) as e:
                llamada(carpeta)
        assert "must be a path (str or unicode), not ComoEntero" in str(e.value)
        os.fstat(fd)  # still open
    finally:
        os.close(fd)


class Vencido(Exception):
    pass


@pytest.fixture
def plazo():
    """Ends a call that would loop for ever (the alarm's handler raises in
    the replaced os.write)."""
    def vencido(*a):
        raise Vencido("the call did not end")
    anterior = signal.signal(signal.SIGALRM, vencido)
    signal.alarm(20)
    yield
    signal.alarm(0)
    signal.signal(signal.SIGALRM, anterior)


@pytest.mark.parametrize("escribe, error, texto", [
    (lambda fd, datos: 0, OSError, "write made no progress (0 of "),
    (lambda fd, datos: ComoEntero(0), OSError, "write made no progress (0 of "),
    (lambda fd, datos: -1, OSError, "os.write() reported -1 bytes written of "),
    (lambda fd, datos: len(datos) + 1, OSError, "bytes written of "),
    (lambda fd, datos: None, TypeError, "the byte count of os.write() must be an integer, not NoneType"),
    (lambda fd, datos: 1.0, TypeError, "the byte count of os.write() must be an integer, not float"),
], ids=["0", "integer-like 0", "negative", "more than given", "None", "float"])
def test_a_save_whose_write_makes_no_progress_fails_and_leaves_the_previous_file(
        tmp_path, monkeypatch, plazo, escribe, error, texto):
    carpeta = str(tmp_path)
    almacen.guardaInformacionJsonDB(carpeta, "x.dat", ["anterior"])
    antes = _contenido(carpeta)
    with monkeypatch.context() as m:
        m.setattr(os, "write", escribe)
        with pytest.raises(error) as e:
            almacen.guardaInformacionJsonDB(carpeta, "x.dat", ["nuevo"])
    assert texto in str(e.value)
    if error is OSError:
        assert e.value.errno == errno.EIO
        assert e.value.filename == os.path.join(carpeta, "bd", "x.dat")
    assert _contenido(carpeta) == antes
    assert os.listdir(os.path.join(carpeta, "bd")) == ["x.dat"]


# -- cargarElementosBD ------------------------------------------------------------------

def vidrio():
    return clase("Vidrio", nombre=models.CharField(), imagen=models.CharField(),
                 fabricante=models.CharField())


def test_records_get_their_pk_as_id_and_are_changed_in_place(ruta):
    Vidrio = vidrio()
    lista = [{"pk": 7, "model": "x.vidrio", "fields": {"nombre": "Doble", "imagen": "C:\\img\\d.png"}},
             {u"pk": 9, u"fields": {u"nombre": u"Triple"}}]
    almacen.cargarElementosBD(Vidrio, lista, {"fabricante": u"ACM\xc9"})
    assert Vidrio.rutaBaseDatos == ruta
    assert con_tipos(lista[0]["fields"]) == con_tipos(
        {"nombre": "Doble", "imagen": "d.png", "id": 7, "fabricante": u"ACM\xc9"})
    # the keys the module adds are byte text, as the host's literals
    assert con_tipos(lista[1]["fields"]) == con_tipos(
        {u"nombre": u"Triple", "id": 9, "fabricante": u"ACM\xc9"})
    assert lista[0]["model"] == "x.vidrio"
    assert con_tipos(filas(ruta, "Vidrio", "id, nombre, imagen, fabricante")) == con_tipos([
        (7, u"Doble", u"d.png", u"ACM\xc9"), (9, u"Triple", None, u"ACM\xc9")])


@pytest.mark.parametrize("nombre, usa_pk", [
    ("Material", False), ("Compone", False), ("CerramientoBD", False), ("GrupoMaterial", False),
    ("Vidrio", True), ("material", True), ("MaterialBD", True),
])
def test_only_four_classes_keep_their_fields_as_they_come(ruta, nombre, usa_pk):
    Cls = clase(nombre, nombre=models.CharField())
    lista = [{"pk": 5, "fields": {"nombre": "a"}}, {"pk": 6, "fields": {"nombre": "b"}}]
    almacen.cargarElementosBD(Cls, lista)
    assert ("id" in lista[0]["fields"]) is usa_pk
    assert filas(ruta, nombre) == ([(5, u"a"), (6, u"b")] if usa_pk else [(1, u"a"), (2, u"b")])


@pytest.mark.parametrize("imagen, nombre", [
    (u"C:\\Users\\Ana\\Mis im\xe1genes\\ladrillo.png", u"ladrillo.png"),
    ("C:\\Users\\Ana\\Mis im\xe1genes\\ladrillo.png", "ladrillo.png"),   # cp1252 byte text
    ("/home/ana/img/teja.jpg", "teja.jpg"),
    (u"mezcla\\a/b\\c.png", u"c.png"),
    ("a/b\\", ""),
    ("solo.png", "solo.png"),
    (u"", u""),
    (None, None),
])
def test_imagen_is_reduced_to_its_file_name_of_the_same_kind(ruta, imagen, nombre):
    Vidrio = vidrio()
    lista = [{"pk": 1, "fields": {"nombre": "v", "imagen": imagen}}]
    almacen.cargarElementosBD(Vidrio, lista)
    assert con_tipos(lista[0]["fields"]["imagen"]) == con_tipos(nombre)
    assert Vidrio.objects.get(nombre="v").imagen == nombre


@pytest.mark.parametrize("posicion", [None, "3", 1.5])
def test_an_imagen_whose_rfind_gives_no_position_raises_type_error_naming_it(ruta, posicion):
    class Texto(unicode):
        def rfind(self, *a):
            return posicion

    lista = [{"pk": 1, "fields": {"nombre": "v", "imagen": Texto(u"C:\\img\\v.png")}}]
    with pytest.raises(TypeError) as e:
        almacen.cargarElementosBD(vidrio(), lista)
    assert str(e.value) == "the position imagen.rfind() returned must be an integer, not %s" \
        % type(posicion).__name__


def test_records_without_fields_are_constructed_as_they_stand(ruta):
    Vidrio = vidrio()
    lista = [{"id": 3, "nombre": "Simple", "imagen": "C:\\x\\y.png"}]
    almacen.cargarElementosBD(Vidrio, lista, {"fabricante": "ACME"})
    assert lista == [{"id": 3, "nombre": "Simple", "imagen": "C:\\x\\y.png"}]
    assert filas(ruta, "Vidrio", "id, nombre, imagen, fabricante") == [(3, u"Simple", u"C:\\x\\y.png", None)]


def test_a_record_without_pk_stops_before_the_table_is_written(ruta):
    Vidrio = vidrio()
    lista = [{"pk": 1, "fields": {"nombre": "a"}}, {"fields": {"nombre": "b"}},
             {"pk": 3, "fields": {"nombre": "c"}}]
    with pytest.raises(KeyError) as e:
        almacen.cargarElementosBD(Vidrio, lista)
    assert e.value.args == ("pk",)
    assert [v.nombre for v in Vidrio.objects.all()] == ["a"]
    assert Vidrio.existeTablaSqlite() and filas(ruta, "Vidrio") == []


def test_an_empty_list_still_creates_and_writes_the_table(ruta):
    llamadas = []
    Base = vidrio()

    class Vidrio(Base):
        @classmethod
        def crearTablaSqlite(cls):
            llamadas.append("crear")
            return super(Vidrio, cls).crearTablaSqlite()

        @classmethod
        def rellenarTablaSqlite(cls):
            llamadas.append("rellenar")
            return super(Vidrio, cls).rellenarTablaSqlite()

    almacen.cargarElementosBD(Vidrio, [])
    assert llamadas == ["crear", "rellenar"]
    assert Vidrio.existeTablaSqlite()
    almacen.cargarElementosBD(Vidrio, [])
    assert llamadas == ["crear", "rellenar", "rellenar"]  # an existing table is not created again


@pytest.mark.parametrize("lista, error, texto", [
    ([{"pk": 1, "fields": {"nombre": "a", "espesor": 1}}], TypeError, "unexpected keyword argument"),
    ([{"pk": 1, "fields": {1: "a"}}], TypeError, "keywords must be strings"),
    ([{"pk": 1, "fields": None}], TypeError, "'NoneType' object"),
    ([{"id": 1, "nombre": 5}, 3], TypeError, "argument of type 'int' is not iterable"),
    # 2.7's sqlite3 refuses non-ASCII byte text (its default text_factory)
    ([{"pk": 1, "fields": {"nombre": "Cami\xf3n"}}], sqlite3.ProgrammingError, "8-bit bytestrings"),
])
def test_bad_records_raise_clear_errors(ruta, lista, error, texto):
    with pytest.raises(error) as e:
        almacen.cargarElementosBD(vidrio(), lista)
    assert texto in str(e.value)


# -- OnComprobarVersionBDActual / descargaDatosDelServidor ----------------------------------
# Against real servers, with urllib2 as the reference: test_almacenElementos_red.py.
