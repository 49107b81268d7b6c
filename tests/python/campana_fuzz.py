"""A long fuzz campaign: fuzz_harness.py once per seed, each in its own
process (a crash or hang ends that process and is reported as a fault),
and the totals at the end.

    QUIROVA_STAGE=build/stage xvfb-run -a nice -n 19 .venv/bin/python \\
        tests/python/campana_fuzz.py --calls 200000 --seeds 1 2 3 4 5 --log campana.jsonl

Each run's result (one JSON line) goes to --log as it finishes; the last
line printed is the campaign's summary: date, calls in all, seeds, input
kinds, functions, modules, faults, duration.  Exit status 0 when no run
found a fault.
"""
import argparse
import datetime
import json
import os
import subprocess
import sys
import time

HARNESS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fuzz_harness.py")


def one_run(calls, seed, extra, trail):
    t0 = time.time()
    env = dict(os.environ, PYTHONWARNINGS="ignore")
    proc = subprocess.run([sys.executable, HARNESS, "--calls", str(calls), "--seed", str(seed),
                           "--trail", trail] + extra,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    lines = [ln for ln in proc.stdout.splitlines() if ln.startswith("{")]
    if proc.returncode not in (0, 1) or not lines:
        with open(trail) as f:
            last = f.read()
        res = {"calls": 0, "seed": seed, "fault_count": 1,
               "faults": [{"call": last, "fault": "exit status %s: crash or hang\n%s"
                           % (proc.returncode, proc.stderr[-6000:])}]}
    else:
        res = json.loads(lines[-1])
    res["seconds"] = round(time.time() - t0, 1)
    return res


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--calls", type=int, default=200000, help="calls per seed")
    ap.add_argument("--seeds", type=int, nargs="+", default=[1, 2, 3, 4, 5])
    ap.add_argument("--log", default="campana_fuzz.jsonl")
    ap.add_argument("--hang", default="60")
    a = ap.parse_args(argv)
    start = time.time()
    total = {"date": datetime.date.today().isoformat(), "calls": 0, "seeds": [], "faults": 0,
             "kinds": 0, "functions": 0, "modules": 0}
    with open(a.log, "a") as log:
        for seed in a.seeds:
            res = one_run(a.calls, seed, ["--hang", a.hang], a.log + ".llamada")
            log.write(json.dumps(res, ensure_ascii=True) + "\n")
            log.flush()
            total["calls"] += res["calls"]
            total["seeds"].append(seed)
            total["faults"] += res["fault_count"]
            total["kinds"] = max(total["kinds"], res.get("kinds_tried", 0))
            total["functions"] = max(total["functions"], res.get("functions", 0))
            total["modules"] = max(total["modules"], res.get("loaded", 0))
            total["writer_sweeps"] = total.get("writer_sweeps", 0) + res.get("writer_sweep", 0)
            print("seed %d: %d calls, %d faults, %.0f s" % (seed, res["calls"], res["fault_count"],
                                                          res["seconds"]), file=sys.stderr)
    total["seconds"] = round(time.time() - start)
    print(json.dumps(total))
    return 1 if total["faults"] else 0


if __name__ == "__main__":
    sys.exit(main())
