# -*- coding: utf-8 -*-
"""Setup of the tests on the host's CPython 2.7 (pytest 4.6): the modules
installed by ``make install PYTHON=/usr/bin/python2.7`` (``QUIROVA_STAGE``)
and the stand-in host (``host/``) are importable, as inside the real host,
and so are the stand-in services of the network tests (``servicios/``).
These tests run only there (``make test-py27``)."""
import os
import subprocess
import sys
import textwrap

import pytest

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HOST = os.path.join(RAIZ, "host")
SERVICIOS = os.path.join(RAIZ, "servicios")
STAGE = os.path.abspath(os.environ.get("QUIROVA_STAGE", os.path.join(RAIZ, "build-python2.7", "stage")))
SHARED = os.environ.get("QUIROVA_SHARED", os.path.join(os.path.dirname(RAIZ), "shared"))

if sys.version_info[0] != 2:
    raise RuntimeError("tests/py27 are the tests on CPython 2.7; tests/python are CPython 3's")

for p in (SERVICIOS, HOST, STAGE):
    if p not in sys.path:
        sys.path.insert(0, p)

# A run without wxPython for 2.7 (PY27_WX=no and no wheel kept: its build
# does not fit a CI run) leaves the text control's tests out, and says so.
SIN_WX = os.environ.get("QUIROVA_PY27_WX") == "no"
MODULO_WX = "Quirova.miWx.campoValidado"
collect_ignore_glob = ["test_campoValidado*.py"] if SIN_WX else []


def pytest_report_header(config):
    if SIN_WX:
        return "wxPython for 2.7 not built in this run: the text control's tests are left out"


def run_python(code, env=None, check=True):
    """Runs ``code`` in a fresh CPython 2.7 with the modules and the host on
    its path (extension modules initialise once per process).  Returns
    (return code, stdout, stderr)."""
    entorno = dict(os.environ)
    entorno["PYTHONPATH"] = os.pathsep.join([STAGE, HOST])
    if env:
        entorno.update(env)
    proc = subprocess.Popen([sys.executable, "-c", textwrap.dedent(code)], env=entorno,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    salida, errores = proc.communicate()
    if check and proc.returncode != 0:
        raise AssertionError("subprocess failed:\n" + salida + errores)
    return proc.returncode, salida, errores


@pytest.fixture
def python_subprocess():
    return run_python
