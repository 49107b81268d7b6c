# -*- coding: utf-8 -*-
"""The plain-Python writer of the writer's benchmarks (bench/bench_emisorInforme.py)
writes on CPython 2.7 what the module writes: the same document calls with
the same kind of text in every value (byte text or Unicode), the same
messages and the same saved certificate, on the sample buildings as loaded
and with their certificate and visit dates given as numbers and as byte
text.  (tests/python/test_bench_writer.py is the same check on CPython 3,
where the two kinds of text are one.)"""
import imp
import os
import sys

import pytest

import __builtin__ as builtins

from conftest import RAIZ
from ejemplos import EJEMPLOS, cargaEdificio
from moduloXML.archivoXML import ArchivoXML
from Quirova import emisorInforme as ei

sys.path.insert(0, os.path.join(RAIZ, "tests", "certificados"))
from escritura_muestras import escribe_ambos  # noqa: E402

FECHA = "18/12/2026"  # the host's today


@pytest.fixture(scope="module")
def base():
    """bench/bench_emisorInforme.py as a module; its imports leave the
    path as it was."""
    ruta = os.path.join(RAIZ, "bench", "bench_emisorInforme.py")
    camino = list(sys.path)
    sys.path.insert(0, os.path.dirname(ruta))
    try:
        return imp.load_source("bench_emisorInforme", ruta)
    finally:
        sys.path[:] = camino


# (certificate date, visit date) put in the report settings; None keeps the
# sample's own.
FECHAS = {
    "as loaded": (None, None),
    "numbers": ([5, 3, 2026], [17, 2, 2026]),
    "byte text": (["05", "03", "2026"], ["17", "02", "2026"]),
    "Unicode": ([u"05", u"03", u"2026"], [u"17", u"02", u"2026"]),
    "no certificate date (the host's today)": (["", "", ""], None),
}


@pytest.mark.parametrize("fechas", sorted(FECHAS))
@pytest.mark.parametrize("nombre", EJEMPLOS)
def test_the_baseline_writes_what_the_module_writes(base, nombre, fechas, tmp_path, monkeypatch):
    monkeypatch.setenv("QUIROVA_FECHA_ACTUAL", FECHA)
    monkeypatch.setattr(builtins, "_", lambda texto: texto, raising=False)
    monkeypatch.setattr(base, "ArchivoXML", ArchivoXML)
    escrito = escribe_ambos((("module", ei), ("baseline", base)), cargaEdificio, nombre,
                            FECHAS[fechas], str(tmp_path))
    llamadas, mensajes, guardado = escrito["module"]
    assert mensajes == [] and len(llamadas) > 60   # the whole certificate, no failed step
    otras, otros_mensajes, otro_guardado = escrito["baseline"]
    assert otros_mensajes == mensajes
    for i, (a, b) in enumerate(zip(llamadas, otras)):
        assert a == b, "call %d differs" % i
    assert len(otras) == len(llamadas)
    assert otro_guardado == guardado
