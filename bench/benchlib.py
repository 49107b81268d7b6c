"""Shared helpers of the Python benchmark scripts (bench/bench_*.py).

A script joins the table of ``make bench`` (bench/run.py) by printing one
line per row to standard output::

    BENCHROW {"name": "rentabilidad.tir", "case": "typical", "time": 1.2e-06,
              "baseline": 1.5e-04, "target": 100}

(one line, JSON after the marker; see bench/README.md for the fields).  The
helpers below time calls and print such lines; a script may also print the
lines itself.  Run alone, a script prints the same table for its own rows.
"""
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

for _p in (HOST, STAGE):
    if _p not in sys.path:
        sys.path.insert(0, _p)


def _calibrated(fn, min_time):
    """A timer of ``fn()`` and a number of calls that fills ``min_time``."""
    timer = timeit.Timer(fn, timer=time.process_time)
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
    print(MARKER + json.dumps(fields), flush=True)


def run(rows):
    """Main of a bench script: ``rows`` is a function that prints its rows
    with ``row``.  Under the runner the lines are its input; run alone, the
    script prints them as a table."""
    if os.environ.get("QUIROVA_BENCH_PROTOCOL"):
        rows()
        return
    import contextlib
    import io

    buffer = io.StringIO()
    with contextlib.redirect_stdout(buffer):
        rows()
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import run as runner

    parsed, other = runner.parse_rows(buffer.getvalue())
    print(runner.format_table(parsed))
    if other.strip():
        print(other)
