"""vidrioSimplificado (solar geometry, simplified glazing, monthly solar
factor) against a plain-Python version of the same work.  Every case checks
first that both give the same result."""
from __future__ import division

import datetime
import math

import numpy

import benchlib
from Quirova.librerias.interfazVok_v23447.ISO52016 import vidrioSimplificado as vs


# ---------------------------------------------------------------------------
# BASELINE: the plain-Python version of the same work (not the add-on), one
# function per function of the module, with the curve coefficients and the
# rounding guard of the incidence cosine the module uses.

sin, cos, tan, acos, log, radians, pi = (math.sin, math.cos, math.tan, math.acos, math.log,
                                         math.radians, math.pi)


def diaDelAnno(fecha):
    return fecha.timetuple().tm_yday


def anguloDeclinacion(nDia):
    return radians(-23.45) * cos(2 * pi * (nDia + 10) / 365.0)


def anguloAnochecer(latitud=radians(40.0), declinacion=radians(0.0)):
    return acos(-tan(declinacion) * tan(latitud))


def anguloAmanecer(latitud=radians(40.0), declinacion=radians(0.0)):
    return -anguloAnochecer(latitud=latitud, declinacion=declinacion)


def duracionDia(latitud=radians(40.0), declinacion=radians(0.0)):
    return (anguloAnochecer(latitud=latitud, declinacion=declinacion)
            - anguloAmanecer(latitud=latitud, declinacion=declinacion)) / 2.0 / pi * 24.0


def anguloIncidenciaRadiacionSolar(latitud=radians(45.0), declinacion=radians(20.0),
                                   inclinacionSuperficie=radians(90.0), acimuth=radians(0.0),
                                   anguloHorario=radians(10.0)):
    p, d, b, g, w = latitud, declinacion, inclinacionSuperficie, acimuth, anguloHorario
    c = (sin(p) * sin(d) * cos(b) - cos(p) * sin(d) * sin(b) * cos(g)
         + cos(p) * cos(d) * cos(w) * cos(b) + sin(p) * cos(d) * cos(w) * sin(b) * cos(g)
         + cos(d) * sin(w) * sin(b) * sin(g))
    if c > 1.0:
        c = 1.0
    if c < -1.0:
        c = -1.0
    return acos(c)


def rIw(U):
    if U < 5.85:
        return 1 / (0.359073 * log(U) + 6.949915)
    return 1 / (1.788041 * U - 2.886625)


def rOw(U):
    return 1 / (0.025342 * U + 29.163853)


def rLw(U):
    return 1.0 / U - rIw(U) - rOw(U)


def determineLayerThickness(U):
    rl = rLw(U)
    if 1.0 / rl > 7.0:
        return 0.002
    return 0.05914 - 0.00714 / rl


def determineLayerThermalConductivity(U):
    return determineLayerThickness(U) / rLw(U)


def _banda(U, alto, bajo):
    if U > 4.5:
        return alto()
    if U < 3.4:
        return bajo()
    a = alto()
    return a + (bajo() - a) / (3.4 - 4.5) * (U - 4.5)


def determineLayerSolarTransmittance(U, SHGC):
    S = SHGC

    def alto():
        return 0.939998 * S ** 2.0 + 0.20332 * S if S < 0.7206 else 1.30415 * S - 0.30515

    def bajo():
        return 0.4104 * S if S <= 0.15 else 0.085775 * S ** 2.0 + 0.963954 * S - 0.084958
    return _banda(U, alto, bajo)


def rIs(U, SHGC):
    x = SHGC - determineLayerSolarTransmittance(U, SHGC)
    return _banda(U, lambda: 1 / (29.436546 * x ** 3.0 - 21.943415 * x ** 2.0 + 9.945872 * x
                                  + 7.426151),
                  lambda: 1 / (199.8208128 * x ** 3.0 - 90.639733 * x ** 2.0 + 19.737055 * x
                               + 6.766575))


def rOs(U, SHGC):
    x = SHGC - determineLayerSolarTransmittance(U, SHGC)
    return _banda(U, lambda: 1 / (2.225824 * x + 20.57708),
                  lambda: 1 / (5.763355 * x + 20.541528))


def inwardFlowingFraction(U, SHGC):
    ros, rl, ris = rOs(U, SHGC), rLw(U), rIs(U, SHGC)
    return (ros + 0.5 * rl) / (ros + rl + ris)


def solarReflectances(U, SHGC):
    t = determineLayerSolarTransmittance(U, SHGC)
    return 1 - t - (SHGC - t) / inwardFlowingFraction(U, SHGC)


def _curva(a, c):
    return a[0] * c ** 4.0 + a[1] * c ** 3.0 + a[2] * c ** 2.0 + a[3] * c + a[4]


T_J = (0.771, -0.638, -1.576, 2.448, -0.00204)
T_C = (3.744, -8.836, 6.018, 0.0847, 0.000483)
R_J = (57.49, -164.51, 178.0, -88.748, 18.839)
R_C = (4.49, -12.7, 14.0, -7.5, 2.69)


def transmisionNormalizada(U, SHGC, anguloIncidencia):
    c = cos(anguloIncidencia)
    if U >= 4.54:
        return _curva(T_J, c)
    if U <= 3.41:
        return _curva(T_C, c)
    if 3.41 < U < 4.54:
        curvaC = _curva(T_C, c)
        return curvaC + (_curva(T_J, c) - curvaC) / (4.54 - 3.41) * (U - 3.41)


def reflexionNormalizada(U, SHGC, anguloIncidencia):
    c = cos(anguloIncidencia)
    if SHGC >= 0.35:
        return _curva(R_J, c)
    if SHGC < 0.35:
        return _curva(R_C, c)


diasCaracteristicosDeCadaMes = [diaDelAnno(datetime.date(2019, mes, 14 if mes == 2 else 15))
                                for mes in range(1, 13)]
declinacionTipicasDeCadaMes = [anguloDeclinacion(d) for d in diasCaracteristicosDeCadaMes]


def factorSolarCalculado(U, g, anguloOrientacion=radians(0.0),
                         inclinacionSuperficie=radians(90.0), latitud=radians(40.41)):
    angulos = [anguloIncidenciaRadiacionSolar(latitud=latitud, declinacion=d,
                                              inclinacionSuperficie=inclinacionSuperficie,
                                              acimuth=anguloOrientacion,
                                              anguloHorario=anguloOrientacion)
               for d in declinacionTipicasDeCadaMes]
    rS = [reflexionNormalizada(U, g, a) for a in angulos]
    tS = [transmisionNormalizada(U, g, a) for a in angulos]
    T = determineLayerSolarTransmittance(U, g)
    R = solarReflectances(U, g)
    N = inwardFlowingFraction(U, g)
    TN = [T * t for t in tS]
    RN = [R * r for r in rS]
    A = [1.0 - tn - rn if 1.0 - tn - rn > 0.0 else 0.0 for tn, rn in zip(TN, RN)]
    F = [tn + a * N if tn + a * N < g else g for tn, a in zip(TN, A)]
    amanece = [anguloAmanecer(latitud=latitud, declinacion=d)
               for d in declinacionTipicasDeCadaMes]
    anochece = [anguloAnochecer(latitud=latitud, declinacion=d)
                for d in declinacionTipicasDeCadaMes]
    return [F[m] if amanece[m] < anguloOrientacion and anguloOrientacion < anochece[m] else g
            for m in range(12)]


def npmap2d(fun, x_spec, y_spec, doPrint=False, puntoEvaluacion=None):
    xs = numpy.linspace(*x_spec)
    ys = numpy.linspace(*y_spec)
    Z = numpy.empty(len(xs) * len(ys))
    i = 0
    for y in ys:
        for x in xs:
            if puntoEvaluacion == None:  # noqa: E711
                Z[i] = fun(x, y)
            else:
                Z[i] = fun(x, y, puntoEvaluacion)
            if doPrint:
                print([i, x, y, Z[i]])
            i += 1
    X, Y = numpy.meshgrid(xs, ys)
    Z = Z.reshape(X.shape)
    return X, Y, Z

# END OF BASELINE
# ---------------------------------------------------------------------------


FECHA = datetime.date(2024, 7, 15)

CASES = [
    # name, case, arguments, keyword arguments, target
    ("factorSolarCalculado", "U 3.0, g 0.5, south, vertical (defaults)", (3.0, 0.5), {}, 12),
    ("factorSolarCalculado", "U 4.0, g 0.6, horizontal, 5 keywords", (),
     dict(U=4.0, g=0.6, anguloOrientacion=0.0, inclinacionSuperficie=0.0, latitud=0.7), 12),
    ("factorSolarCalculado", "U 5.7, g 0.82, north facade", (5.7, 0.82, math.pi), {}, 12),
    ("diaDelAnno", "a date", (FECHA,), {}, 1),
    ("anguloDeclinacion", "day 172", (172,), {}, 1),
    ("anguloAnochecer", "latitude, declination", (0.7, 0.3), {}, 1),
    ("anguloAmanecer", "latitude, declination", (0.7, 0.3), {}, 1),
    ("duracionDia", "latitude, declination", (0.7, 0.3), {}, 1),
    ("anguloIncidenciaRadiacionSolar", "5 arguments", (0.7, 0.3, 1.5, 0.2, 0.1), {}, 1),
    ("rIw", "U 1.4", (1.4,), {}, 1),
    ("rOw", "U 1.4", (1.4,), {}, 1),
    ("rLw", "U 1.4", (1.4,), {}, 1),
    ("determineLayerThickness", "U 1.4", (1.4,), {}, 1),
    ("determineLayerThermalConductivity", "U 1.4", (1.4,), {}, 1),
    ("determineLayerSolarTransmittance", "U 4.0, SHGC 0.6", (4.0, 0.6), {}, 1),
    ("rIs", "U 4.0, SHGC 0.6", (4.0, 0.6), {}, 1),
    ("rOs", "U 4.0, SHGC 0.6", (4.0, 0.6), {}, 1),
    ("inwardFlowingFraction", "U 1.4, SHGC 0.6", (1.4, 0.6), {}, 1),
    ("solarReflectances", "U 1.4, SHGC 0.6", (1.4, 0.6), {}, 1),
    ("transmisionNormalizada", "U 4.0 (both curves)", (4.0, 0.6, 0.5), {}, 1),
    ("reflexionNormalizada", "SHGC 0.6", (4.0, 0.6, 0.5), {}, 1),
]


def rows():
    baseline = globals()
    for name, case, args, kwargs, target in CASES:
        mod, ref = getattr(vs, name), baseline[name]
        assert mod(*args, **kwargs) == ref(*args, **kwargs), name
        t, b = benchlib.compare(lambda: mod(*args, **kwargs), lambda: ref(*args, **kwargs))
        benchlib.row("vidrioSimplificado." + name, case, t, b, target)

    def producto(x, y):
        return x * y

    args = (producto, (1.0, 5.0, 20), (0.1, 0.9, 20))
    assert all(numpy.array_equal(a, r) for a, r in zip(vs.npmap2d(*args), npmap2d(*args)))
    t, b = benchlib.compare(lambda: vs.npmap2d(*args), lambda: npmap2d(*args))
    benchlib.row("vidrioSimplificado.npmap2d", "20 x 20 grid, a Python function", t, b, 1)


if __name__ == "__main__":
    benchlib.run(rows)
