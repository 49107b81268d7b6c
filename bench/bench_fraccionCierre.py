"""Time per call of fraccionCierre.calculaFraccionesCierre (one climate file,
one surface, one threshold), next to a plain-Python function doing the same
work (reading the file, the sun and Perez sky of every hour, the monthly
sums), for scale.  Reads $QUIROVA_SHARED/climate/cte2019/zonaD3.met."""
from __future__ import division, print_function

import math
import os
import sys
import timeit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage")),
                os.path.join(ROOT, "host")]
SHARED = os.environ.get("QUIROVA_SHARED", os.path.join(os.path.dirname(ROOT), "shared"))
CLIMA = os.path.join(SHARED, "climate", "cte2019", "zonaD3.met")

import benchlib  # noqa: E402
from Quirova.librerias.interfazVok_v23447 import fraccionCierre as fc  # noqa: E402

PEREZ = [(1.065, (-0.008, 0.588, -0.062, -0.060, 0.072, -0.022)),
         (1.230, (0.130, 0.683, -0.151, -0.019, 0.066, -0.029)),
         (1.500, (0.330, 0.487, -0.221, 0.055, -0.064, -0.026)),
         (1.950, (0.568, 0.187, -0.295, 0.109, -0.152, -0.014)),
         (2.280, (0.873, -0.392, -0.362, 0.226, -0.462, 0.001)),
         (4.500, (1.132, -1.237, -0.412, 0.288, -0.823, 0.056)),
         (6.200, (1.060, -1.600, -0.359, 0.264, -1.127, 0.131)),
         (float("inf"), (0.678, -0.327, -0.250, 0.156, -1.377, 0.251))]
ANTES = [0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334]


def py_fracciones(ruta, umbral, inclinacion, acimut):
    """The same computation in plain Python (a yardstick, not a reference)."""
    rad = math.radians
    with open(ruta) as f:
        lineas = f.read().splitlines()
    lat = rad(float(lineas[1].split()[0]))
    b, g = rad(inclinacion), rad(acimut)
    total, sobre = [0.0] * 12, [0.0] * 12
    for linea in lineas[2:]:
        c = linea.split()
        mes, dia, hora = int(c[0]), int(c[1]), int(c[2])
        Gb, Gd, z = float(c[5]), float(c[6]), float(c[12])
        if Gb + Gd <= 0:
            continue
        n = ANTES[mes - 1] + dia
        if (mes, dia) > (3, 25) and (mes, dia) <= (10, 28):
            n -= 1
        R = rad(360.0 * n / 365.0)
        d = rad(0.33281 - 22.984 * math.cos(R) - 0.3499 * math.cos(2 * R)
                - 0.1398 * math.cos(3 * R) + 3.7872 * math.sin(R)
                + 0.03205 * math.sin(2 * R) + 0.07187 * math.sin(3 * R))
        w = rad(15.0 * (12.5 - hora))
        alt = 90.0 - z
        Gbn = Gb / math.sin(rad(alt)) if alt > 0 else 0.0
        ct = (math.sin(d) * math.sin(lat) * math.cos(b) - math.sin(d) * math.cos(lat) * math.sin(b)
              * math.cos(g) + math.cos(d) * math.cos(lat) * math.cos(b) * math.cos(w)
              + math.cos(d) * math.sin(lat) * math.sin(b) * math.cos(g) * math.cos(w)
              + math.cos(d) * math.sin(g) * math.sin(b) * math.sin(w))
        a = max(0.0, min(1.0, ct))
        if Gd < 0.01:
            dif = Gd * (1 + math.cos(b)) / 2
        else:
            k = 1.014 * rad(alt) ** 3
            eps = ((Gd + Gbn) / Gd + k) / (1 + k)
            m = 1 / math.sin(rad(alt)) if alt >= 10 else 1 / (
                math.sin(rad(alt)) + 0.15 * (alt + 3.885) ** -1.253)
            delta = m * Gd / (1370 * (1 + 0.033 * math.cos(R)))
            f = next(c for lim, c in PEREZ if eps < lim)
            F1 = max(0.0, f[0] + f[1] * delta + f[2] * rad(z))
            F2 = f[3] + f[4] * delta + f[5] * rad(z)
            dif = Gd * ((1 - F1) * (1 + math.cos(b)) / 2
                        + F1 * a / max(math.cos(rad(85)), math.cos(rad(z))) + F2 * math.sin(b))
        I = Gbn * a + dif + 0.2 * (Gd + Gb) * (1 - math.cos(b)) / 2
        total[mes - 1] += I
        if I > umbral:
            sobre[mes - 1] += I
    return {"fracciones": [round(s / t * 100) / 100 if t > 0 else 0.0
                           for s, t in zip(sobre, total)],
            "irradiacion": [round(t / 10) / 100 for t in total]}


def per_call_ms(fn):
    timer = timeit.Timer(fn)
    number, _ = benchlib.autorange(timer)
    return min(timer.repeat(repeat=3, number=number)) / number * 1e3


def main():
    if not os.path.exists(CLIMA):
        print("bench_fraccionCierre: no climate file %s, skipped" % CLIMA)
        return
    args = (CLIMA, 250.0, 35.0, 20.0)
    ext, ref = fc.calculaFraccionesCierre(*args), py_fracciones(*args)
    if os.environ.get("QUIROVA_BENCH_PROTOCOL"):
        # A row of the table of make bench (bench/README.md).
        t, b = benchlib.compare(lambda: fc.calculaFraccionesCierre(*args),
                                lambda: py_fracciones(*args), repeat=3)
        benchlib.row("fraccionCierre.calculaFraccionesCierre", "zonaD3.met, one surface", t, b, 1,
                     "" if ext["fracciones"] == ref["fracciones"] else "fractions differ")
        return
    print("fraccionCierre.calculaFraccionesCierre: time per call (best of 3), milliseconds")
    print("  %-44s %10.2f" % ("extension", per_call_ms(lambda: fc.calculaFraccionesCierre(*args))))
    print("  %-44s %10.2f" % ("plain Python (same work)", per_call_ms(lambda: py_fracciones(*args))))
    print("  fractions equal: %s" % (ext["fracciones"] == ref["fracciones"]))


if __name__ == "__main__":
    main()
