"""Climate and calendar tables loaded at import from the host's data files,
including files written by the host's older interpreter."""
import os
import pickle

import pytest

from conftest import HOST, STAGE, run_python

CLIMAS = "Quirova.librerias.interfazVok_v23447.ISO52016.climasCargados"
HORARIOS = "Quirova.librerias.interfazVok_v23447.ISO52016.horariosCargados"

CLIMAS_PY = {"D3": {"latitud": 40.4, "altitud": 650.0}, "A3c": {"latitud": 28.1}}
MENSUALES_PY = {"D3": [5.1, 6.7, 9.4, 11.8, 15.6, 20.9, 24.6, 24.3, 20.0, 14.2, 8.9, 5.8]}
CALENDARIOS_PY = [{"nombre": "Residencial", "laborable": True}]
ANUALES_PY = {"verano": (6, 9)}
DIARIOS_PY = {"noche": [0, 1, 2, 3, 4, 5, 6]}


def _write(path, *values, protocol=2):
    with open(path, "wb") as f:
        for v in values:
            pickle.dump(v, f, protocol=protocol)


SHOW = """
import json, importlib
m = importlib.import_module({mod!r})
names = {names!r}
print(repr([getattr(m, n) for n in names]))
"""


def _load(folder, mod, names):
    out = run_python(SHOW.format(mod=mod, names=names),
                     env={"QUIROVA_RUTA_ACTUAL": str(folder)}).stdout
    return eval(out)


@pytest.mark.parametrize("protocol", [0, 1, 2, pickle.HIGHEST_PROTOCOL])
def test_tables_load_in_file_order(tmp_path, protocol):
    _write(tmp_path / "clima.dump", CLIMAS_PY, MENSUALES_PY, protocol=protocol)
    _write(tmp_path / "calendarios.dump", CALENDARIOS_PY, ANUALES_PY, DIARIOS_PY, protocol=protocol)
    assert _load(tmp_path, CLIMAS, ["climas", "valoresMensuales", "null", "rutaActual"]) == [
        CLIMAS_PY, MENSUALES_PY, None, str(tmp_path)]
    assert _load(tmp_path, HORARIOS, ["calendarios", "periodosAnuales", "periodosDiarios",
                                      "null", "false", "true", "rutaActual"]) == [
        CALENDARIOS_PY, ANUALES_PY, DIARIOS_PY, None, False, True, str(tmp_path)]


def test_extra_values_after_the_tables_are_ignored(tmp_path):
    _write(tmp_path / "clima.dump", CLIMAS_PY, MENSUALES_PY, "sobrante")
    assert _load(tmp_path, CLIMAS, ["climas", "valoresMensuales"]) == [CLIMAS_PY, MENSUALES_PY]


# A protocol-0 pickle as Python 2 writes it: byte strings (S'...' with
# escapes), a unicode string in raw-unicode-escape (Latin-1 bytes as they
# are), ints, longs, floats and a tuple.
PY2_CLIMAS = (
    b"(dp0\nS'C\\xe1diz'\np1\n(lp2\nF12.5\naI3\naL40000000000L\na(S'A3'\np3\n"
    b"Vzona c\xe1lida\np4\ntp5\nas."
)
PY2_MENSUALES = b"(lp0\nI1\naI2\na."
PY2_EXPECTED = [{"C\xe1diz": [12.5, 3, 40000000000, ("A3", "zona c\xe1lida")]}, [1, 2]]


@pytest.mark.parametrize("line_end", [b"\n", b"\r\n"], ids=["unix", "text-mode-windows"])
def test_python2_protocol0_files_load(tmp_path, line_end):
    data = (PY2_CLIMAS + PY2_MENSUALES).replace(b"\n", line_end)
    (tmp_path / "clima.dump").write_bytes(data)
    assert _load(tmp_path, CLIMAS, ["climas", "valoresMensuales"]) == PY2_EXPECTED


def test_text_mode_unicode_lines_do_not_keep_a_carriage_return(tmp_path):
    # Without undoing the text-mode line ends these would load as 'D3\r'.
    data = pickle.dumps("D3", protocol=0) + pickle.dumps(["E1"], protocol=0)
    (tmp_path / "clima.dump").write_bytes(data.replace(b"\n", b"\r\n"))
    assert _load(tmp_path, CLIMAS, ["climas", "valoresMensuales"]) == ["D3", ["E1"]]


@pytest.mark.parametrize("protocol", [1, 2, 4])
def test_binary_pickles_holding_crlf_bytes_are_read_exactly(tmp_path, protocol):
    # Binary data whose every line feed follows a carriage return must not
    # be mistaken for a text-mode file.
    climas = {"nota": "linea\r\notra\r\n", "bytes": b"\r\n\r\n"}
    data = pickle.dumps(climas, protocol=protocol) + pickle.dumps([1.0, "\r\n"], protocol=protocol)
    (tmp_path / "clima.dump").write_bytes(data)
    assert _load(tmp_path, CLIMAS, ["climas", "valoresMensuales"]) == [climas, [1.0, "\r\n"]]


def test_binary_python2_byte_strings_decode_as_latin1(tmp_path):
    # Python 2 protocol 2: SHORT_BINSTRING 'M\xe1laga' then an int.
    data = b"\x80\x02U\x06M\xe1lagaq\x00.\x80\x02K\x05."
    (tmp_path / "clima.dump").write_bytes(data)
    assert _load(tmp_path, CLIMAS, ["climas", "valoresMensuales"]) == ["M\xe1laga", 5]


@pytest.mark.parametrize("mod, values, error", [
    (CLIMAS, None, "FileNotFoundError"),
    (CLIMAS, [CLIMAS_PY], "EOFError"),
    (HORARIOS, [CALENDARIOS_PY, ANUALES_PY], "EOFError"),
    (CLIMAS, b"esto no es un pickle", "UnpicklingError"),
])
def test_missing_or_short_files_fail_the_import(tmp_path, mod, values, error):
    target = tmp_path / ("clima.dump" if mod == CLIMAS else "calendarios.dump")
    if isinstance(values, bytes):
        target.write_bytes(values)
    elif values is not None:
        _write(target, *values)
    proc = run_python("""
        import importlib, sys
        try:
            importlib.import_module(%r)
        except Exception as e:
            print(type(e).__name__)
        # the failed module is not left behind half-loaded
        print(%r in sys.modules)
    """ % (mod, mod), env={"QUIROVA_RUTA_ACTUAL": str(tmp_path)})
    assert proc.stdout.split() == [error, "False"]


@pytest.mark.parametrize("nopyd", [None, "otraCosa = 1\n"], ids=["no-module", "no-rutaActual"])
def test_missing_host_folder_fails_the_import(tmp_path, nopyd):
    if nopyd is not None:
        (tmp_path / "noPyd.py").write_text(nopyd)
    proc = run_python("import %s" % CLIMAS, check=False,
                      env={"PYTHONPATH": os.pathsep.join([STAGE, str(tmp_path)])})
    assert ("ModuleNotFoundError" if nopyd is None else "ImportError") in proc.stderr or \
        "AttributeError" in proc.stderr


def test_second_import_does_not_read_the_file_again(tmp_path):
    _write(tmp_path / "calendarios.dump", CALENDARIOS_PY, ANUALES_PY, DIARIOS_PY)
    out = run_python("""
        import os, importlib
        m = importlib.import_module(%r)
        os.remove(os.path.join(m.rutaActual, "calendarios.dump"))
        m2 = importlib.import_module(%r)
        print(m2 is m, m2.calendarios == m.calendarios)
    """ % (HORARIOS, HORARIOS), env={"QUIROVA_RUTA_ACTUAL": str(tmp_path)}).stdout.split()
    assert out == ["True", "True"]
