# -*- coding: utf-8 -*-
"""Reference-data modules as the host imports and reads them on CPython 2.7:
folders, global slots, fuel names, the zone coefficient, and the model
instances the blinds table registers with the host's model layer."""
import json
import os

import pytest

from conftest import STAGE, run_python

RUTAS = """
from __future__ import print_function
import __builtin__, json
%s
import Quirova.rutasFijas as r
print(json.dumps([repr(r.modoDesarrollador), r.nombreCarpetaPlugins, r.Directorio,
                  r.DirectorioImagenes, type(r.nombreCarpetaPlugins).__name__,
                  type(r.DirectorioImagenes).__name__]))
"""


@pytest.mark.parametrize("setup, modo, carpeta", [
    ("", "False", "Plugins"),
    ("__builtin__.modoDesarrollador = True", "True", "Plugins_Quirovas"),
    ("__builtin__.modoDesarrollador = 0", "0", "Plugins"),
    ("__builtin__.modoDesarrollador = 0L", "0L", "Plugins"),      # 2.7's long
    ("__builtin__.modoDesarrollador = 0.0", "0.0", "Plugins"),
    ("__builtin__.modoDesarrollador = 1", "1", "Plugins_Quirovas"),
    ("__builtin__.modoDesarrollador = 'no'", "'no'", "Plugins_Quirovas"),
    ("__builtin__.modoDesarrollador = u''", "u''", "Plugins_Quirovas"),
    ("__builtin__.modoDesarrollador = None", "None", "Plugins_Quirovas"),
])
def test_rutas_fijas_developer_flag(tmp_path, setup, modo, carpeta):
    base = str(tmp_path / "base")
    _, salida, _ = run_python(RUTAS % setup, env={"QUIROVA_DIRECTORIO": base})
    # The folder names are plain text: byte text on 2.7, so the joined
    # folder keeps the kind of the host's (byte-text) Directorio.
    assert json.loads(salida) == [modo, carpeta, base,
                                  os.path.join(base, carpeta, "Quirova", "imagenes"), "str", "str"]


def test_rutas_fijas_keeps_the_kind_of_the_hosts_folder(tmp_path):
    # A host whose finder answers unicode (non-ASCII) gets unicode back.
    (tmp_path / "directorios.py").write_text(
        u"class BuscaDirectorios(object):\n"
        u"    def __init__(self):\n"
        u"        self.Directorio = u'/datos/Jos\\xe9'\n")
    _, salida, _ = run_python("""
        from __future__ import print_function
        import Quirova.rutasFijas as r
        print(repr(r.Directorio), repr(r.DirectorioImagenes))
    """, env={"PYTHONPATH": os.pathsep.join([STAGE, str(tmp_path)])})
    assert salida.split() == ["u'/datos/Jos\\xe9'", "u'/datos/Jos\\xe9/Plugins/Quirova/imagenes'"]


def test_rutas_fijas_flag_set_after_import_has_no_effect(tmp_path):
    _, salida, _ = run_python("""
        from __future__ import print_function
        import __builtin__
        import Quirova.rutasFijas as r
        __builtin__.modoDesarrollador = True
        import Quirova.rutasFijas as r2
        print(r2.nombreCarpetaPlugins, r2.modoDesarrollador)
    """, env={"QUIROVA_DIRECTORIO": str(tmp_path)})
    assert salida.split() == ["Plugins", "False"]


@pytest.mark.parametrize("finder, error", [
    # CPython 2 has no ModuleNotFoundError, and says the name without quotes.
    ("", "ImportError: No module named directorios"),
    ("class BuscaDirectorios(object):\n    def __init__(self):\n        raise OSError('sin carpeta')\n",
     "OSError: sin carpeta"),
    ("class BuscaDirectorios(object):\n    pass\n", "AttributeError"),
    ("class BuscaDirectorios:\n    pass\n", "AttributeError"),        # a classic class
])
def test_rutas_fijas_import_fails_with_the_finders_error(tmp_path, finder, error):
    if finder:
        (tmp_path / "directorios.py").write_text(finder.decode("ascii"))
    codigo, _, errores = run_python("""
        try:
            import Quirova.rutasFijas
        finally:
            import sys
            assert "Quirova.rutasFijas" not in sys.modules, "left behind half made"
    """, check=False, env={"PYTHONPATH": os.pathsep.join([STAGE, str(tmp_path)])})
    assert codigo != 0
    assert error in errores and "left behind" not in errores


def test_estado_comun_slots_start_empty_and_belong_to_the_host():
    _, salida, _ = run_python("""
        from __future__ import print_function
        import Quirova.estadoComun as e
        print(e.proyecto, e.esVersionActualComplemento)
        e.proyecto = {"nombre": "casa"}
        e.esVersionActualComplemento = True
        import Quirova.estadoComun as e2
        print(e2.proyecto["nombre"], e2.esVersionActualComplemento)
    """)
    assert salida.splitlines() == ["None None", "casa True"]


def test_fuel_names_are_unicode():
    from Quirova.librerias.interfazVok_v23447 import listasCombustible as lc
    esperado = {
        u"Gas Natural": u"Gas Natural",
        u"Gas\xf3leo-C": u"Gas\xf3leo-C",
        u"Electricidad": u"Electricidad",
        u"GLP": u"GLP",
        u"Carb\xf3n": u"Carb\xf3n",
        u"Biocarburante": u"Biocarburante",
        u"Biomasa/Renovable": u"Biomasa no densificada",
        u"BiomasaDens": u"Biomasa densificada (pelets)",
    }
    assert lc.diccCombustibles == esperado and type(lc.diccCombustibles) is dict
    assert all(type(k) is unicode and type(v) is unicode for k, v in lc.diccCombustibles.items())
    assert u"Biomasa no densificada" not in lc.diccCombustibles
    # The host looks names up with its byte-text literals too (equal when
    # ASCII); a UTF-8 byte text of a non-ASCII name is another text on 2.7.
    assert lc.diccCombustibles["GLP"] == u"GLP"
    assert "Gas\xc3\xb3leo-C" not in lc.diccCombustibles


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
    # As a table written in the host's code: plain-text keys, int (not
    # long) values.
    assert all(type(k) is str and type(v) is int for k, v in cz.diccCoeficienteZonaClimatica.items())
    for zona, valor in ZONAS.items():
        for clave in (zona, zona.decode("ascii")):            # byte text and unicode
            got = cz.coeficienteGgradosHora(clave)
            assert got == valor and type(got) is int
    assert cz.coeficienteGgradosHora(zonaClimaticaHE1=u"E2") == 74


@pytest.mark.parametrize("zona", ["", u"", "A3c", u"alpha1", "c3", " C3", "C3 ", "F1", None,
                                  u"C\xe1", "C\xc3\xa1", 46])
def test_zone_coefficient_unknown_zone_is_a_key_error(zona):
    from Quirova.librerias.interfazVok_v23447.caes import coeficientesZona as cz
    with pytest.raises(KeyError) as exc:
        cz.coeficienteGgradosHora(zona)
    assert exc.value.args == (zona,) and type(exc.value.args[0]) is type(zona)


def test_zone_coefficient_defaults_to_the_empty_zone_and_checks_arguments():
    from Quirova.librerias.interfazVok_v23447.caes import coeficientesZona as cz
    with pytest.raises(KeyError) as exc:
        cz.coeficienteGgradosHora()
    assert exc.value.args == (u"",)
    with pytest.raises(TypeError):
        cz.coeficienteGgradosHora("C3", "C4")
    with pytest.raises(TypeError):
        cz.coeficienteGgradosHora(zona="C3")
    with pytest.raises(TypeError):  # a list is not a valid key
        cz.coeficienteGgradosHora(["C3"])


def test_zone_coefficient_reads_the_table_the_host_sees():
    _, salida, _ = run_python("""
        from __future__ import print_function
        from Quirova.librerias.interfazVok_v23447.caes import coeficientesZona as cz
        cz.diccCoeficienteZonaClimatica["X9"] = 99
        print(cz.coeficienteGgradosHora("X9"))
    """)
    assert salida.split() == ["99"]


def test_zone_coefficient_after_its_module_is_dropped_behaves_as_a_python_function(tmp_path):
    # CPython 2 empties a module's namespace (every value None) when the
    # module is freed, and a function that outlives it sees that: a Python
    # function fails with TypeError there, and so does this one (on
    # CPython 3 both keep working).
    (tmp_path / "zona_py.py").write_text(
        u"diccCoeficienteZonaClimatica = {'D3': 61}\n"
        u"def coeficienteGgradosHora(zonaClimaticaHE1=u''):\n"
        u"    return diccCoeficienteZonaClimatica[zonaClimaticaHE1]\n")
    _, salida, _ = run_python("""
        from __future__ import print_function
        import gc, sys
        import zona_py
        from Quirova.librerias.interfazVok_v23447.caes import coeficientesZona as cz
        funciones = [cz.coeficienteGgradosHora, zona_py.coeficienteGgradosHora]
        print(*[f("D3") for f in funciones])
        del cz, zona_py
        for name in [n for n in sys.modules if n.startswith("Quirova") or n == "zona_py"]:
            del sys.modules[name]
        gc.collect()
        for f in funciones:
            try:
                print(f("D3"))
            except Exception as e:
                print(type(e).__name__, e)
    """, env={"PYTHONPATH": os.pathsep.join([STAGE, str(tmp_path)])})
    lineas = salida.splitlines()
    assert lineas[0] == "61 61"
    assert lineas[1] == lineas[2] == "TypeError 'NoneType' object has no attribute '__getitem__'"


# --- the blinds table's instances on the stand-in model layer ---------------

def test_blinds_table_registers_its_instances_with_the_model_layer():
    _, salida, _ = run_python("""
        from __future__ import print_function
        import json
        from Quirova.librerias.miDjangoModel_v122 import models
        from Quirova.librerias.interfazVok_v23447 import fraccionCierre as fc
        FC = fc.FraccionCierre
        todas = FC.objects.all()
        print(json.dumps({
            "modelo": [issubclass(FC, models.Model), type(FC) is type(models.Model),
                       type(FC).__name__, FC.__module__, FC.__name__, type(FC.__name__).__name__],
            "manager": [type(FC.__dict__["objects"]).__name__, FC.__dict__["objects"].model is FC],
            "campos": sorted(FC._campos),
            "nombres": sorted(c.nombre for c in FC._campos.values()),
            "miembros": sorted(type(n).__name__ for n in FC.__dict__),
            "iguales": [fc.listadoInstanciasPersianasBajadas == todas,
                        fc.listadoInstanciasPersianasBajadas is not todas,
                        FC._tabla == todas, all(type(i) is FC for i in todas)],
            "cuenta": [FC.objects.count(), len(todas)],
            "consulta": type(FC.objects.filter(zonaClimatica="D3")[0]).__name__,
        }))
    """)
    r = json.loads(salida)
    assert r["modelo"] == [True, True, "ModelBase", "Quirova.librerias.interfazVok_v23447.fraccionCierre",
                           "FraccionCierre", "str"]
    # The declared manager knows its class on 2.7 too (the model layer
    # tells declared attributes their names itself there).
    assert r["manager"] == ["Manager", True]
    campos = sorted(["umbralActivacionProteccionSolar", "orientacion", "zonaClimatica", "enero",
                     "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto",
                     "septiembre", "octubre", "noviembre", "diciembre"])
    assert r["campos"] == campos and r["nombres"] == campos
    # Member names are byte text, as a class statement makes them on 2.7.
    assert set(r["miembros"]) == {"str"}
    assert r["iguales"] == [True, True, True, True]
    assert r["cuenta"][0] == r["cuenta"][1] > 0
    assert r["consulta"] == "FraccionCierre"


def test_model_layer_on_2_7_names_fields_and_binds_managers():
    # The stand-in model layer itself, with a class statement of 2.7.
    from Quirova.librerias.miDjangoModel_v122 import models

    class Muro(models.Model):
        objects = models.Manager()
        nombre = models.CharField(verbose_name="Nombre")
        espesor = models.FloatField(verbose_name="Espesor", min=0.0)

    class MuroHijo(Muro):
        pass

    a = Muro(nombre="Ladrillo", espesor=0.2)
    b = MuroHijo(nombre="Bloque")
    assert Muro.__dict__["objects"].model is Muro
    assert [c.nombre for c in (Muro._campos["nombre"], Muro._campos["espesor"])] == \
        ["nombre", "espesor"]
    assert Muro.objects.all() == [a] and MuroHijo.objects.all() == [b]
    assert Muro.objects.get(nombre="Ladrillo") is a and b.espesor is None
    with pytest.raises(Muro.DoesNotExist):
        Muro.objects.get(nombre="Piedra")
    with pytest.raises(TypeError):
        Muro(color="rojo")
    with pytest.raises(AttributeError):
        a.objects
