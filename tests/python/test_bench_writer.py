# -*- coding: utf-8 -*-
"""The plain-Python writer of the writer's benchmarks (bench/bench_emisorInforme.py,
which bench_emisor_resultados.py times against too) writes what the module
writes: the same document calls (methods in order, keywords in order, the
values and their types, through the measures' nested dictionaries), the
same messages and the same saved certificate, byte for byte.  Only
``make bench`` runs that writer, so without this check it could drift from
the module unseen and the benchmark would time other work.

On the sample buildings as loaded, and with their certificate and visit
dates given as numbers and as byte text (the writer joins the two dates
differently)."""
import builtins
import importlib.util
import os
import sys

import pytest

from ejemplos import EJEMPLOS, cargaEdificio
from modulos import ROOT
from moduloXML.archivoXML import ArchivoXML
from Quirova import emisorInforme as ei

sys.path.insert(0, os.path.join(ROOT, "tests", "certificados"))
from escritura_muestras import escribe_ambos  # noqa: E402

FECHA = "18/12/2026"  # the host's today


@pytest.fixture(scope="module")
def base():
    """bench/bench_emisorInforme.py as a module; its imports leave the
    path as it was."""
    ruta = os.path.join(ROOT, "bench", "bench_emisorInforme.py")
    camino = list(sys.path)
    sys.path.insert(0, os.path.dirname(ruta))
    try:
        spec = importlib.util.spec_from_file_location("bench_emisorInforme", ruta)
        modulo = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(modulo)
    finally:
        sys.path[:] = camino
    return modulo


# (certificate date, visit date) put in the report settings; None keeps the
# sample's own.
FECHAS = {
    "as loaded": (None, None),
    "numbers": ([5, 3, 2026], [17, 2, 2026]),
    "byte text": ([b"05", b"03", b"2026"], [b"17", b"02", b"2026"]),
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
