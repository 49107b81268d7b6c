# -*- coding: utf-8 -*-
"""Hostile input at scale on CPython 2.7: the harness of the CPython 3 tests
(tests/python/fuzz_harness.py, one harness for both interpreters) calls
every public function and class of every module built for 2.7 with
generated values, in one process, and reports crashes, hangs, leaks of
descriptors, damaged files and faulty errors.  A bounded budget
(QUIROVA_FUZZ27_CALLS, QUIROVA_FUZZ_SEED); a second test checks that long
runs of successful and failing calls keep the process's memory flat."""
from __future__ import print_function

import json
import os
import subprocess
import sys

from conftest import MODULO_WX, RAIZ, SIN_WX, STAGE, run_python

HARNESS = os.path.join(RAIZ, "tests", "python", "fuzz_harness.py")


def _harness(calls, seed, trail):
    env = dict(os.environ, QUIROVA_STAGE=STAGE, PYTHONWARNINGS="ignore")
    proc = subprocess.Popen([sys.executable, HARNESS, "--calls", str(calls), "--seed", str(seed),
                             "--trail", trail], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env)
    salida, errores = proc.communicate()
    lines = [ln for ln in salida.splitlines() if ln.startswith("{")]
    if proc.returncode not in (0, 1) or not lines:
        # Without faulthandler on 2.7 a hang ends the process by the
        # timer's signal (exit -14): the trail names the call.
        with open(trail) as f:
            last = f.read()
        raise AssertionError("harness died (exit %s): crash or hang in %s\n%s"
                             % (proc.returncode, last, errores[-4000:]))
    return json.loads(lines[-1])


def test_a_bounded_campaign_finds_no_fault(tmpdir):
    # Every sweep needs about 1 900 calls; CPython 3's run makes 20 000.
    calls = int(os.environ.get("QUIROVA_FUZZ27_CALLS", "6000"))
    seed = int(os.environ.get("QUIROVA_FUZZ_SEED", "20261215"))
    res = _harness(calls, seed, str(tmpdir.join("llamada")))
    assert res["faults"] == [], json.dumps(res["faults"], indent=1)
    assert res["calls"] == calls
    # every module loaded (the text control's left out, and said so, only
    # in a run without wxPython), every input kind was tried, every module
    # with something to call was called
    assert res["not_loaded"] == {}
    assert sorted(res["left_out"]) == ([MODULO_WX] if SIN_WX else [])
    assert res["kinds_tried"] == res["kinds"]
    assert all(n > 0 for n in res["modules"].values())
    assert (MODULO_WX in res["modules"]) == (not SIN_WX)
    # every attribute group of the writer's sample buildings in turn
    assert res["writer_sweep"] == res["writer_sweep_size"] > 0
    # every library function the calls read on 2.7, replaced in every
    # hostile way
    assert res["environment_sweep"] == res["environment_sweep_size"] > 0
    # Differs by nature: on 2.7 the element library reads an old data
    # file's byte strings as they are, with no codec, so it registers no
    # codec error handler (on 3 the harness calls the one it registers).
    assert "codecs" not in res["modules"]


MEMORIA = r"""
import __builtin__, logging, math, os
__builtin__._ = lambda s: s
logging.disable(logging.CRITICAL)
import ejemplos
from Quirova import emisorInforme as ei
from Quirova.librerias.interfazVok_v23447 import rentabilidad as r, transmisionPersianas as tp
from Quirova.librerias.interfazVok_v23447.ISO52016 import vidrioSimplificado as vs
from Quirova.librerias.interfazVok_v23447.EN13363 import pantallasSolares as ps

def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

class Malo(object):
    def __float__(self): raise RuntimeError("x")

def ronda(i):
    r.tir([1000.0, 200.0], 150.0, 0.02, [10.0, 0.0], [20, 15])
    r.formulaVan(1000.0, 150.0, 0.02, 10.0, 0.03, 20)
    vs.factorSolarCalculado(2.5, 0.6, 0.3, 1.5707963267948966, 0.7)
    tp.transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas(2.0, "blanco")
    ps.dispositivoProteccionSolarExterior(1.2, 0.6, 0.1, 0.3)
    for f, a in ((r.tir, (Malo(), [1.0])), (r.formulaVan, ("x",)),
                 (vs.factorSolarCalculado, (float("nan"), None)),
                 (tp.transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas, (Malo(),)),
                 (tp.transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas, (2.0, u"blanco\xf1")),
                 (ps.dispositivoProteccionSolarExterior, (0.0, 0.5))):
        try:
            f(*a)
        except Exception:
            pass
    if i % 25 == 0:
        m = ejemplos.cargaEdificio("vivienda_unifamiliar")
        ei.emisorInforme(os.path.join(CARPETA, "p.vok"), m.edificio, m.datosAdmin,
                         m.conjuntosMedidas, m.configuracionInforme, "CertificacionNuevo")
        del m.edificio.datosIniciales
        ei.emisorInforme(os.path.join(CARPETA, u"q\xf1.vok"), m.edificio, m.datosAdmin,
                         m.conjuntosMedidas, m.configuracionInforme, "CertificacionNuevo")

for i in range(3000):
    ronda(i)
antes = rss()
for i in range(3000, 23000):
    ronda(i)
print("%d %d" % (antes, rss()))
"""


def test_memory_stays_flat_over_long_runs(tmpdir):
    code = "CARPETA = %r\n" % str(tmpdir) + MEMORIA
    env = {"QUIROVA_DIRECTORIO_DOC": str(tmpdir), "QUIROVA_DIRECTORIO": str(tmpdir),
           "LANG": "C.UTF-8"}
    _, salida, _ = run_python(code, env=env)
    antes, despues = map(int, salida.split())
    # 20 000 rounds of about a dozen calls each (byte text and unicode),
    # 1 600 certificates: a leak of one object per call would add
    # megabytes.
    assert despues - antes < 4 * 1024 * 1024, (antes, despues)
