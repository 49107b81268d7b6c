# -*- coding: utf-8 -*-
"""Time per call of the writer's results, rating and improvement-measure
sections (getDemanda, getConsumo, getEmisionesCO2, getNotasCalificacion,
getMedidasMejora) on the sample office building, with the host's factor
functions and a document whose methods do nothing, next to the same
sections of the plain-Python writer of bench_emisorInforme.py (the
baseline).  The module should take at most as long (ratio <= 1.00)."""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bench_emisorInforme as base  # noqa: E402  (puts the build and host/ on the path)
from ejemplos import cargaEdificio  # noqa: E402
from Quirova import emisorInforme as ei  # noqa: E402


def main():
    muestra = cargaEdificio("edificio_terciario")
    o, conjuntos = muestra.edificio, muestra.conjuntosMedidas
    casos = [
        ("getDemanda", lambda w, x: w.getDemanda(x, o)),
        ("getConsumo", lambda w, x: w.getConsumo(x, o)),
        ("getEmisionesCO2", lambda w, x: w.getEmisionesCO2(x, o)),
        ("getNotasCalificacion", lambda w, x: w.getNotasCalificacion(x, o)),
        ("getMedidasMejora (3 sets)", lambda w, x: w.getMedidasMejora(x, conjuntos, o)),
    ]
    base._dice("emisorInforme results sections, CPU time per call (office building sample)")
    base._dice("  %-28s %14s %11s %7s" % ("", "baseline (Python)", "module", "ratio"))
    for nombre, llamada in casos:
        a, b = base.Anota(), base.Anota()
        llamada(ei, a)
        llamada(base, b)
        if a.llamadas != b.llamadas:
            sys.exit("bench_emisor_resultados: %s makes other calls than the baseline" % nombre)
        t_py, t_mod = base._best_pair(lambda: llamada(base, base.Nada()),
                                      lambda: llamada(ei, base.Nada()))
        base._fila(nombre, "office building sample", t_py, t_mod, "  %-28s %11.1f us %8.1f us %7.2f"
                   % (nombre, t_py * 1e6, t_mod * 1e6, t_mod / t_py))


if __name__ == "__main__":
    main()
