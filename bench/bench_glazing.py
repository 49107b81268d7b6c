"""Time per call of the glazing and solar-geometry functions of
vidrioSimplificado, next to plain-Python functions doing the same math-library
work, for scale."""
import datetime
import math
import os
import sys
import timeit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage")))

from Quirova.librerias.interfazVok_v23447.ISO52016 import vidrioSimplificado as vs  # noqa: E402

sin, cos, tan, acos, log = math.sin, math.cos, math.tan, math.acos, math.log


# Plain-Python functions of the same shape, only as a yardstick.
def py_anochecer(latitud, declinacion):
    return acos(-tan(declinacion) * tan(latitud))


def py_incidencia(p, d, b, g, w):
    return acos(sin(p) * sin(d) * cos(b) - cos(p) * sin(d) * sin(b) * cos(g)
                + cos(p) * cos(d) * cos(w) * cos(b) + sin(p) * cos(d) * cos(w) * sin(b) * cos(g)
                + cos(d) * sin(w) * sin(b) * sin(g))


def py_rIw(U):
    return 1 / (0.359073 * log(U) + 6.949915) if U < 5.85 else 1 / (1.788041 * U - 2.886625)


CASES = [
    ("diaDelAnno(date)", lambda: vs.diaDelAnno(FECHA), None),
    ("anguloDeclinacion(172)", lambda: vs.anguloDeclinacion(172), None),
    ("anguloAnochecer(lat, dec)", lambda: vs.anguloAnochecer(0.7, 0.3),
     lambda: py_anochecer(0.7, 0.3)),
    ("anguloAnochecer(latitud=, declinacion=)",
     lambda: vs.anguloAnochecer(latitud=0.7, declinacion=0.3), None),
    ("duracionDia(lat, dec)", lambda: vs.duracionDia(0.7, 0.3), None),
    ("anguloIncidenciaRadiacionSolar(5 args)",
     lambda: vs.anguloIncidenciaRadiacionSolar(0.7, 0.3, 1.5, 0.2, 0.1),
     lambda: py_incidencia(0.7, 0.3, 1.5, 0.2, 0.1)),
    ("rIw(1.4)", lambda: vs.rIw(1.4), lambda: py_rIw(1.4)),
    ("determineLayerSolarTransmittance(4.0, 0.6)",
     lambda: vs.determineLayerSolarTransmittance(4.0, 0.6), None),
    ("solarReflectances(1.4, 0.6)", lambda: vs.solarReflectances(1.4, 0.6), None),
    ("transmisionNormalizada(4.0, 0.6, 0.5)", lambda: vs.transmisionNormalizada(4.0, 0.6, 0.5),
     None),
    ("factorSolarCalculado(3.0, 0.5)", lambda: vs.factorSolarCalculado(3.0, 0.5), None),
    ("factorSolarCalculado(5 keywords)",
     lambda: vs.factorSolarCalculado(U=3.0, g=0.5, anguloOrientacion=0.3,
                                     inclinacionSuperficie=1.2, latitud=0.7), None),
]
FECHA = datetime.date(2024, 7, 15)


def per_call_ns(fn):
    timer = timeit.Timer(fn)
    number, _ = timer.autorange()
    best = min(timer.repeat(repeat=5, number=number))
    return best / number * 1e9


def main():
    print("vidrioSimplificado: time per call (best of 5), nanoseconds")
    print(f"{'call':48s} {'extension':>10s} {'plain Python':>13s}")
    for name, fn, yardstick in CASES:
        ext = per_call_ns(fn)
        ref = f"{per_call_ns(yardstick):13.0f}" if yardstick else f"{'':13s}"
        print(f"{name:48s} {ext:10.0f} {ref}")


if __name__ == "__main__":
    main()
