"""The corpus of calls and results (tests/corpus) replayed on this build,
the corpus being what its generator writes, and the replayer's own
comparisons: the same corpus is replayed on CPython 2.7 by
tests/py27/test_corpus.py."""
import json
import os
import subprocess
import sys

import pytest

from conftest import HOST
from modulos import ROOT, STAGE

CORPUS = os.path.join(ROOT, "tests", "corpus")
sys.path.insert(0, CORPUS)
import repite  # noqa: E402

FICHEROS = sorted(f for f in os.listdir(CORPUS) if f.endswith(".json"))


def _ejecuta(*args):
    entorno = dict(os.environ, PYTHONPATH=os.pathsep.join([STAGE, HOST]), QUIROVA_STAGE=STAGE)
    return subprocess.run([sys.executable] + list(args), capture_output=True, text=True,
                          env=entorno)


def test_the_corpus_covers_every_module_of_the_replayer():
    assert FICHEROS == sorted(m + ".json" for m in repite.MODULOS)


@pytest.mark.parametrize("fichero", FICHEROS)
def test_every_entry_gives_its_result(fichero):
    # A fresh interpreter per module: rutasFijas takes its folder at import.
    proc = _ejecuta(os.path.join(CORPUS, "repite.py"), os.path.join(CORPUS, fichero))
    assert proc.returncode == 0, proc.stdout + proc.stderr
    assert " 0 mismatches" in proc.stdout.splitlines()[-1]


def test_the_corpus_is_what_the_generator_writes():
    proc = _ejecuta(os.path.join(CORPUS, "genera.py"), "--comprueba")
    assert proc.returncode == 0, proc.stdout + proc.stderr


# ---- The replayer's comparisons ------------------------------------------------

@pytest.mark.parametrize("a, b", [
    (0.1 + 0.2, 0.3),              # one unit in the last place
    (0.0, -0.0),
    (float("nan"), -float("nan")),
    (1.0, 1),                      # a float is not an int
    (True, 1),
    ("a", b"a"),                   # text kinds
    ([1.0], (1.0,)),
    (1.0, repite._numpy("float64", 1.0)),
])
def test_values_that_differ_are_told_apart(a, b):
    assert repite.codifica(a) != repite.codifica(b)


@pytest.mark.parametrize("v", [
    0.1, -0.0, 5e-324, 1.7976931348623157e308, float("inf"), -float("inf"), 10 ** 400, -3,
    "ca\xf1\xf3n", b"\xff\x00", None, True, [1, (2.5, "x")], {"a": [1.0], "b": None},
    repite._numpy("float32", 0.1),
])
def test_values_come_back_as_they_were(v):
    c = repite.codifica(v)
    assert json.loads(json.dumps(c)) == c
    assert repite.codifica(repite.decodifica(c)) == c


def test_a_dict_is_compared_whatever_its_order():
    assert repite.codifica({"a": 1, "b": 2}) == repite.codifica({"b": 2, "a": 1})


def test_argument_errors_of_the_binding_are_compared_by_their_first_sentence():
    espera = {"error": "TypeError", "enlace": True, "frase": "f(): incompatible function arguments"}
    otro_texto = {"error": "TypeError", "args": [
        {"b": "f(): incompatible function arguments. The following argument types are "
              "supported:\n    1. (x: float) -> float\n\nInvoked with: 1, 2"}]}
    assert repite.coincide(espera, otro_texto)
    otra_funcion = {"error": "TypeError", "args": [{"u": "g(): incompatible function arguments"}]}
    assert not repite.coincide(espera, otra_funcion)
    assert not repite.coincide(espera, {"valor": None})


def test_a_key_error_keeps_the_kind_of_its_key():
    espera = {"error": "KeyError", "args": [{"u": "C4"}]}
    assert not repite.coincide(espera, {"error": "KeyError", "args": [{"b": "C4"}]})
    mensaje = {"error": "TypeError", "args": [{"u": "must be real number, not str"}]}
    assert repite.coincide(mensaje, {"error": "TypeError",
                                     "args": [{"b": "must be real number, not str"}]})


def test_a_changed_result_is_reported_by_its_entry(tmp_path):
    with open(os.path.join(CORPUS, "pantallasSolares.json"), encoding="utf-8") as f:
        corpus = json.load(f)
    entrada = next(e for e in corpus["entradas"]
                   if e["id"] == "dispositivoProteccionSolarExterior(3.0, 0.75, 0.2, 0.4)")
    valor = float.fromhex(entrada["espera"]["valor"]["float"])
    entrada["espera"]["valor"]["float"] = float.hex(valor + valor * 2 ** -52)
    corpus["entradas"] = [entrada]
    ruta = tmp_path / "pantallasSolares.json"
    ruta.write_text(json.dumps(corpus), encoding="utf-8")
    proc = _ejecuta(os.path.join(CORPUS, "repite.py"), str(ruta))
    assert proc.returncode == 1
    assert "dispositivoProteccionSolarExterior(3.0, 0.75, 0.2, 0.4)" in proc.stdout
    assert "1 entries, 1 mismatches" in proc.stdout
