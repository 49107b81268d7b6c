"""Every public function of every built module documents itself in the
house shape (docs/guias/modulos.md, "Docstrings"): the signature line, a summary with the
result's unit, the equation when there is one, then

    Arguments:      one line per argument, with its unit and default
    Returns: ...    the result and its unit
    Raises: ...     the exceptions and when
    Reference: ...  the source followed

and, for the certificate writer's builders, the document calls they make
("Document calls:").  Modules are found in the build tree, so a new module
is checked by being built."""
import functools
import json
import re

import pytest

from conftest import run_python
from modulos import EXCEPTIONS, FUNCION_COMPILADA, built_modules

# Every public function of every built module but the exceptions
# (modulos.py, with their reasons) is checked.

LEE = r"""
import builtins, importlib, json, sys
builtins._ = lambda s: s
mod = importlib.import_module(sys.argv[1] if len(sys.argv) > 1 else MODULE)
docs = {}
for nombre in sorted(dir(mod)):
    v = getattr(mod, nombre)
    if not nombre.startswith("_") and """ + FUNCION_COMPILADA + r""":
        docs[nombre] = v.__doc__ or ""
print(json.dumps(docs))
"""


@functools.lru_cache(maxsize=None)
def _docstrings():
    casos = []
    for module in built_modules():
        if module in EXCEPTIONS:
            continue
        proc = run_python("MODULE = %r\n" % module + LEE)
        for nombre, doc in sorted(json.loads(proc.stdout).items()):
            casos.append(pytest.param(module, nombre, doc, id=module.split(".")[-1] + "." + nombre))
    return casos


def _parametros(firma):
    """Names of the parameters in nanobind's signature line."""
    dentro = firma[firma.index("(") + 1:]
    nivel, actual, partes, comillas = 0, "", [], None
    for ch in dentro:
        if comillas:
            actual += ch
            if ch == comillas:
                comillas = None
            continue
        if ch in "'\"":
            comillas = ch
        elif ch in "([{":
            nivel += 1
        elif ch in ")]}":
            if nivel == 0:
                break
            nivel -= 1
        elif ch == "," and nivel == 0:
            partes.append(actual)
            actual = ""
            continue
        actual += ch
    partes.append(actual)
    nombres = [re.split(r"[:=]", p)[0].strip().lstrip("*") for p in partes]
    return [n for n in nombres if n and n not in ("/", "*")]


def _apartado(lineas, patron):
    for i, linea in enumerate(lineas):
        if re.match(patron, linea):
            return i
    return None


@pytest.mark.parametrize("module, nombre, doc", _docstrings())
def test_docstring_has_the_house_shape(module, nombre, doc):
    lineas = doc.splitlines()
    assert lineas and lineas[0].startswith(nombre + "("), "signature line first"
    assert len(lineas) > 2 and lineas[1] == "" and lineas[2].strip(), "summary after the signature"
    argumentos = _apartado(lineas, r"Arguments\b.*:$")
    devuelve = _apartado(lineas, r"Returns: ")
    lanza = _apartado(lineas, r"Raises: ")
    referencia = _apartado(lineas, r"Reference: ")
    assert devuelve is not None, "a 'Returns: ' paragraph"
    assert lanza is not None and lanza > devuelve, "a 'Raises: ' paragraph after Returns"
    assert referencia is not None and referencia > lanza, "a 'Reference: ' line after Raises"
    parametros = _parametros(lineas[0])
    if parametros:
        assert argumentos is not None and argumentos < devuelve, "an 'Arguments:' list"
        lista = "\n".join(lineas[argumentos + 1:devuelve])
        for p in parametros:
            assert re.search(r"^\s+%s\b" % re.escape(p), lista, re.M), "argument %s" % p
    if module == "Quirova.emisorInforme" and nombre.startswith("get") \
            and nombre != "getModoObtencion":
        llamadas = _apartado(lineas, r"Document calls:")
        assert llamadas is not None and "xml." in "\n".join(lineas[llamadas:]), \
            "a builder says which document calls it makes"


def test_every_module_with_functions_is_checked():
    checked = set(p.values[0] for p in _docstrings())
    assert "Quirova.emisorInforme" in checked
    assert set(EXCEPTIONS) <= set(built_modules()), "an exception names no built module"
