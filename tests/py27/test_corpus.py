# -*- coding: utf-8 -*-
"""The corpus of calls and results written from the CPython 3 build
(tests/corpus) replayed on the CPython 2.7 build: the same results, bit for
bit, but for the differences by nature listed in
tests/corpus/naturaleza27.py."""
import io
import json
import os
import subprocess
import sys

import pytest

from conftest import HOST, RAIZ, STAGE

CORPUS = os.path.join(RAIZ, "tests", "corpus")
sys.path.insert(0, CORPUS)
import repite  # noqa: E402

FICHEROS = sorted(f for f in os.listdir(CORPUS) if f.endswith(".json"))


def _ejecuta(*args):
    entorno = dict(os.environ)
    entorno["PYTHONPATH"] = os.pathsep.join([STAGE, HOST])
    proc = subprocess.Popen([sys.executable] + list(args), env=entorno,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    salida, errores = proc.communicate()
    return proc.returncode, salida.decode("utf-8"), errores.decode("utf-8")


@pytest.mark.parametrize("fichero", FICHEROS)
def test_every_entry_gives_the_result_of_the_cpython_3_build(fichero):
    # A fresh interpreter per module: rutasFijas takes its folder at import.
    codigo, salida, errores = _ejecuta(os.path.join(CORPUS, "repite.py"),
                                       os.path.join(CORPUS, fichero))
    assert codigo == 0, salida + errores
    assert " 0 mismatches" in salida.splitlines()[-1]


def test_every_listed_difference_has_its_entry_and_reason():
    import naturaleza27
    ids = {}
    for fichero in FICHEROS:
        with io.open(os.path.join(CORPUS, fichero), encoding="utf-8") as f:
            corpus = json.load(f)
        for e in corpus["entradas"]:
            if "py27" in e:
                ids[(corpus["modulo"], e["id"])] = e["py27"]["por"]
                assert e["py27"]["por"] in corpus["diferencias"], e["id"]
    assert ids == dict(((d[0], d[1]), d[2]) for d in naturaleza27.DIFERENCIAS)


@pytest.mark.parametrize("a, b", [
    (long(5), 5),                   # noqa: F821  a long where CPython 2 holds an int
    (u"a", b"a"),
    (0.1 + 0.2, 0.3),
    (0.0, -0.0),
])
def test_values_that_differ_here_are_told_apart(a, b):
    assert repite.codifica(a) != repite.codifica(b)


def test_a_long_counts_as_the_same_int_only_beyond_an_int():
    assert repite.codifica(10 ** 400) == {"int": str(10 ** 400)}
    assert repite.codifica(sys.maxint) == {"int": str(sys.maxint)}
    assert repite.codifica(long(sys.maxint)) == {"long": str(sys.maxint)}  # noqa: F821


def test_a_changed_result_is_reported_by_its_entry(tmp_path):
    with io.open(os.path.join(CORPUS, "transmisionPersianas.json"), encoding="utf-8") as f:
        corpus = json.load(f)
    ident = u"transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas(3.0, 'neg\xf1o')"
    entrada = [e for e in corpus["entradas"] if e["id"] == ident][0]
    entrada["espera"] = {"error": "KeyError", "args": [{"b": u"neg\xc3\xb1o"}]}  # its UTF-8 bytes
    corpus["entradas"] = [entrada]
    ruta = str(tmp_path / "transmisionPersianas.json")
    with io.open(ruta, "w", encoding="utf-8") as f:
        f.write(json.dumps(corpus, ensure_ascii=False))
    codigo, salida, errores = _ejecuta(os.path.join(CORPUS, "repite.py"), ruta)
    assert codigo == 1, salida + errores
    assert ident in salida and u"1 entries, 1 mismatches" in salida
