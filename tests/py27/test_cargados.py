# -*- coding: utf-8 -*-
"""Climate and calendar tables loaded at import from the host's data files,
which on CPython 2.7 are the host interpreter's own pickles."""
import cPickle
import errno
import os
import pickle

import pytest

from conftest import STAGE, run_python

CLIMAS = "Quirova.librerias.interfazVok_v23447.ISO52016.climasCargados"
HORARIOS = "Quirova.librerias.interfazVok_v23447.ISO52016.horariosCargados"

# Byte strings, unicode, int, long, float, bool, None, tuple, set: what the
# host's own tables hold.
CLIMAS_PY = {"D3": {"latitud": 40.4, "altitud": 650.0, "nombre": u"Madrid"},
             "A3c": {"latitud": 28.1, "nombre": u"Las Palmas", "isla": True},
             u"C\xe1diz": ("A3", None, 40000000000L, 3)}
MENSUALES_PY = {"D3": [5.1, 6.7, 9.4, 11.8, 15.6, 20.9, 24.6, 24.3, 20.0, 14.2, 8.9, 5.8],
                "M\xe1laga": set([1, 2])}
CALENDARIOS_PY = [{"nombre": "Residencial", "laborable": True, "notas": u"a\xf1o"}]
ANUALES_PY = {"verano": (6, 9)}
DIARIOS_PY = {"noche": [0, 1, 2, 3, 4, 5, 6]}


def _write(path, values, protocol=0, module=pickle):
    with open(str(path), "wb") as f:
        for v in values:
            module.dump(v, f, protocol)


SHOW = """
from __future__ import print_function
import importlib
m = importlib.import_module(%r)
print(repr([getattr(m, n) for n in %r]))
"""


def _load(folder, mod, names):
    _, salida, _ = run_python(SHOW % (mod, names), env={"QUIROVA_RUTA_ACTUAL": str(folder)})
    return eval(salida)


def _kinds(v):
    """The value with every text replaced by its kind and content, so that
    byte text and unicode (equal when ASCII) are told apart."""
    if isinstance(v, dict):
        return sorted((_kinds(k), _kinds(x)) for k, x in v.items())
    if isinstance(v, (list, tuple)):
        return (type(v).__name__, [_kinds(x) for x in v])
    if isinstance(v, (set, frozenset)):
        return (type(v).__name__, sorted(_kinds(x) for x in v))
    return (type(v).__name__, v)


@pytest.mark.parametrize("protocol, module", [
    (0, pickle), (1, pickle), (2, pickle), (0, cPickle), (2, cPickle)])
def test_tables_load_in_file_order_with_their_text_kinds(tmp_path, protocol, module):
    _write(tmp_path / "clima.dump", [CLIMAS_PY, MENSUALES_PY], protocol, module)
    _write(tmp_path / "calendarios.dump", [CALENDARIOS_PY, ANUALES_PY, DIARIOS_PY], protocol, module)
    clima = _load(tmp_path, CLIMAS, ["climas", "valoresMensuales", "null", "rutaActual"])
    assert clima == [CLIMAS_PY, MENSUALES_PY, None, str(tmp_path)]
    # Byte strings stay byte strings, unicode stays unicode, longs stay long.
    assert _kinds(clima[:2]) == _kinds([CLIMAS_PY, MENSUALES_PY])
    horarios = _load(tmp_path, HORARIOS, ["calendarios", "periodosAnuales", "periodosDiarios",
                                          "null", "false", "true", "rutaActual"])
    assert horarios == [CALENDARIOS_PY, ANUALES_PY, DIARIOS_PY, None, False, True, str(tmp_path)]
    assert _kinds(horarios[:3]) == _kinds([CALENDARIOS_PY, ANUALES_PY, DIARIOS_PY])


def test_the_folder_and_the_path_keep_the_hosts_byte_text(tmp_path):
    # noPyd.rutaActual is byte text on 2.7 (a literal, an environment
    # value); the module keeps it as it is.
    _write(tmp_path / "clima.dump", [1, 2])
    _, salida, _ = run_python("""
        from __future__ import print_function
        import Quirova.librerias.interfazVok_v23447.ISO52016.climasCargados as c
        print(type(c.rutaActual).__name__, c.climas, c.valoresMensuales)
    """, env={"QUIROVA_RUTA_ACTUAL": str(tmp_path)})
    assert salida.split() == ["str", "1", "2"]


@pytest.mark.parametrize("nombre", ["clim\xc3\xa1s", "clim\xe1s"], ids=["utf-8", "latin-1"])
def test_a_folder_whose_name_is_not_ascii(tmp_path, nombre):
    # Bytes as the host's file system holds them: joined as byte text,
    # never decoded.
    carpeta = os.path.join(str(tmp_path), nombre)
    os.mkdir(carpeta)
    _write(os.path.join(carpeta, "calendarios.dump"), [CALENDARIOS_PY, ANUALES_PY, DIARIOS_PY], 2)
    assert _load(carpeta, HORARIOS, ["calendarios", "rutaActual"]) == [CALENDARIOS_PY, carpeta]
    # Missing, the file is named in the error as the same bytes.
    _, salida, _ = run_python("""
        from __future__ import print_function
        try:
            import Quirova.librerias.interfazVok_v23447.ISO52016.climasCargados
        except IOError as e:
            print(repr((e.errno, e.filename)))
    """, env={"QUIROVA_RUTA_ACTUAL": carpeta})
    assert eval(salida) == (2, os.path.join(carpeta, "clima.dump"))


def test_extra_values_after_the_tables_are_ignored(tmp_path):
    _write(tmp_path / "clima.dump", [CLIMAS_PY, MENSUALES_PY, "sobrante", {"otro": 1}])
    assert _load(tmp_path, CLIMAS, ["climas", "valoresMensuales"]) == [CLIMAS_PY, MENSUALES_PY]


@pytest.mark.parametrize("protocol", [0, 1])
def test_text_mode_windows_files_load_without_carriage_returns(tmp_path, protocol):
    # The old add-on wrote its text-protocol files in Windows text mode.
    datos = pickle.dumps("D3", protocol) + pickle.dumps([u"E1", "B4c"], protocol)
    (tmp_path / "clima.dump").write_bytes(datos.replace(b"\n", b"\r\n"))
    assert _kinds(_load(tmp_path, CLIMAS, ["climas", "valoresMensuales"])) == \
        _kinds(["D3", [u"E1", "B4c"]])


@pytest.mark.parametrize("protocol", [1, 2])
def test_binary_pickles_holding_crlf_bytes_are_read_exactly(tmp_path, protocol):
    climas = {"nota": "linea\r\notra\r\n", u"u": u"\r\n\r\n"}
    _write(tmp_path / "clima.dump", [climas, [1.0, "\r\n"]], protocol)
    assert _load(tmp_path, CLIMAS, ["climas", "valoresMensuales"]) == [climas, [1.0, "\r\n"]]


def test_files_written_by_cpython3_with_protocol_2_load(tmp_path):
    # Python 3's protocol 2: unicode as BINUNICODE, bytes as
    # _codecs.encode(text, 'latin1'), which 2.7 reads as byte text.
    datos = (b"\x80\x02}q\x00X\x02\x00\x00\x00D3q\x01c_codecs\nencode\nq\x02X\x03\x00\x00"
             b"\x00\xc3\xa1bq\x03X\x06\x00\x00\x00latin1q\x04\x86q\x05Rq\x06s."
             b"\x80\x02K\x05.")
    (tmp_path / "clima.dump").write_bytes(datos)
    assert _kinds(_load(tmp_path, CLIMAS, ["climas", "valoresMensuales"])) == \
        _kinds([{u"D3": "\xe1b"}, 5])


# A missing file: CPython 2's open() raises IOError (it has no
# FileNotFoundError) with errno ENOENT and the path, which is the host's
# byte text.  Bad data: the errors of 2.7's C unpickler (cPickle), which
# differ from CPython 3's by nature: its UnpicklingError is a class of its
# own (cPickle.UnpicklingError, not pickle.UnpicklingError), a text line
# cut short is read as far as it goes (here a float's ValueError, where 3
# says "pickle data was truncated"), and a protocol it does not know is its
# ValueError.  Binary data cut short inside a value, and a counted length
# or memo index beyond the data, are refused before the unpickler reads
# them (or reserves memory for them), with the texts of CPython 3's.
FALLOS = [
    (CLIMAS, None, "IOError", "No such file or directory"),
    (CLIMAS, [CLIMAS_PY], "EOFError", ""),
    (HORARIOS, [CALENDARIOS_PY, ANUALES_PY], "EOFError", ""),
    (CLIMAS, b"", "EOFError", ""),
    (CLIMAS, b"\x80\x02}q\x00(U\x02D3G@D333", "cPickle.UnpicklingError",
     "pickle data was truncated"),                                     # cut inside a float
    (CLIMAS, b"(dp0\nS'D3'\np1\nF40.", "ValueError", "float"),          # text cut inside a float
    (CLIMAS, b"(dp0\nS'a'\np1\nI1\ns", "EOFError", ""),               # no STOP
    (CLIMAS, b"esto no es un pickle", "cPickle.UnpicklingError", "MARK"),
    (CLIMAS, b"\x80\x04K\x01.", "ValueError", "unsupported pickle protocol: 4"),
    (CLIMAS, b"\x80\x02T\xff\xff\xff\x7fabc.", "cPickle.UnpicklingError",
     "pickle data was truncated"),
    (CLIMAS, b"\x80\x02K\x01r\x00\x00\x00\x7f.", "cPickle.UnpicklingError", "memo index"),
]


@pytest.mark.parametrize("mod, values, error, texto", FALLOS)
def test_missing_short_or_bad_files_fail_the_import(tmp_path, mod, values, error, texto):
    target = tmp_path / ("clima.dump" if mod == CLIMAS else "calendarios.dump")
    if isinstance(values, bytes):
        target.write_bytes(values)
    elif values is not None:
        _write(target, values)
    _, salida, _ = run_python("""
        from __future__ import print_function
        import importlib, sys
        try:
            importlib.import_module(%r)
        except Exception as e:
            print("%%s.%%s" %% (type(e).__module__, type(e).__name__))
            print(str(e))
            print(repr(getattr(e, "errno", None)), repr(getattr(e, "filename", None)))
        # the failed module is not left behind half made, and a second
        # import fails again
        print(%r in sys.modules)
        try:
            importlib.import_module(%r)
        except Exception as e:
            print(type(e).__name__)
    """ % (mod, mod, mod), env={"QUIROVA_RUTA_ACTUAL": str(tmp_path)})
    tipo, mensaje, detalle, queda, otra_vez = salida.splitlines()
    assert tipo.replace("exceptions.", "") == error
    assert texto in mensaje
    assert queda == "False"
    assert otra_vez == error.split(".")[-1]
    if error == "IOError":
        assert detalle == "%r %r" % (errno.ENOENT, os.path.join(str(tmp_path), "clima.dump"))


def test_a_missing_file_is_the_error_open_raises(tmp_path):
    # The same kind, errno and file name as the host's own open() of it.
    _, salida, _ = run_python("""
        from __future__ import print_function
        import os, noPyd
        try:
            open(os.path.join(noPyd.rutaActual, "clima.dump"), "rb")
        except EnvironmentError as e:
            abre = (type(e), e.errno, e.filename, type(e.filename))
        try:
            import Quirova.librerias.interfazVok_v23447.ISO52016.climasCargados
        except EnvironmentError as e:
            importa = (type(e), e.errno, e.filename, type(e.filename))
        print(abre == importa, abre[0].__name__, abre[3].__name__)
    """, env={"QUIROVA_RUTA_ACTUAL": str(tmp_path / "no-existe")})
    assert salida.split() == ["True", "IOError", "str"]


def test_a_data_file_naming_a_class_loads_it_as_the_interpreters_reading_does(tmp_path):
    # The climate and calendar files are read as pickle.load reads them,
    # classes included, as on CPython 3 (only the element files of the
    # database take plain data only: test_lectura_pickle.py).
    import collections
    _write(tmp_path / "clima.dump", [collections.OrderedDict([("b", 1), ("a", 2)]), [1]], 2)
    _, salida, _ = run_python("""
        from __future__ import print_function
        import Quirova.librerias.interfazVok_v23447.ISO52016.climasCargados as c
        print(type(c.climas).__name__, list(c.climas))
    """, env={"QUIROVA_RUTA_ACTUAL": str(tmp_path)})
    assert salida.strip() == "OrderedDict ['b', 'a']"


@pytest.mark.parametrize("nopyd, error", [
    (None, "ImportError: No module named noPyd"),
    ("otraCosa = 1\n", "AttributeError"),
], ids=["no-module", "no-rutaActual"])
def test_missing_host_folder_fails_the_import(tmp_path, nopyd, error):
    # CPython 2 has no ModuleNotFoundError: a missing module is ImportError.
    if nopyd is not None:
        (tmp_path / "noPyd.py").write_text(nopyd.decode("ascii"))
    codigo, _, errores = run_python("import %s" % CLIMAS, check=False,
                                    env={"PYTHONPATH": os.pathsep.join([STAGE, str(tmp_path)])})
    assert codigo != 0
    assert error in errores


def test_second_import_does_not_read_the_file_again(tmp_path):
    _write(tmp_path / "calendarios.dump", [CALENDARIOS_PY, ANUALES_PY, DIARIOS_PY])
    _, salida, _ = run_python("""
        from __future__ import print_function
        import os, importlib
        m = importlib.import_module(%r)
        os.remove(os.path.join(m.rutaActual, "calendarios.dump"))
        m2 = importlib.import_module(%r)
        print(m2 is m, m2.calendarios == m.calendarios)
    """ % (HORARIOS, HORARIOS), env={"QUIROVA_RUTA_ACTUAL": str(tmp_path)})
    assert salida.split() == ["True", "True"]
