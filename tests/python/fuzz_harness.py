# -*- coding: utf-8 -*-
"""Hostile-input harness for every built module: the command that runs it
(the harness itself is the package `arnes` beside this file).

    QUIROVA_STAGE=build/stage .venv/bin/python tests/python/fuzz_harness.py \\
        --calls 1000000 --seed 7 [--module NAME ...] [--hang SECONDS] [--trail FILE]

It prints one JSON line: calls made, per module calls, distinct input kinds
tried and the faults found (each with the call that showed it).  The exit
status is 0 when no fault was found, 1 otherwise.
"""
import sys

from arnes.ejecucion import main

if __name__ == "__main__":
    sys.exit(main())
