"""No argument the host can pass crashes the interpreter: every public
function of every module, called with assorted wrong and odd values, either
returns or raises a Python exception."""
import importlib
import math
import os

import numpy as np
import pytest

from conftest import run_python
from modulos import EXCEPTIONS, FUNCION_COMPILADA, NETWORK_MODULES, built_modules

# Every built module but the exceptions (modulos.py, with their reasons).
# Requests of the network modules go to a proxy on a closed loopback port
# (refused at once, no name lookup), and their files land in a temporary
# folder.
MODULES = [m for m in built_modules() if m not in EXCEPTIONS]

FUZZ = r"""
import builtins, datetime, fractions, importlib, math, os, random, sys, types
if os.environ.get("QUIROVA_FUZZ_DIR"):
    os.chdir(os.environ["QUIROVA_FUZZ_DIR"])
builtins._ = lambda s: s
import logging
logging.disable(logging.CRITICAL)

class Raro:
    def __float__(self): raise RuntimeError("float")
    def __eq__(self, o): raise RuntimeError("eq")
    def __len__(self): return -1
    def __iter__(self): raise RuntimeError("iter")
    def __getattr__(self, n): raise RuntimeError(n)
    __hash__ = object.__hash__

VALORES = [None, 0, 1, -1, 0.0, -0.0, 1e308, -1e308, math.nan, math.inf, -math.inf,
           10**400, True, "", "3.5", "x", b"", b"\xff\xfe", [], [1.0], [None], [[]],
           (1, 2, 3), ["", "", ""], {}, {"a": 1}, object(), Raro(), [Raro()],
           fractions.Fraction(1, 3), datetime.date(2024, 2, 29), lambda *a, **k: 1.0,
           types.SimpleNamespace(), 2**63, -2**63, 0.5, 3.0, 5.85, 1e-320]

rnd = random.Random(int(sys.argv[1]) if len(sys.argv) > 1 else 1234)
mod = importlib.import_module(MODULE)
funcs = sorted(n for n, v in ((n, getattr(mod, n)) for n in dir(mod))
               if not n.startswith("_") and callable(v) and """ + FUNCION_COMPILADA + r""")
calls = 0
# Diagnostics some functions write are not the count printed below.
salida, sys.stdout = sys.stdout, open(os.devnull, "w")
for nombre in funcs:
    f = getattr(mod, nombre)
    for _ in range(CALLS):
        args = [rnd.choice(VALORES) for _ in range(rnd.randint(0, 7))]
        try:
            f(*args)
        except Exception:
            pass
        calls += 1
sys.stdout = salida
print(len(funcs), calls)
"""


@pytest.mark.parametrize("module", MODULES)
def test_odd_arguments_never_crash_the_interpreter(module, tmp_path):
    code = "MODULE = %r\nCALLS = 2000\n" % module + FUZZ
    env = {"QUIROVA_DIRECTORIO_DOC": str(tmp_path), "QUIROVA_DIRECTORIO": str(tmp_path)}
    if module in NETWORK_MODULES:
        import socket
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        proxy = "http://127.0.0.1:%d" % s.getsockname()[1]
        s.close()
        env.update({"QUIROVA_FUZZ_DIR": str(tmp_path), "http_proxy": proxy,
                    "https_proxy": proxy, "no_proxy": "",
                    "QUIROVA_CAE_SERVER": "http://cuentas.example.org/",
                    "QUIROVA_CAE_SERVER_CAES": "http://cae.example.org/gestion/"})
    proc = run_python(code, env=env, check=False)
    assert proc.returncode == 0, proc.stderr[-2000:]
    nfuncs, calls = map(int, proc.stdout.split())
    assert calls == nfuncs * 2000
    # nothing was written outside the folders the host named
    assert not os.path.exists(os.path.join(os.getcwd(), "archivoXMl.xml"))


def test_the_built_tree_is_found():
    assert "Quirova.emisorInforme" in MODULES
    assert set(EXCEPTIONS) <= set(built_modules()), "an exception names no built module"


# Functions whose only errors are the interpreter's arithmetic and type
# errors: odd values in each argument, the others ordinary, give one of
# those or a result of the documented kind.  (module, function, arguments
# tried: the first n of 3.0, 0.5, 0.1, 0.2, 0.3)
VIDRIO = "Quirova.librerias.interfazVok_v23447.ISO52016.vidrioSimplificado"
NUMERIC_FUNCTIONS = [(VIDRIO, nombre, n) for nombre, n in [
    ("anguloDeclinacion", 1), ("anguloAnochecer", 2), ("anguloAmanecer", 2), ("duracionDia", 2),
    ("anguloIncidenciaRadiacionSolar", 5), ("rIw", 1), ("rOw", 1), ("rLw", 1),
    ("determineLayerThickness", 1), ("determineLayerThermalConductivity", 1),
    ("determineLayerSolarTransmittance", 2), ("rIs", 2), ("rOs", 2),
    ("inwardFlowingFraction", 2), ("solarReflectances", 2), ("transmisionNormalizada", 3),
    ("reflexionNormalizada", 3), ("factorSolarCalculado", 2)]]

ODD_VALUES = [None, "", "1.5", [], (), {}, object(), 1j, math.nan, math.inf, -math.inf, 10**400,
              -10**400, 0, -0.0, 1e308, -1e308, 5e-324, True, np.float32(2.5),
              np.array([1.0, 2.0])]


@pytest.mark.parametrize("module, nombre, n", NUMERIC_FUNCTIONS)
def test_odd_arguments_give_an_exception_or_a_value(module, nombre, n):
    f = getattr(importlib.import_module(module), nombre)
    for posicion in range(n):
        for valor in ODD_VALUES:
            args = [3.0, 0.5, 0.1, 0.2, 0.3][:n]
            args[posicion] = valor
            try:
                resultado = f(*args)
            except (TypeError, ValueError, ZeroDivisionError, OverflowError):
                continue
            assert resultado is None or isinstance(resultado, (float, list))


# Calls that crashed the interpreter inside the argument-error path of the
# binding library (nanobind 2.12): a keyword name that cannot be encoded,
# and an argument whose class has a non-text __module__.
REGRESSIONS = [
    ("Quirova.librerias.interfazVok_v23447.rentabilidad", "formulaVan",
     "args, kw = (), {'\\ud800': 1.0}"),
    ("Quirova.librerias.interfazVok_v23447.caes.coeficientesZona", "coeficienteGgradosHora",
     "class Odd: pass\nOdd.__module__ = 5\nargs, kw = [1.0] * 29 + [Odd()], {}"),
]


@pytest.mark.parametrize("module, function, arguments", REGRESSIONS)
def test_argument_errors_that_crashed_the_binding_library(module, function, arguments):
    code = ("import importlib\n" + arguments + "\n"
            "f = getattr(importlib.import_module(%r), %r)\n"
            "try:\n    f(*args, **kw)\nexcept TypeError:\n    print('TypeError')\n"
            % (module, function))
    proc = run_python(code, check=False)
    assert proc.returncode == 0, proc.stderr[-2000:]
    assert proc.stdout.strip() == "TypeError"
