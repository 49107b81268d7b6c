"""Hostile input at scale: the harness in fuzz_harness.py calls every public
function and class of every built module with generated values, in one
process, and reports crashes, hangs and faulty errors.  The test runs a
bounded budget (QUIROVA_FUZZ_CALLS, QUIROVA_FUZZ_SEED); docs/guias/fiabilidad.md says how
to run a long campaign.  A second test checks that long runs of successful
and failing calls keep the process's memory flat."""
import json
import os
import subprocess
import sys

import pytest

from conftest import HOST, STAGE, run_python

HARNESS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fuzz_harness.py")


def _harness(calls, seed, trail, *extra):
    env = dict(os.environ, QUIROVA_STAGE=STAGE, PYTHONWARNINGS="ignore")
    proc = subprocess.run([sys.executable, HARNESS, "--calls", str(calls), "--seed", str(seed),
                           "--trail", trail] + list(extra), capture_output=True, text=True, env=env)
    lines = [ln for ln in proc.stdout.splitlines() if ln.startswith("{")]
    if proc.returncode not in (0, 1) or not lines:
        with open(trail) as f:
            last = f.read()
        raise AssertionError("harness died (exit %s): crash or hang in %s\n%s"
                             % (proc.returncode, last, proc.stderr[-4000:]))
    return json.loads(lines[-1])


def test_a_bounded_campaign_finds_no_fault(tmp_path):
    calls = int(os.environ.get("QUIROVA_FUZZ_CALLS", "20000"))
    seed = int(os.environ.get("QUIROVA_FUZZ_SEED", "20261215"))
    res = _harness(calls, seed, str(tmp_path / "llamada"))
    assert res["faults"] == [], json.dumps(res["faults"], indent=1)
    assert res["calls"] == calls
    # every module loaded, every input kind was tried, every module with
    # something to call was called
    assert res["not_loaded"] == {}
    assert res["kinds_tried"] == res["kinds"]
    assert all(n > 0 for n in res["modules"].values())
    # every attribute group of the writer's sample buildings in turn
    assert res["writer_sweep"] == res["writer_sweep_size"] > 0
    # every library function the calls read, replaced in every hostile way
    assert res["environment_sweep"] == res["environment_sweep_size"] > 0
    # the codec error handler the element library registers was called too
    assert res["modules"].get("codecs", 0) > 0


MEMORIA = r"""
import builtins, logging, math, os, random
builtins._ = lambda s: s
logging.disable(logging.CRITICAL)
import ejemplos
from Quirova import emisorInforme as ei
from Quirova.librerias.interfazVok_v23447 import rentabilidad as r, transmisionPersianas as tp
from Quirova.librerias.interfazVok_v23447.ISO52016 import vidrioSimplificado as vs
from Quirova.librerias.interfazVok_v23447.EN13363 import pantallasSolares as ps

def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

class Malo:
    def __float__(self): raise RuntimeError("x")

def ronda(i):
    r.tir([1000.0, 200.0], 150.0, 0.02, [10.0, 0.0], [20, 15])
    r.formulaVan(1000.0, 150.0, 0.02, 10.0, 0.03, 20)
    vs.factorSolarCalculado(2.5, 0.6, 0.3, 1.5707963267948966, 0.7)
    tp.transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas(2.0, "blanco")
    ps.dispositivoProteccionSolarExterior(1.2, 0.6, 0.1, 0.3)
    for f, a in ((r.tir, (Malo(), [1.0])), (r.formulaVan, ("x",)),
                 (vs.factorSolarCalculado, (math.nan, None)),
                 (tp.transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas, (Malo(),)),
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
        ei.emisorInforme(os.path.join(CARPETA, "q.vok"), m.edificio, m.datosAdmin,
                         m.conjuntosMedidas, m.configuracionInforme, "CertificacionNuevo")

for i in range(3000):
    ronda(i)
antes = rss()
for i in range(3000, 23000):
    ronda(i)
print(antes, rss())
"""


def test_memory_stays_flat_over_long_runs(tmp_path):
    code = "CARPETA = %r\n" % str(tmp_path) + MEMORIA
    env = {"QUIROVA_DIRECTORIO_DOC": str(tmp_path), "QUIROVA_DIRECTORIO": str(tmp_path),
           # Under AddressSanitizer freed memory is held back (quarantine)
           # and would look like growth; without it the figure is the
           # program's own.
           "ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                  "quarantine_size_mb=0"]))}
    antes, despues = map(int, run_python(code, env=env).stdout.split())
    # 20 000 rounds of about a dozen calls each, 1 600 certificates: a leak
    # of one object per call would add megabytes.
    assert despues - antes < 4 * 1024 * 1024, (antes, despues)
