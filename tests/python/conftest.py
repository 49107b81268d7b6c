"""Test setup: the built modules (``QUIROVA_STAGE``) and the stand-in host
(``host/``) are importable, as they are inside the real host, and so are the
stand-in services the network tests talk to (``servicios/``)."""
import os
import subprocess
import sys
import textwrap

import pytest

from modulos import ROOT, STAGE

HOST = os.path.join(ROOT, "host")
SERVICIOS = os.path.join(ROOT, "servicios")
SHARED = os.environ.get("QUIROVA_SHARED", os.path.join(os.path.dirname(ROOT), "shared"))

for p in (SERVICIOS, HOST, STAGE):
    if p not in sys.path:
        sys.path.insert(0, p)

from ejemplos import EJEMPLOS, cargaEdificio  # noqa: E402  (the stand-in host's samples)


def run_python(code, env=None, check=True):
    """Runs ``code`` in a fresh interpreter with the modules and the host on
    its path (extension modules initialise once per process, so import-time
    behaviour is tested this way).  Returns the finished process."""
    full_env = dict(os.environ)
    full_env["PYTHONPATH"] = os.pathsep.join([STAGE, HOST])
    if env:
        full_env.update(env)
    proc = subprocess.run([sys.executable, "-c", textwrap.dedent(code)],
                          capture_output=True, text=True, env=full_env)
    if check and proc.returncode != 0:
        raise AssertionError("subprocess failed:\n" + proc.stdout + proc.stderr)
    return proc


@pytest.fixture
def python_subprocess():
    return run_python


@pytest.fixture
def shared_dir():
    return SHARED


@pytest.fixture
def esquema(shared_dir):
    """The official certificate schema (lxml), or a skip without it."""
    from esquema_certificado import esquema as esquema_oficial
    return esquema_oficial(shared_dir)


@pytest.fixture(params=EJEMPLOS)
def muestra(request):
    """Each sample building of the stand-in host, loaded afresh."""
    return cargaEdificio(request.param)
