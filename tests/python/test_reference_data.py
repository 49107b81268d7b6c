"""Reference-data modules as the host imports and reads them."""
import os

import pytest

from conftest import STAGE, run_python

RUTAS = """
import builtins, json, os
{setup}
import Quirova.rutasFijas as r
print(json.dumps([repr(r.modoDesarrollador), r.nombreCarpetaPlugins, r.Directorio, r.DirectorioImagenes]))
"""


@pytest.mark.parametrize("setup, modo, carpeta", [
    ("", "False", "Plugins"),
    ("builtins.modoDesarrollador = True", "True", "Plugins_Quirovas"),
    ("builtins.modoDesarrollador = 0", "0", "Plugins"),
    ("builtins.modoDesarrollador = 0.0", "0.0", "Plugins"),
    ("builtins.modoDesarrollador = 1", "1", "Plugins_Quirovas"),
    ("builtins.modoDesarrollador = 'no'", "'no'", "Plugins_Quirovas"),
    ("builtins.modoDesarrollador = None", "None", "Plugins_Quirovas"),
])
def test_rutas_fijas_developer_flag(tmp_path, setup, modo, carpeta):
    import json
    base = str(tmp_path / "base")
    out = run_python(RUTAS.format(setup=setup), env={"QUIROVA_DIRECTORIO": base}).stdout
    got = json.loads(out)
    assert got == [modo, carpeta, base, os.path.join(base, carpeta, "Quirova", "imagenes")]


def test_rutas_fijas_flag_set_after_import_has_no_effect(tmp_path):
    out = run_python("""
        import builtins
        import Quirova.rutasFijas as r
        builtins.modoDesarrollador = True
        import Quirova.rutasFijas as r2
        print(r2.nombreCarpetaPlugins, r2.modoDesarrollador)
    """, env={"QUIROVA_DIRECTORIO": str(tmp_path)}).stdout.split()
    assert out == ["Plugins", "False"]


@pytest.mark.parametrize("finder, error", [
    ("", "ModuleNotFoundError: No module named 'directorios'"),
    ("class BuscaDirectorios:\n    def __init__(self):\n        raise OSError('sin carpeta')\n",
     "OSError: sin carpeta"),
    ("class BuscaDirectorios:\n    pass\n", "AttributeError"),
])
def test_rutas_fijas_import_fails_with_the_finders_error(tmp_path, finder, error):
    if finder:
        (tmp_path / "directorios.py").write_text(finder)
    proc = run_python("import Quirova.rutasFijas", check=False,
                      env={"PYTHONPATH": os.pathsep.join([STAGE, str(tmp_path)])})
    assert proc.returncode != 0
    assert error in proc.stderr


def test_estado_comun_slots_start_empty_and_belong_to_the_host():
    out = run_python("""
        import Quirova.estadoComun as e
        print(e.proyecto, e.esVersionActualComplemento)
        e.proyecto = {"nombre": "casa"}
        e.esVersionActualComplemento = True
        import Quirova.estadoComun as e2
        print(e2.proyecto["nombre"], e2.esVersionActualComplemento)
    """).stdout.splitlines()
    assert out == ["None None", "casa True"]


def test_fuel_names():
    from Quirova.librerias.interfazVok_v23447 import listasCombustible as lc
    assert lc.diccCombustibles == {
        "Gas Natural": "Gas Natural",
        "Gasóleo-C": "Gasóleo-C",
        "Electricidad": "Electricidad",
        "GLP": "GLP",
        "Carbón": "Carbón",
        "Biocarburante": "Biocarburante",
        "Biomasa/Renovable": "Biomasa no densificada",
        "BiomasaDens": "Biomasa densificada (pelets)",
    }
    assert type(lc.diccCombustibles) is dict
    assert "Biomasa no densificada" not in lc.diccCombustibles


ZONAS = {
    "A1": 23, "A2": 24, "A3": 25, "A4": 26,
    "B1": 30, "B2": 31, "B3": 32, "B4": 33,
    "C1": 44, "C2": 45, "C3": 46, "C4": 46,
    "D1": 60, "D2": 60, "D3": 61, "D4": 62,
    "E1": 74, "E2": 74, "E3": 75, "E4": 76,
}


def test_zone_coefficient_table():
    from Quirova.librerias.interfazVok_v23447.caes import coeficientesZona as cz
    assert cz.diccCoeficienteZonaClimatica == ZONAS
    for zona, valor in ZONAS.items():
        got = cz.coeficienteGgradosHora(zona)
        assert got == valor and type(got) is int
    assert cz.coeficienteGgradosHora(zonaClimaticaHE1="E2") == 74


@pytest.mark.parametrize("zona", ["", "A3c", "alpha1", "c3", " C3", "C3 ", "F1", None])
def test_zone_coefficient_unknown_zone_is_a_key_error(zona):
    from Quirova.librerias.interfazVok_v23447.caes import coeficientesZona as cz
    with pytest.raises(KeyError) as exc:
        cz.coeficienteGgradosHora(zona)
    assert exc.value.args == (zona,)


def test_zone_coefficient_defaults_to_the_empty_zone_and_checks_arguments():
    from Quirova.librerias.interfazVok_v23447.caes import coeficientesZona as cz
    with pytest.raises(KeyError):
        cz.coeficienteGgradosHora()
    with pytest.raises(TypeError):
        cz.coeficienteGgradosHora("C3", "C4")
    with pytest.raises(TypeError):
        cz.coeficienteGgradosHora(zona="C3")
    with pytest.raises(TypeError):  # a list is not a valid key
        cz.coeficienteGgradosHora(["C3"])


def test_zone_coefficient_reads_the_table_the_host_sees():
    out = run_python("""
        from Quirova.librerias.interfazVok_v23447.caes import coeficientesZona as cz
        cz.diccCoeficienteZonaClimatica["X9"] = 99
        print(cz.coeficienteGgradosHora("X9"))
    """).stdout.strip()
    assert out == "99"


def test_zone_coefficient_outlives_its_module():
    # The host may keep the function after the module is dropped.
    out = run_python("""
        import gc, sys
        from Quirova.librerias.interfazVok_v23447.caes import coeficientesZona as cz
        f = cz.coeficienteGgradosHora
        del cz
        for name in [n for n in sys.modules if n.startswith("Quirova")]:
            del sys.modules[name]
        gc.collect()
        print(f("D3"))
    """).stdout.strip()
    assert out == "61"
