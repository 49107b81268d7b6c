"""`make install PREFIX=<dir>` lays out an importable Quirova tree."""
import os
import shutil
import subprocess

import pytest

from conftest import HOST, STAGE, run_python

BUILD = os.path.dirname(STAGE)
CMAKE = "/usr/bin/cmake"


@pytest.mark.skipif(not os.path.exists(os.path.join(BUILD, "cmake_install.cmake")),
                    reason="no CMake build tree")
def test_installed_tree_imports_with_only_the_host_beside_it(tmp_path):
    subprocess.run([CMAKE, "--install", BUILD, "--prefix", str(tmp_path / "inst")],
                   check=True, capture_output=True)
    inst = tmp_path / "inst"
    built = sorted(os.path.relpath(os.path.join(d, f), STAGE)
                   for d, _, fs in os.walk(STAGE) for f in fs if f.endswith(".so"))
    installed = sorted(os.path.relpath(os.path.join(d, f), inst)
                       for d, _, fs in os.walk(inst) for f in fs if f.endswith(".so"))
    assert installed == built
    out = run_python("""
        import Quirova.rutasFijas, Quirova.estadoComun
        from Quirova.librerias.interfazVok_v23447 import listasCombustible
        from Quirova.librerias.interfazVok_v23447.caes import coeficientesZona
        print(coeficientesZona.coeficienteGgradosHora("D3"), Quirova.rutasFijas.__file__)
    """, env={"PYTHONPATH": os.pathsep.join([str(inst), HOST]),
              "QUIROVA_DIRECTORIO": str(tmp_path)}).stdout.split()
    assert out[0] == "61"
    assert out[1].startswith(str(inst))
