"""Benchmark suite of Quirova (``make bench``): prints one table.

The table holds
  * the rows of every script bench/bench_*.py, each run in its own
    interpreter: the add-on's calls against a plain-Python version of the
    same work written inside the script (the baseline);
  * the import time of every module found in the build's stage
    (build/stage/Quirova/**/<module>.so), each in a fresh interpreter;
  * the numeric core's Google Benchmark programs (build/bench_*), if built.

Joining the table.  A script bench/bench_<anything>.py joins by itself: the
runner runs it with the stage and the stand-in host on its path and
QUIROVA_BENCH_PROTOCOL=1 set, and reads from its standard output every line

    BENCHROW <JSON object>

with the fields
    name      what is timed, e.g. "rentabilidad.tir"            (text)
    case      the inputs in a few words                          (text)
    time      seconds per call of the add-on                     (number)
    baseline  seconds per call of the plain-Python version, or null
    target    least ratio baseline / time required, or null      (number)
    note      anything else worth a word, or ""                  (text)
(bench/benchlib.py prints such lines and times calls; using it is
optional).  Other output of a script is shown after the table; a script
that fails is listed with the end of its error output.

Environment of every run: QUIROVA_STAGE, QUIROVA_SHARED, and the stand-in
host's folders (QUIROVA_DIRECTORIO, QUIROVA_DIRECTORIO_DOC,
QUIROVA_RUTA_ACTUAL) in a temporary folder that holds small climate and
calendar files, so that every module can be imported.

Times are processor time (user + system) of the measuring process, the
best of several runs, so that other work on a shared machine changes them
little.  Runs on CPython 2.7 as well as 3: each script then runs on the
interpreter that runs this one.
Usage: python bench/run.py [--only TEXT] [--skip TEXT]... [--no-imports] [--no-core]
"""
from __future__ import print_function

import argparse
import glob
import json
import os
import pickle
import shutil
import subprocess
import sys
import tempfile

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
BUILD = os.environ.get("QUIROVA_BUILD", os.path.join(ROOT, "build"))
STAGE = os.environ.get("QUIROVA_STAGE", os.path.join(BUILD, "stage"))
HOST = os.path.join(ROOT, "host")
SHARED = os.environ.get("QUIROVA_SHARED", os.path.join(os.path.dirname(ROOT), "shared"))
MARKER = "BENCHROW "
IMPORT_RUNS = 5


def say(text):
    """A progress line on standard error."""
    sys.stderr.write(text + "\n")
    sys.stderr.flush()


def run_capture(args, env):
    """(exit status, standard output, standard error) of a program, as text."""
    proc = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            universal_newlines=True)
    out, err = proc.communicate()
    return proc.returncode, out, err


# ---------------------------------------------------------------------------
# Rows and the table

def parse_rows(text):
    """(rows, other output) of a script's standard output."""
    rows, other = [], []
    for line in text.splitlines():
        if line.startswith(MARKER):
            try:
                rows.append(json.loads(line[len(MARKER):]))
                continue
            except ValueError:
                pass
        other.append(line)
    return rows, "\n".join(other)


def fmt_time(t):
    if t is None:
        return "-"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6), ("ns", 1e-9)):
        if t >= scale or unit == "ns":
            v = t / scale
            return ("%.3g" % v if v < 100 else "%.0f" % v) + " " + unit
    return "-"


def fmt_ratio(r):
    if r is None:
        return "-"
    return ("%.3g" % r if r < 100 else "%.0f" % r) + "x"


def status(row):
    """'', 'ok' or 'MISSED' for a row's target."""
    target, t, base = row.get("target"), row.get("time"), row.get("baseline")
    if target is None:
        return ""
    if not t or base is None:
        return "MISSED"
    return "ok" if base / t >= target else "MISSED"


def format_table(rows):
    header = ("what", "case", "add-on", "plain Python", "ratio", "target", "")
    lines = []
    for r in rows:
        t, base = r.get("time"), r.get("baseline")
        ratio = base / t if (t and base is not None) else None
        target = r.get("target")
        lines.append((str(r.get("name", "?")), str(r.get("case", "")), fmt_time(t),
                      fmt_time(base), fmt_ratio(ratio),
                      "" if target is None else ">= " + fmt_ratio(target), status(r)))
    widths = [max(len(x[i]) for x in lines + [header]) for i in range(len(header))]
    right = {2, 3, 4, 5}

    def line(cells):
        out = []
        for i, c in enumerate(cells):
            out.append(c.rjust(widths[i]) if i in right else c.ljust(widths[i]))
        return "  ".join(out).rstrip()

    text = [line(header), "  ".join("-" * w for w in widths)]
    previous = None
    for r, cells in zip(rows, lines):
        group = r.get("_group")
        if previous is not None and group != previous:
            text.append("")
        previous = group
        text.append(line(cells))
        if r.get("note"):
            text.append(" " * 4 + "(" + r["note"] + ")")
    return "\n".join(text)


# ---------------------------------------------------------------------------
# Environment

def make_environment(work):
    """Environment of the runs: stage, host, data folders with small files."""
    for d in ("base", "docs", "datos"):
        if not os.path.isdir(os.path.join(work, d)):
            os.makedirs(os.path.join(work, d))
    datos = os.path.join(work, "datos")
    with open(os.path.join(datos, "clima.dump"), "wb") as f:
        pickle.dump({"D3": {"latitud": 40.41, "altitud": 667.0}}, f, protocol=2)
        pickle.dump({"D3": [6.2, 7.9, 11.2, 13.1, 17.2, 22.7,
                            26.3, 25.7, 21.0, 15.3, 9.7, 6.8]}, f, protocol=2)
    with open(os.path.join(datos, "calendarios.dump"), "wb") as f:
        pickle.dump({"Residencial": ["laborable", "festivo"]}, f, protocol=2)
        pickle.dump({"invierno": (1, 5), "verano": (6, 9)}, f, protocol=2)
        pickle.dump({"noche": list(range(0, 8))}, f, protocol=2)
    env = dict(os.environ)
    env.update({
        "QUIROVA_STAGE": STAGE,
        "QUIROVA_SHARED": SHARED,
        "QUIROVA_DIRECTORIO": os.path.join(work, "base"),
        "QUIROVA_DIRECTORIO_DOC": os.path.join(work, "docs"),
        "QUIROVA_RUTA_ACTUAL": datos,
        "QUIROVA_BENCH_PROTOCOL": "1",
        "PYTHONPATH": os.pathsep.join([STAGE, HOST, BENCH]),
    })
    return env


# ---------------------------------------------------------------------------
# The three sources of rows

def script_rows(env, only, skip=()):
    rows, others = [], []
    for script in sorted(glob.glob(os.path.join(BENCH, "bench_*.py"))):
        name = os.path.basename(script)
        if only and only not in name:
            continue
        if any(s in name for s in skip):
            continue
        say("running %s ..." % name)
        returncode, stdout, stderr = run_capture([sys.executable, script], env)
        parsed, other = parse_rows(stdout)
        for r in parsed:
            r["_group"] = name
        rows += parsed
        if returncode != 0:
            rows.append({"name": name, "case": "failed (exit %d)" % returncode,
                         "time": None, "_group": name})
            other += "\n" + "\n".join(stderr.strip().splitlines()[-15:])
        if other.strip():
            others.append((name, other.strip()))
    return rows, others


# Processor time of the process: time.clock is that on CPython 2 (POSIX).
CLOCK = "clock = getattr(time, 'process_time', None) or time.clock\n"

IMPORT_CODE = """
import importlib, sys, time
%simport numpy  # loaded by the host before any add-on module
t0 = clock()
importlib.import_module(sys.argv[1])
print(clock() - t0)
""" % CLOCK

NUMPY_CODE = """
import time
%st0 = clock()
import numpy
print(clock() - t0)
""" % CLOCK


def stage_modules():
    """Dotted names of the modules in the stage, from their shared objects."""
    names = []
    paths = [os.path.join(folder, f)
             for folder, _, files in os.walk(os.path.join(STAGE, "Quirova"))
             for f in files if f.endswith(".so")]
    for path in paths:
        rel = os.path.relpath(path, STAGE)
        parts = rel.split(os.sep)
        parts[-1] = parts[-1].split(".")[0]
        names.append(".".join(parts))
    return sorted(names)


def best_of(env, code, *args):
    best, error = None, None
    for _ in range(IMPORT_RUNS):
        returncode, stdout, stderr = run_capture([sys.executable, "-c", code] + list(args), env)
        if returncode != 0:
            lines = stderr.strip().splitlines()
            error = lines[-1] if lines else "exit %d" % returncode
            break
        t = float(stdout.strip().splitlines()[-1])
        best = t if best is None else min(best, t)
    return best, error


def import_rows(env):
    say("timing imports ...")
    rows = []
    t, error = best_of(env, NUMPY_CODE)
    rows.append({"name": "import numpy", "case": "reference: loaded before the add-on",
                 "time": t, "note": error or "", "_group": "imports"})
    for name in stage_modules():
        t, error = best_of(env, IMPORT_CODE, name)
        rows.append({"name": "import " + name.replace("Quirova.librerias.interfazVok_v23447.", "Q.l.i."),
                     "case": "fresh interpreter, numpy loaded", "time": t,
                     "note": ("failed: " + error) if error else "", "_group": "imports"})
    return rows


def core_rows(env):
    rows = []
    for exe in sorted(glob.glob(os.path.join(BUILD, "bench_*"))):
        if not (os.path.isfile(exe) and os.access(exe, os.X_OK)):
            continue
        say("running %s ..." % os.path.basename(exe))
        _, stdout, _ = run_capture([exe, "--benchmark_format=json"], env)
        try:
            data = json.loads(stdout)
        except ValueError:
            rows.append({"name": os.path.basename(exe), "case": "failed", "time": None,
                         "_group": "core"})
            continue
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                rows.append({"name": "core " + b["name"], "case": "skipped", "time": None,
                             "note": b.get("error_message", ""), "_group": "core"})
                continue
            rows.append({"name": "core " + b["name"], "case": "numeric core, no interpreter",
                         "time": b["cpu_time"] * scale.get(b.get("time_unit", "ns"), 1e-9),
                         "_group": "core"})
    return rows


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--only", help="run only the scripts whose name contains this text")
    parser.add_argument("--skip", action="append", default=[], metavar="TEXT",
                        help="leave out the scripts whose name contains this text (repeatable)")
    parser.add_argument("--no-imports", action="store_true", help="skip the import times")
    parser.add_argument("--no-core", action="store_true", help="skip the Google Benchmark programs")
    args = parser.parse_args(argv)

    if not os.path.isdir(os.path.join(STAGE, "Quirova")):
        print("no built modules in %s: run `make build` first" % STAGE, file=sys.stderr)
        return 2
    work = tempfile.mkdtemp(prefix="quirova-bench-")
    try:
        env = make_environment(work)
        rows, others = script_rows(env, args.only, args.skip)
        if not args.no_imports and not args.only:
            rows += import_rows(env)
        if not args.no_core and not args.only:
            rows += core_rows(env)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(format_table(rows))
    targets = [r for r in rows if r.get("target") is not None]
    missed = [r for r in targets if status(r) != "ok"]
    print("\ntargets: %d met, %d missed%s" % (
        len(targets) - len(missed), len(missed),
        "".join("\n  missed: %s (%s)" % (r["name"], r.get("case", "")) for r in missed)))
    for name, text in others:
        print("\n--- other output of %s ---\n%s" % (name, text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
