"""Time per call of rentabilidad.tir, as the host sees it (argument reading
included), for typical measure sets and for the worst cases: a set still
profitable at every rate, whose first search stage tries all 2000 rates."""
import os
import sys
import timeit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage")))

from Quirova.librerias.interfazVok_v23447 import rentabilidad  # noqa: E402

CASES = [
    ("typical: one measure, 10 years", ([1000], 200, 0.0, [0], [10])),
    ("typical: three measures, 40 years",
     ([15000, 4000, 1200], 2600, 0.02, [50, 100, 0], [40, 15, 10])),
    ("worst: profitable at every rate, 100 years", ([0], 100, 0.0, [0], [100])),
    ("worst: profitable at every rate, 10000 years", ([0], 100, 0.0, [0], [10000])),
]


def per_call(args):
    timer = timeit.Timer(lambda: rentabilidad.tir(*args))
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=5, number=number)) / number


def main():
    print("rentabilidad.tir, time per call")
    for name, args in CASES:
        t = per_call(args)
        result = rentabilidad.tir(*args)
        shown = "None" if result is None else "%.6f" % result
        print("  %-46s %12.1f us   (tir = %s)" % (name, t * 1e6, shown))


if __name__ == "__main__":
    main()
