# -*- coding: utf-8 -*-
"""Replays the corpus of calls and results (tests/corpus/*.json) against the
imported modules and reports every mismatch.  Runs unchanged on CPython 2.7
and 3; the corpus is written by genera.py from the CPython 3 build.

    python repite.py [corpus.json ...]      (all of tests/corpus by default)

Exit status 0 when every entry gives its result, 1 otherwise.

Values in the corpus (both interpreters decode them the same way):

    null, true, false          None, True, False
    {"int": "123"}             an integer (a CPython 2 long only beyond sys.maxint)
    {"float": "0x1.8p+1"}      a float, by float.hex(): "inf", "-inf", "nan", "-nan" too
    {"u": "..."}, {"b": "..."} Unicode text / byte text (bytes as latin-1 characters)
    [...]                      a list
    {"tuple": [...]}           a tuple
    {"dict": [[k, v], ...]}    a dict (compared whatever its order)
    {"np": "float64", "v": x}  a numpy scalar; {"ndarray": dtype, "shape": [...], "data": [...]}
    {"obj": kind, "args": [...]}  an argument built by FABRICAS below

An entry: {"id", "modulo", "llamada" (function) or "valor" (module
attribute, optionally seen through "vista"), "args", "kw", "espera"} where
"espera" is {"valor": v} (and "salida": printed text, if any) or {"error":
type name, "args": [...]}; {"error": ..., "enlace": true} is an argument
error of the binding library, compared by type and its first sentence
("<name>(): incompatible function arguments."), the part both pybind11 and
nanobind write the same.  An entry with "py27" carries the CPython 2.7
result where the interpreters differ by nature, with the reason ("por",
one of the file's "diferencias").

Floats are compared bit for bit (their float.hex and sign), never with a
tolerance.
"""
from __future__ import division, print_function

import datetime
import decimal
import fractions
import importlib
import io
import json
import math
import os
import sys

PY2 = sys.version_info[0] == 2
if PY2:  # pragma: no cover - CPython 2.7 only
    texto_t = unicode  # noqa: F821
    bytes_t = str
    enteros = (int, long)  # noqa: F821
else:
    texto_t = str
    bytes_t = bytes
    enteros = (int,)

CARPETA = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.dirname(os.path.dirname(CARPETA))


def _compartido(*partes):
    """A file of the shared reference data (QUIROVA_SHARED, beside the checkout by default)."""
    raiz = os.environ.get("QUIROVA_SHARED", os.path.join(os.path.dirname(RAIZ), "shared"))
    return os.path.join(raiz, *partes)

MODULOS = {
    "vidrioSimplificado": "Quirova.librerias.interfazVok_v23447.ISO52016.vidrioSimplificado",
    "pantallasSolares": "Quirova.librerias.interfazVok_v23447.EN13363.pantallasSolares",
    "transmisionPersianas": "Quirova.librerias.interfazVok_v23447.transmisionPersianas",
    "fraccionCierre": "Quirova.librerias.interfazVok_v23447.fraccionCierre",
    "rentabilidad": "Quirova.librerias.interfazVok_v23447.rentabilidad",
    "rutasFijas": "Quirova.rutasFijas",
    "listasCombustible": "Quirova.librerias.interfazVok_v23447.listasCombustible",
    "coeficientesZona": "Quirova.librerias.interfazVok_v23447.caes.coeficientesZona",
}

# The host's base folder while the corpus is replayed (rutasFijas reads it
# from the stand-in directory finder at import).
DIRECTORIO = "/corpus/Vok"

FRACCION_CAMPOS = ["zonaClimatica", "umbralActivacionProteccionSolar", "orientacion", "enero",
                   "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto",
                   "septiembre", "octubre", "noviembre", "diciembre"]


# ---- Arguments that JSON cannot hold ------------------------------------------

class SoloIndice(object):
    """A number known only by __index__ (no __float__, no __int__)."""

    def __init__(self, n):
        self.n = n

    def __index__(self):
        return self.n


class SoloFloat(object):
    """A number known only by __float__."""

    def __init__(self, x):
        self.x = x

    def __float__(self):
        return self.x


class FechaPropia(datetime.date):
    """A date subclass (not a date exactly)."""


def _funcion(nombre):
    funciones = {
        "10x+y": lambda x, y: 10 * x + y,
        "x*y+p": lambda x, y, p: x * y + p,
        "p": lambda x, y, p: p,
        "1/0": lambda x, y: 1 / 0,
        "x": lambda x: x,
        "'a'": lambda x, y: "a",
    }
    return funciones[nombre]


def _numpy(tipo, valor):
    import numpy
    return getattr(numpy, tipo)(valor)


def _array(datos, dtype=None):
    import numpy
    return numpy.array(datos, dtype=dtype)


FABRICAS = {
    "date": lambda *a: datetime.date(*a),
    "datetime": lambda *a: datetime.datetime(*a),
    "fecha_propia": lambda *a: FechaPropia(*a),
    "fraction": lambda *a: fractions.Fraction(*a),
    "decimal": lambda t: decimal.Decimal(t),
    "complex": lambda re, im: complex(re, im),
    "np": _numpy,
    "array": _array,
    "solo_indice": SoloIndice,
    "solo_float": SoloFloat,
    "object": object,
    "generador": lambda lista: (x for x in lista),
    "funcion": _funcion,
    "potencia": lambda base, exponente: base ** exponente,
    # A reference climate file (its path as native text, or as bytes).
    "clima": lambda nombre: str(_compartido("climate", nombre)),
    "clima_bytes": lambda nombre: _compartido("climate", nombre).encode("utf-8"),
}


# ---- Coding ---------------------------------------------------------------------

def hex_float(x):
    if x != x:
        return "-nan" if math.copysign(1.0, x) < 0 else "nan"
    return float.hex(x)


def decodifica(v):
    if v is None or isinstance(v, bool):
        return v
    if isinstance(v, list):
        return [decodifica(x) for x in v]
    if not isinstance(v, dict):
        raise ValueError("not a corpus value: %r" % (v,))
    if "int" in v:
        return int(v["int"])
    if "float" in v:
        t = v["float"]
        if t in ("nan", "-nan"):
            return math.copysign(float("nan"), -1.0 if t == "-nan" else 1.0)
        return float.fromhex(t)
    if "u" in v:
        return texto_t(v["u"])
    if "b" in v:
        return v["b"].encode("latin-1")
    if "tuple" in v:
        return tuple(decodifica(x) for x in v["tuple"])
    if "dict" in v:
        return dict((decodifica(k), decodifica(x)) for k, x in v["dict"])
    if "np" in v:
        return _numpy(v["np"], decodifica(v["v"]))
    if "obj" in v:
        return FABRICAS[v["obj"]](*[decodifica(a) for a in v.get("args", [])])
    raise ValueError("not a corpus value: %r" % (v,))


def _clave(v):
    return json.dumps(v, sort_keys=True)


def codifica(v):
    if v is None or isinstance(v, bool):
        return v
    if isinstance(v, float) and type(v) is float:
        return {"float": hex_float(v)}
    if type(v) in enteros:
        if PY2 and type(v) is not int and -sys.maxint - 1 <= v <= sys.maxint:  # noqa: F821
            # A long where CPython 2 itself would hold an int.
            return {"long": str(v)}
        return {"int": str(v)}
    if type(v) is texto_t:
        return {"u": v}
    if type(v) is bytes_t:
        return {"b": v.decode("latin-1")}
    if type(v) is list:
        return [codifica(x) for x in v]
    if type(v) is tuple:
        return {"tuple": [codifica(x) for x in v]}
    if type(v) is dict:
        pares = [[codifica(k), codifica(x)] for k, x in v.items()]
        return {"dict": sorted(pares, key=lambda p: _clave(p[0]))}
    modulo = type(v).__module__
    if modulo == "numpy":
        import numpy
        if isinstance(v, numpy.ndarray):
            return {"ndarray": str(v.dtype), "shape": list(v.shape),
                    "data": [codifica(x) for x in v.ravel().tolist()]}
        if isinstance(v, numpy.generic):
            return {"np": type(v).__name__, "v": codifica(v.item())}
    if isinstance(v, Marca):
        return v.codificado
    raise TypeError("no corpus form for %r (%s)" % (v, type(v).__name__))


class Marca(object):
    """An argument given by its corpus form (generator's case lists)."""

    def __init__(self, tipo, *args):
        self.codificado = {"obj": tipo, "args": [codifica(a) for a in args]}
        self.texto = "%s(%s)" % (tipo, ", ".join(repr(a) for a in args))

    def __repr__(self):
        return self.texto


# ---- Views of module values ---------------------------------------------------

def _campos(filas):
    return [[getattr(f, c) for c in FRACCION_CAMPOS] for f in filas]


VISTAS = {
    # The rows of the blinds-down table, by their fifteen fields.
    "campos": _campos,
    "len": len,
}


# ---- Replay ---------------------------------------------------------------------

class Salida(object):
    """Collects what a call prints (byte or Unicode text)."""

    def __init__(self):
        self.partes = []

    def write(self, s):
        if isinstance(s, bytes_t):
            s = s.decode("utf-8")
        self.partes.append(s)

    def flush(self):
        pass

    def texto(self):
        return u"".join(self.partes)


def _nativo(nombre):
    return str(nombre)


def ejecuta(modulo, entrada):
    """Runs one entry; returns its result in the form of "espera"."""
    salida = Salida()
    anterior = sys.stdout
    sys.stdout = salida
    try:
        try:
            if "valor" in entrada:
                r = modulo
                for parte in entrada["valor"].split("."):
                    r = getattr(r, parte)
                if entrada.get("vista"):
                    r = VISTAS[entrada["vista"]](r)
            else:
                f = getattr(modulo, entrada["llamada"])
                args = [decodifica(a) for a in entrada.get("args", [])]
                kw = dict((_nativo(k), decodifica(v)) for k, v in entrada.get("kw", {}).items())
                r = f(*args, **kw)
        finally:
            sys.stdout = anterior
    except Exception as e:  # every error is a result here
        return {"error": type(e).__name__, "args": [codifica_arg_error(a) for a in e.args]}
    resultado = {"valor": codifica(r)}
    if salida.texto():
        resultado["salida"] = salida.texto()
    return resultado


def codifica_arg_error(a):
    try:
        return codifica(a)
    except TypeError:
        return {"repr": repr(a)}


def _primera_frase(args):
    if not args or not isinstance(args[0], dict):
        return None
    texto = args[0].get("u", args[0].get("b"))
    if texto is None:
        return None
    return texto.split(". ")[0].split("\n")[0]


def _texto_de_mensaje(v):
    # An exception's message is the interpreter's text: byte text on
    # CPython 2 and Unicode on 3 by nature, so only its characters count.
    if isinstance(v, dict) and ("u" in v or "b" in v):
        return {"texto": v.get("u", v.get("b"))}
    return v


def coincide(espera, obtenido):
    if "error" in espera:
        if obtenido.get("error") != espera["error"]:
            return False
        if espera.get("enlace"):
            return _primera_frase(obtenido["args"]) == espera["frase"]
        if espera["error"] == "KeyError":  # the key itself: its kind counts
            return obtenido["args"] == espera["args"]
        return ([_texto_de_mensaje(a) for a in obtenido["args"]] ==
                [_texto_de_mensaje(a) for a in espera["args"]])
    return obtenido == espera


def esperado(entrada):
    if PY2 and "py27" in entrada:
        return entrada["py27"]["espera"]
    return entrada["espera"]


def repite(ruta, propone=False):
    """Replays one corpus file; returns the list of mismatches, each
    (entry id, expected, got)."""
    with io.open(ruta, encoding="utf-8") as f:
        corpus = json.load(f)
    modulo = importlib.import_module(MODULOS[corpus["modulo"]])
    fallos = []
    for entrada in corpus["entradas"]:
        espera = esperado(entrada)
        obtenido = ejecuta(modulo, entrada)
        if not coincide(espera, obtenido):
            fallos.append((entrada["id"], espera, obtenido))
    return corpus, fallos


def _corto(v, n=600):
    t = json.dumps(v, sort_keys=True, ensure_ascii=False)
    return t if len(t) <= n else t[:n] + "..."


def _escribe(texto):
    # On CPython 2 a pipe takes bytes: ids and values may hold any character.
    if PY2:
        sys.stdout.write(texto.encode("utf-8") + b"\n")
    else:
        print(texto)


def main(argv):
    volcado = None
    if argv[:1] == ["--fallos"]:  # also writes the mismatches, as JSON, to this file
        volcado, argv = argv[1], argv[2:]
    todos = []
    rutas = argv or sorted(os.path.join(CARPETA, f) for f in os.listdir(CARPETA)
                           if f.endswith(".json"))
    os.environ["QUIROVA_DIRECTORIO"] = DIRECTORIO  # the folder the corpus was written with
    total = 0
    malos = 0
    for ruta in rutas:
        corpus, fallos = repite(ruta)
        total += len(corpus["entradas"])
        malos += len(fallos)
        todos += [[corpus["modulo"], id_, obtenido] for id_, _, obtenido in fallos]
        for id_, espera, obtenido in fallos:
            _escribe(u"%s: %s\n  expected %s\n  got      %s" % (
                corpus["modulo"], id_, _corto(espera), _corto(obtenido)))
        naturales = sum(1 for e in corpus["entradas"] if "py27" in e)
        _escribe(u"%s: %d entries, %d mismatches%s" % (
            corpus["modulo"], len(corpus["entradas"]), len(fallos),
            (u", %d with their CPython 2.7 result" % naturales) if PY2 else u""))
    if volcado:
        with io.open(volcado, "w", encoding="utf-8") as f:
            f.write(texto_t(json.dumps(todos, indent=0, sort_keys=True)))
    _escribe(u"Python %d.%d: %d entries, %d mismatches" % (sys.version_info[0], sys.version_info[1],
                                                        total, malos))
    return 1 if malos else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
