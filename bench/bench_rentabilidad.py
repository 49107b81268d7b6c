"""rentabilidad (net present value, bracketing search, internal rate of
return) against a plain-Python version of the same work, as the host used to
run it.  Every case checks first that both give the same result."""
from __future__ import division

import numpy

import benchlib
from Quirova.librerias.interfazVok_v23447 import rentabilidad


# ---------------------------------------------------------------------------
# BASELINE: the plain-Python version of the same work (not the add-on), as
# the documented algorithm reads: the rates are those of numpy.arange,
# iterated as they come.  The finer stages also try the previous bracket's
# upper rate, as the add-on does.  With lean=True the rates are first turned
# into Python floats (.tolist()), a leaner plain Python than the host ran,
# shown beside it for scale.

def baseline_formulaVan(inversionInicial=0.0, ahorroEconomicoAnual=0.0,
                        tasaIncrementoPrecioEnergia=0.0, costesMantenimientoAnual=0.0,
                        tasaRetornoInversion=0.0, vidaUtil=0.0):
    ahorrosFuturos = 0
    for i in range(1, int(vidaUtil + 1)):
        ahorrosFuturos += (ahorroEconomicoAnual * (1 + tasaIncrementoPrecioEnergia) ** i
                           / (1 + tasaRetornoInversion) ** i)
    return -inversionInicial + ahorrosFuturos - costesMantenimientoAnual * vidaUtil


def baseline_funcionTirAproximacion(inversionInicial=0.0, ahorroEconomicoAnual=0.0,
                                    tasaIncrementoPrecioEnergia=0.0,
                                    costesMantenimientoAnual=0.0, vidaUtil=0.0,
                                    tasaInicial=0.0, tasaFinal=1.0, step=0.1, cierre=None,
                                    lean=False):
    tasaInferior = tasaInicial
    tasas = numpy.arange(tasaInicial, tasaFinal, step)
    if lean:
        tasas = tasas.tolist()
    if cierre is not None:
        tasas = list(tasas) + [cierre]
    for tasa in tasas:
        van = baseline_formulaVan(inversionInicial=inversionInicial,
                                  ahorroEconomicoAnual=ahorroEconomicoAnual,
                                  tasaIncrementoPrecioEnergia=tasaIncrementoPrecioEnergia,
                                  costesMantenimientoAnual=costesMantenimientoAnual,
                                  tasaRetornoInversion=tasa, vidaUtil=vidaUtil)
        if van > 0.0:
            tasaInferior = tasa
        if van < 0.0:
            return tasaInferior, tasa
    return None, None


def baseline_tir(arrayInversionInicial=[], ahorroEconomicoAnual=0.0,
                 tasaIncrementoPrecioEnergia=0.0, arrayCostesMantenimientoAnual=[],
                 arrayVidaUtil=[], lean=False):
    vidaMaxima = max(arrayVidaUtil)
    inversion = 0
    for inv, vida in zip(arrayInversionInicial, arrayVidaUtil):
        inversion += inv * vidaMaxima / float(vida)
    costes = sum(arrayCostesMantenimientoAnual)
    comun = dict(inversionInicial=inversion, ahorroEconomicoAnual=ahorroEconomicoAnual,
                 tasaIncrementoPrecioEnergia=tasaIncrementoPrecioEnergia,
                 costesMantenimientoAnual=costes, vidaUtil=vidaMaxima, lean=lean)
    a, b = baseline_funcionTirAproximacion(tasaInicial=0.0, tasaFinal=200.0, step=0.1, **comun)
    if a is None or b is None:
        return None
    for step in (0.01, 0.001):
        a, b = baseline_funcionTirAproximacion(tasaInicial=a, tasaFinal=b, step=step,
                                               cierre=b if a < b else None, **comun)
        if a is None or b is None:
            return None
    vA = baseline_formulaVan(inversion, ahorroEconomicoAnual, tasaIncrementoPrecioEnergia,
                             costes, a, vidaMaxima)
    vB = baseline_formulaVan(inversion, ahorroEconomicoAnual, tasaIncrementoPrecioEnergia,
                             costes, b, vidaMaxima)
    return float(a - (a - b) * vA / (vA - vB))

# END OF BASELINE
# ---------------------------------------------------------------------------


VAN = [
    ("10 years", (1000, 200, 0.0, 0, 0.15, 10), 1),
    ("30 years, escalation 2 %", (12000, 900, 0.02, 0, 0.05, 30), 1),
]

APROXIMACION = [
    ("first stage of a 10-year measure", (1000, 200, 0.0, 0, 10, 0.0, 200.0, 0.1), 1),
]

TIR = [
    # The two cases of the performance targets.
    ("typical: one measure, 10 years", ([1000], 200, 0.0, [0], [10]), 100),
    ("worst: 2000 rates of 30 years (None)", ([0], 100, 0.0, [0], [30]), 100),
    # The same against the leaner plain Python, for scale.
    ("typical, against lean plain Python", ([1000], 200, 0.0, [0], [10]), "lean"),
    ("worst, against lean plain Python", ([0], 100, 0.0, [0], [30]), "lean"),
    # Others, never dearer than plain Python.
    ("three measures, 40 years, escalation 2 %",
     ([15000, 4000, 1200], 2600, 0.02, [50, 100, 0], [40, 15, 10]), 1),
    ("never pays back (None)", ([5000], 100, 0.0, [0], [10]), 1),
    ("2000 rates of 100 years (None)", ([0], 100, 0.0, [0], [100]), 1),
]


def rows():
    for case, args, target in VAN:
        assert rentabilidad.formulaVan(*args) == baseline_formulaVan(*args), case
        t, b = benchlib.compare(lambda: rentabilidad.formulaVan(*args),
                                lambda: baseline_formulaVan(*args))
        benchlib.row("rentabilidad.formulaVan", case, t, b, target)
    for case, args, target in APROXIMACION:
        assert rentabilidad.funcionTirAproximacion(*args) == \
            baseline_funcionTirAproximacion(*args), case
        t, b = benchlib.compare(lambda: rentabilidad.funcionTirAproximacion(*args),
                                lambda: baseline_funcionTirAproximacion(*args))
        benchlib.row("rentabilidad.funcionTirAproximacion", case, t, b, target)
    for case, args, target in TIR:
        lean = target == "lean"
        assert rentabilidad.tir(*args) == baseline_tir(*args, lean=lean), case
        t, b = benchlib.compare(lambda: rentabilidad.tir(*args),
                                lambda: baseline_tir(*args, lean=lean))
        benchlib.row("rentabilidad.tir", case, t, b, None if lean else target)


if __name__ == "__main__":
    benchlib.run(rows)
