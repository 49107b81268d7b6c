# -*- coding: utf-8 -*-
"""Every module of the add-on imports into CPython 2.7 beside the stand-in
host, from the tree ``make install PYTHON=/usr/bin/python2.7`` lays out."""
import os
import pickle

from conftest import MODULO_WX, RAIZ, SIN_WX, STAGE, run_python


def _modulos(raiz_arbol, extension):
    return sorted(
        os.path.relpath(os.path.join(raiz, f[:-len(extension)]), raiz_arbol).replace(os.sep, ".")
        for raiz, _, ficheros in os.walk(os.path.join(raiz_arbol, "Quirova"))
        for f in ficheros if f.endswith(extension))


MODULOS = _modulos(STAGE, ".so")
# One C++ source per module, at its import path.
FUENTES = _modulos(RAIZ, ".cpp")


def test_the_tree_holds_every_module_and_a_package_file_in_every_folder():
    assert MODULOS == FUENTES
    for raiz, carpetas, _ in os.walk(os.path.join(STAGE, "Quirova")):
        assert os.path.isfile(os.path.join(raiz, "__init__.py")), raiz


def test_every_module_imports_with_the_stand_in_host(tmp_path):
    # The climate and calendar tables read their data files at import.
    with open(str(tmp_path / "clima.dump"), "wb") as f:
        pickle.dump({"D3": {"latitud": 40.4}}, f, 0)
        pickle.dump({"D3": [5.1] * 12}, f, 0)
    with open(str(tmp_path / "calendarios.dump"), "wb") as f:
        for v in ([{"nombre": "Residencial"}], {"verano": (6, 9)}, {"noche": [0, 1]}):
            pickle.dump(v, f, 0)
    # The text control's module imports wx.
    importables = [m for m in MODULOS if not (SIN_WX and m == MODULO_WX)]
    codigo = """
        import importlib, sys
        import traduccion
        traduccion.instalaTraduccion()
        for nombre in %r:
            m = importlib.import_module(nombre)
            assert m.__name__ == nombre and m.__file__.endswith(".so"), (nombre, m.__file__)
            print(nombre)
    """ % (importables,)
    _, salida, _ = run_python(codigo, env={"QUIROVA_RUTA_ACTUAL": str(tmp_path)})
    assert salida.split() == importables
