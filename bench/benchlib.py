"""Shared helpers of the Python benchmark scripts (bench/bench_*.py).

A script joins the table of ``make bench`` (bench/run.py) by printing one
line per row to standard output::

    BENCHROW {"name": "rentabilidad.tir", "case": "typical", "time": 1.2e-06,
              "baseline": 1.5e-04, "target": 100}

(one line, JSON after the marker; see bench/README.md for the fields).  The
helpers below time calls and print such lines; a script may also print the
lines itself.  Run alone, a script prints the same table for its own rows.
Runs on CPython 2.7 as well as 3.
"""
from __future__ import print_function

import json
import os
import sys
import time
import timeit

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STAGE = os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage"))
HOST = os.path.join(ROOT, "host")
SHARED = os.environ.get("QUIROVA_SHARED", os.path.join(os.path.dirname(ROOT), "shared"))
MARKER = "BENCHROW "

# Processor time of the process (user + system): time.process_time on
# CPython 3, time.clock on CPython 2 (the C library's clock() on POSIX).
process_time = getattr(time, "process_time", None) or time.clock

for _p in (HOST, STAGE):
    if _p not in sys.path:
        sys.path.insert(0, _p)


def autorange(timer):
    """``timer.autorange()`` (CPython 3.6 and later), the same steps
    elsewhere: the first of 1, 2, 5, 10, 20, 50, ... calls that takes at
    least 0.2 s, as (number, time taken)."""
    if hasattr(timer, "autorange"):
        return timer.autorange()
    i = 1
    while True:
        for j in (1, 2, 5):
            number = i * j
            taken = timer.timeit(number)
            if taken >= 0.2:
                return number, taken
        i *= 10


def _calibrated(fn, min_time):
    """A timer of ``fn()`` and a number of calls that fills ``min_time``."""
    timer = timeit.Timer(fn, timer=process_time)
    number = 1
    while timer.timeit(number) < min_time:
        number *= 2
    return timer, number


def per_call(fn, repeat=7, min_time=0.05):
    """Processor time of one call of ``fn()`` in seconds: the best of
    ``repeat`` runs of as many calls as fill ``min_time``.  Processor time
    (not wall time) keeps other processes on a shared machine out of the
    figure."""
    timer, number = _calibrated(fn, min_time)
    return min(timer.repeat(repeat=repeat, number=number)) / number


def compare(fn, baseline, repeat=7, min_time=0.05):
    """(add-on time, baseline time) per call, best of ``repeat`` runs of
    each, measured in alternation so that a change of machine load hits
    both alike."""
    t_fn, n_fn = _calibrated(fn, min_time)
    t_base, n_base = _calibrated(baseline, min_time)
    best_fn = best_base = float("inf")
    for _ in range(repeat):
        best_fn = min(best_fn, t_fn.timeit(n_fn) / n_fn)
        best_base = min(best_base, t_base.timeit(n_base) / n_base)
    return best_fn, best_base


def row(name, case, time, baseline=None, target=None, note=""):
    """Prints one table row in the runner's format.  ``time`` and
    ``baseline`` are seconds per call; ``target`` is the least ratio
    baseline / time required (None: none)."""
    fields = {"name": name, "case": case, "time": time, "baseline": baseline,
              "target": target, "note": note}
    sys.stdout.write(MARKER + json.dumps(fields) + "\n")
    sys.stdout.flush()


def run(rows):
    """Main of a bench script: ``rows`` is a function that prints its rows
    with ``row``.  Under the runner the lines are its input; run alone, the
    script prints them as a table."""
    if os.environ.get("QUIROVA_BENCH_PROTOCOL"):
        rows()
        return
    class Buffer(object):
        def __init__(self):
            self.parts = []

        def write(self, text):
            self.parts.append(text)

        def flush(self):
            pass

    buffer, stdout = Buffer(), sys.stdout
    sys.stdout = buffer
    try:
        rows()
    finally:
        sys.stdout = stdout
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import run as runner

    parsed, other = runner.parse_rows("".join(buffer.parts))
    print(runner.format_table(parsed))
    if other.strip():
        print(other)
