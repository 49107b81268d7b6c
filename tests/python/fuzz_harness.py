# -*- coding: utf-8 -*-
"""Hostile-input harness for every built module.

Finds every public function and class of every extension module under the
staging tree by itself and calls them, by position and by keyword, with
generated values: odd numbers, odd text, containers that refer to
themselves, numpy values and host-like objects whose protocol methods
raise, return the wrong type or change the list being read.  Instances of
the modules' classes get calls of their own methods; codec error handlers
the modules register are called too.  All calls of a run happen in one
process, so a fault that corrupts memory and shows only later, or at
interpreter exit, is seen too.

A hostile host environment: for a call of a function that reads library
functions at call time (USOS: json, the urllib.error classes, os.path, io,
os.write, the wx font constants, print, logging, ...), one of them is
replaced by one that raises, returns the wrong type, returns something
integer-like (a descriptor of the process, or 0) or calls the function
under test again.  After one call of everything and the writer's sweep,
every such name is replaced in every mode once (the environment sweep);
then one random call in four of those functions gets a random replacement.

A call may return or raise an ordinary Python exception.  A fault is:
  - the process dying (a crash) or a call not finishing within --hang
    seconds (faulthandler ends the process with the stacks);
  - SystemError (the interpreter's report of an error set without being
    raised, or of a result returned with an error set);
  - an exception that is not an Exception (SystemExit, KeyboardInterrupt);
  - an error reported without being raised (printed by the interpreter,
    or passed to sys.unraisablehook);
  - a C++ exception's text in a message (std::..., vector::_M_...);
  - an argument-error message naming another function;
  - a closed file descriptor of the process;
  - SystemError, a non-Exception or C++ text in a failure a module caught
    and logged.

Run it by itself:

    QUIROVA_STAGE=build/stage .venv/bin/python tests/python/fuzz_harness.py \
        --calls 1000000 --seed 7

It prints one JSON line: calls made, per module calls, distinct input kinds
tried and the faults found (each with the call that showed it).  The exit
status is 0 when no fault was found, 1 otherwise.

The same harness runs on the host's CPython 2.7 against the modules built
for it (tests/py27/test_fuzz27.py), where the interpreter differs by
nature: the library names the modules read there (urllib2, httplib,
cPickle, __builtin__, ...), the text values both as byte text (str) and as
unicode, classic classes among the host-like values; it has no
faulthandler, so a hang ends the process by the timer's signal itself
(the trail names the call), and no sys.unraisablehook, so an error reported
without being raised is read from what the interpreter prints on stderr
("Exception ... ignored").  With QUIROVA_PY27_WX=no (a 2.7 run without
wxPython) wx cannot be imported and the text control's module is left out,
and said so ("left_out"), not counted as a fault.
"""
from __future__ import absolute_import, division, print_function

import argparse
import codecs
import gc
import importlib
import inspect
import json
import logging
import math
import os
import pickle
import random
import re
import shutil
import signal
import socket
import sys
import tempfile
import threading
import time

from modulos import ROOT, STAGE, built_modules

PY2 = sys.version_info[0] == 2
if PY2:
    import __builtin__ as builtins
    import BaseHTTPServer
    import SocketServer as socketserver
    # The classes below are new-style, as on CPython 3 (classic ones are
    # values of their own, in make_values).
    __metaclass__ = type
    faulthandler = None
    TEXTO = basestring  # noqa: F821 - CPython 2's text kinds
else:
    import builtins
    import faulthandler
    import http.server
    import socketserver
    BaseHTTPServer = http.server
    TEXTO = str
    unicode = str

# A run without wxPython on 2.7: wx cannot be imported, and the text
# control's module is left out (tests/py27/conftest.py's SIN_WX).
SIN_WX = PY2 and os.environ.get("QUIROVA_PY27_WX") == "no"
if SIN_WX:
    sys.modules["wx"] = None  # `import wx` raises ImportError, as without it

# Not in CPython 2's os module; the harness reads /proc, so Linux's value.
O_CLOEXEC = getattr(os, "O_CLOEXEC", 0o2000000)

HOST = os.path.join(ROOT, "host")

# Marks of a C++ exception's own text (substrings: cheaper than a pattern
# on long messages).
CPP_TEXT = ("std::", "_M_", "basic_string", "bad_alloc", "bad_cast", "bad_variant",
            "terminate called", "nanobind::", "nb::")
if PY2:
    CPP_TEXT += ("pybind11::", "py::")
INCOMPATIBLE = re.compile(r"(\w+)\(\): incompatible function arguments")


# --------------------------------------------------------------------------
# Hostile host-like values

class Falla(Exception):
    """What the hostile objects raise."""


def _raise(*_a, **_k):
    raise Falla("hostile")


class FloatRaises:
    __float__ = _raise
    __index__ = _raise
    __int__ = _raise
    __long__ = _raise


class FloatWrongType:
    def __float__(self):
        return "1.5"

    def __index__(self):
        return 2.5


class EqRaises:
    __eq__ = _raise
    __ne__ = _raise
    __hash__ = object.__hash__


class BoolRaises:
    __bool__ = __nonzero__ = _raise


class EqOdd:
    """== returns an object whose truth value raises."""

    def __eq__(self, other):
        return BoolRaises()

    __hash__ = object.__hash__


class StrRaises:
    __str__ = _raise
    __repr__ = _raise
    __format__ = _raise
    __unicode__ = _raise


class StrWrongType:
    def __str__(self):
        return 5

    def __repr__(self):
        return None

    __unicode__ = __str__


class LenOdd:
    def __init__(self, n):
        self.n = n

    def __len__(self):
        return self.n

    def __getitem__(self, i):
        if 0 <= i < 3:
            return 1.0
        raise IndexError(i)


class IterRaises:
    __iter__ = _raise
    __len__ = lambda self: 3
    __getitem__ = _raise


class IterYieldsThenRaises:
    def __iter__(self):
        yield 1.0
        yield "x"
        raise Falla("mid-iteration")


class GetattrRaises:
    __getattr__ = _raise


class GetattrNone:
    def __getattr__(self, name):
        return None


class GetattrSelf:
    def __getattr__(self, name):
        return self

    def __call__(self, *a, **k):
        return self

    def __iter__(self):
        return iter([self, self])

    def __getitem__(self, i):
        if isinstance(i, int) and i > 40:
            raise IndexError(i)
        return self


class DeepcopyRaises:
    __deepcopy__ = _raise
    __reduce_ex__ = _raise


class MutatingList(list):
    """A list that empties itself while it is being read."""

    def __iter__(self):
        it = list.__iter__(list(self))
        del self[:]
        return it

    def __getitem__(self, i):
        v = list.__getitem__(self, i)
        del self[:]
        return v


class FloatClears:
    """A number that empties the list it sits in when read."""

    def __init__(self):
        self.host = None

    def __float__(self):
        if self.host is not None:
            del self.host[:]
        return 1.0


class TextoRaro(str):
    """Text whose string methods answer None (a host's str subclass)."""


for _m in ("rfind", "find", "rindex", "index", "split", "rsplit", "partition", "rpartition",
           "encode", "lower", "upper", "strip", "replace", "startswith", "endswith", "join",
           "count", "format"):
    setattr(TextoRaro, _m, lambda self, *a, **k: None)


class Entero:
    """Integer-like: __index__ and __int__ give n (a descriptor of the
    process, or 0); with `al_leer`, that is called first (a value that calls
    back into the module while it is being read)."""

    def __init__(self, n, al_leer=None):
        self.n = n
        self.al_leer = al_leer

    def __index__(self):
        if self.al_leer is not None:
            self.al_leer()
        return self.n

    __int__ = __long__ = __index__


if PY2:
    # Classic classes (made as such: the module's metaclass above makes the
    # others new-style).
    import types

    def _clasica_texto(self):
        return "C:\\img\\c.png"

    Clasica = types.ClassType("Clasica", (), {"__getattr__": lambda self, name: _raise()})
    ClasicaTexto = types.ClassType("ClasicaTexto", (), {
        "__str__": _clasica_texto, "__float__": lambda self: 1.5})


class ComoExcepcion:
    """Has the attributes of a codec error (start, end, object, reason,
    encoding) but is no exception."""

    def __init__(self, start, end):
        self.start, self.end = start, end
        self.object, self.reason, self.encoding = b"a\x81b", "undefined", "cp1252"


def _unicode_error(cls):
    if cls is UnicodeDecodeError:
        e = UnicodeDecodeError("cp1252", b"a\x81b", 1, 2, "undefined")
        e.start, e.end = 7, 1                 # beyond the data, end before start
        return e
    return UnicodeEncodeError("latin1", u"a\u20acb", 1, 2, "not latin1")


def _self_list():
    a = [1.0, "x"]
    a.append(a)
    return a


def _self_dict():
    d = {"a": 1}
    d["self"] = d
    return d


def _clearing_list():
    f = FloatClears()
    lst = [f, f, f, 2.0, 3.0]
    f.host = lst
    return lst


def _deep(n):
    v = 1.0
    for _ in range(n):
        v = [v]
    return v


def make_values(urls, descriptor):
    import fractions
    import datetime
    import decimal
    vals = {
        "none": lambda: None,
        "true": lambda: True,
        "false": lambda: False,
        "int0": lambda: 0,
        "int_neg": lambda: -7,
        "int_big": lambda: 2 ** 70,
        "int_neg_big": lambda: -2 ** 70,
        "int_huge": lambda: 10 ** 400,
        "float": lambda: 2.5,
        "float_neg": lambda: -1e6,
        "nan": lambda: float("nan"),
        "inf": lambda: float("inf"),
        "ninf": lambda: -float("inf"),
        "negzero": lambda: -0.0,
        "subnormal": lambda: 5e-324,
        "tiny": lambda: 1e-300,
        "huge": lambda: 1e308,
        "text_empty": lambda: "",
        "text_ascii": lambda: "x",
        "text_num": lambda: "3.5",
        "text_num2": lambda: "1_0",
        "text_zone": lambda: "D3",
        "text_nonascii": lambda: u"Peñíscola ÁÉÍÓÚ €",
        "text_surrogate": lambda: u"\ud800",
        "text_mega": lambda: u"é" * (1 << 20),
        "bytes_empty": lambda: b"",
        "bytes_bad": lambda: b"\xff\xfe\x81",
        "bytes_num": lambda: b"2.5",
        "bytearray": lambda: bytearray(b"12"),
        "list_empty": lambda: [],
        "list_floats": lambda: [1.0, 2.0, 3.0],
        "list_mixed": lambda: [1, "2", None, b"3"],
        "list_self": _self_list,
        "list_deep": lambda: _deep(200),
        "list_long": lambda: [0.5] * 5000,
        "tuple3": lambda: (2020, 5, 3),
        "tuple_empty": lambda: (),
        "dict_empty": lambda: {},
        "dict_mixed": lambda: {"a": 1, 2: "b", None: []},
        "dict_self": _self_dict,
        "set": lambda: {1, 2},
        "fraction": lambda: fractions.Fraction(1, 3),
        "decimal": lambda: decimal.Decimal("NaN"),
        "date": lambda: datetime.date(2024, 2, 29),
        "object": lambda: object(),
        "lambda": lambda: (lambda *a, **k: 1.0),
        "float_raises": FloatRaises,
        "float_wrong": FloatWrongType,
        "eq_raises": EqRaises,
        "eq_odd": EqOdd,
        "bool_raises": BoolRaises,
        "str_raises": StrRaises,
        "str_wrong": StrWrongType,
        "len_neg": lambda: LenOdd(-1),
        "len_huge": lambda: LenOdd(2 ** 62),
        "iter_raises": IterRaises,
        "iter_mid": IterYieldsThenRaises,
        "getattr_raises": GetattrRaises,
        "getattr_none": GetattrNone,
        "getattr_self": GetattrSelf,
        "deepcopy_raises": DeepcopyRaises,
        "list_mutating": lambda: MutatingList([1.0, 2.0, 3.0, 4.0]),
        "list_clearing": _clearing_list,
        "list_hostile": lambda: [FloatRaises(), EqRaises(), StrRaises()],
        "text_odd": lambda: TextoRaro("C:\\img\\a.png"),
        "int_like": lambda: Entero(descriptor),
        "exc_like": lambda: ComoExcepcion(1.5, 2),
        "exc_like_int": lambda: ComoExcepcion(1, 2),
        "exc_decode": lambda: _unicode_error(UnicodeDecodeError),
        "exc_encode": lambda: _unicode_error(UnicodeEncodeError),
        "exc_plain": lambda: ValueError("plain"),
        "records": lambda: [{"pk": 1, "fields": {"nombre": "a", "imagen": TextoRaro("C:\\b.png")}},
                            {"pk": 2, "fields": {"imagen": b"x\\y.png"}}],
    }
    if PY2:
        # Text of both kinds (the plain literals above are byte text there),
        # and classic instances, whose every special method is looked up
        # through __getattr__.
        vals.update({
            "unicode_ascii": lambda: u"x",
            "unicode_num": lambda: u"3.5",
            "unicode_zone": lambda: u"D3",
            "bytes_nonascii": lambda: u"Peñíscola €".encode("cp1252"),
            "bytes_utf8": lambda: u"Peñíscola".encode("utf-8"),
            "classic_raises": Clasica,
            "classic_text": lambda: ClasicaTexto(),
        })
    try:
        import numpy as np
        vals.update({
            "np_f64": lambda: np.float64(1.5),
            "np_f32_nan": lambda: np.float32("nan"),
            "np_i64": lambda: np.int64(-3),
            "np_bool": lambda: np.bool_(True),
            "np_arr": lambda: np.linspace(0.0, 1.0, 12),
            "np_arr_empty": lambda: np.zeros(0),
            "np_arr_2d": lambda: np.ones((3, 4)),
            "np_arr_0d": lambda: np.array(2.0),
            "np_arr_obj": lambda: np.array([None, "a", 1.0], dtype=object),
            "np_arr_int": lambda: np.arange(5),
        })
    except ImportError:  # pragma: no cover
        pass
    for i, u in enumerate(urls):
        vals["url%d" % i] = (lambda u=u: u)
    return vals


# --------------------------------------------------------------------------
# A loopback peer answering badly

# Reply bodies by the last path component of the request.
_BODIES = {
    "json": json.dumps({"access_token": "t", "token_type": "Bearer", "active": True,
                        "esVersionActual": "True", "version": "1", "error": "e",
                        "listado": [], "resultado": "ok"}).encode(),
    "list": b"[1, 2, 3]",
    "html": b"<html><body>no</body></html>",
    "true": b"True\n",
    "huge": b"[" + b"0," * (3 << 20) + b"0]",
    "trickle": b'{"a": 1}',
    "bad": b"\xff\xfe{",
}


class _Malo(BaseHTTPServer.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def _answer(self):
        n = int(self.headers.get("Content-Length") or 0)
        if n:
            self.rfile.read(n)
        kind = self.path.rsplit("/", 1)[-1] or "json"
        if kind.startswith("reset"):
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       b"\x01\x00\x00\x00\x00\x00\x00\x00")
            self.connection.close()
            self.close_connection = True
            return
        if kind.startswith("garbage"):
            self.wfile.write(b"\x00\xffHTTP/9 nonsense\r\n\r\n\xfe")
            self.close_connection = True
            return
        body = _BODIES.get(kind.split("?")[0], _BODIES["json"])
        status = 500 if kind.startswith("err") else 200
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if kind.startswith("trickle"):
            for i in range(0, len(body), 2):
                self.wfile.write(body[i:i + 2])
                self.wfile.flush()
                time.sleep(0.01)
        else:
            self.wfile.write(body)

    do_GET = do_POST = do_PUT = _answer


class _Servidor(socketserver.ThreadingMixIn, BaseHTTPServer.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def start_peer():
    srv = _Servidor(("127.0.0.1", 0), _Malo)
    hilo = threading.Thread(target=srv.serve_forever)
    hilo.daemon = True
    hilo.start()
    base = "http://127.0.0.1:%d/" % srv.server_address[1]
    kinds = ["json", "list", "html", "true", "huge", "trickle", "bad", "reset", "garbage",
             "err500"]
    return srv, [base + k for k in kinds] + [base]


# --------------------------------------------------------------------------
# Discovery

def parameters(f):
    """Parameter names of a function or class, if it tells them."""
    if PY2:
        return _parameters_py2(f)
    try:
        return [p for p in inspect.signature(f).parameters if p not in ("self", "args", "kwargs")]
    except (TypeError, ValueError):
        pass
    sig = getattr(f, "__nb_signature__", None)
    names = []
    if sig:
        for s in sig:
            names += re.findall(r"(\w+)\s*:", s[0].split("(", 1)[-1])
    return names


def _parameters_py2(f):
    """CPython 2 has no inspect.signature: a Python function's (or class's
    constructor's) argument list, else the signature lines that open a
    compiled function's docstring ("name(a: float, ...) -> ...", one per
    overload, numbered)."""
    fuera = ("self", "args", "kwargs")
    init = getattr(f, "__init__", None) if inspect.isclass(f) else None
    for g in (f, init):
        g = getattr(g, "__func__", g)
        if inspect.isfunction(g):
            return [p for p in inspect.getargspec(g).args if p not in fuera]
    nombre = "__init__" if init is not None else getattr(f, "__name__", "")
    names = []
    for linea in ((init if init is not None else f).__doc__ or "").splitlines():
        if re.match(r"(\d+\. )?%s\(" % re.escape(nombre), linea.strip()):
            cabeza = linea.split("(", 1)[1].rsplit(")", 1)[0]
            names += [n for n in re.findall(r"(\w+)\s*:", cabeza) if n not in fuera + tuple(names)]
    return names


def targets(mod):
    out = []
    for n in sorted(dir(mod)):
        if n.startswith("_"):
            continue
        v = getattr(mod, n)
        if inspect.ismodule(v):
            continue
        if callable(v):
            # Classes and functions defined by the module itself, not
            # names the module imported from the host.
            owner = getattr(v, "__module__", None)
            if inspect.isclass(v) and owner != mod.__name__:
                continue
            if type(v).__name__ == "function" and owner != mod.__name__:
                continue
            out.append((n, v))
    return out


# --------------------------------------------------------------------------
# The certificate writer on damaged sample buildings and odd documents

class DocumentoHostil:
    """A host document whose section methods raise, return odd values or
    hold odd state, chosen per document."""

    def __init__(self, *a, **k):
        self._rnd = random.Random(len(a) * 7919 + id(self) % 1000)
        self.logErrores = self._rnd.choice([[], None, (), "texto", GetattrRaises(), [1, 2]])

    def __getattr__(self, name):
        modo = self._rnd.randint(0, 4)
        if modo == 0:
            raise Falla(name)
        if modo == 1:
            return None                      # not callable
        if modo == 2:
            return lambda *a, **k: GetattrSelf()
        if modo == 3:
            return lambda *a, **k: _raise()
        return lambda *a, **k: None


def _objetos(raiz, profundidad=4):
    """(owner, key) pairs reachable from raiz: attributes and list items."""
    vistos, pares, pendientes = set(), [], [(raiz, 0)]
    while pendientes:
        obj, d = pendientes.pop()
        if id(obj) in vistos or d > profundidad:
            continue
        vistos.add(id(obj))
        if isinstance(obj, list):
            for i, v in enumerate(obj):
                pares.append((obj, i))
                pendientes.append((v, d + 1))
        elif hasattr(obj, "__dict__") and not inspect.isclass(obj) and not callable(obj):
            for k, v in list(vars(obj).items()):
                pares.append((obj, k))
                pendientes.append((v, d + 1))
    return pares


class Hostil:
    """A value every protocol of which raises: attributes, numbers, text,
    length, iteration, items, comparison, truth, copying."""
    __getattr__ = __float__ = __index__ = __int__ = __str__ = __repr__ = __format__ = _raise
    __len__ = __iter__ = __getitem__ = __eq__ = __ne__ = __bool__ = __deepcopy__ = _raise
    __nonzero__ = __long__ = __unicode__ = _raise
    __hash__ = object.__hash__


_MUESTRAS = {}
# CPython 2's default (0, text) is slow on large objects.
PROTOCOLO = pickle.HIGHEST_PROTOCOL if PY2 else pickle.DEFAULT_PROTOCOL

# The writer's arguments and the attribute groups below them that the sweep
# damages in turn.
ARGUMENTOS = ("edificio", "datosAdmin", "conjuntosMedidas", "configuracionInforme")
MODOS = ("missing", "wrong type", "raising", "recursive")


def muestra(nombre):
    """A fresh copy of a sample building (unpickling a kept copy is much
    faster than loading it again)."""
    import ejemplos
    if nombre not in _MUESTRAS:
        _MUESTRAS[nombre] = pickle.dumps(ejemplos.cargaEdificio(nombre), PROTOCOLO)
    return pickle.loads(_MUESTRAS[nombre])


def writer_sweep():
    """(sample, path, mode) for every attribute group of the samples in
    turn, each missing, of the wrong type, raising and recursive: the
    writer's arguments, every attribute of the building and of its data
    records, every position of the administrative and settings lists,
    every measure set and its attributes."""
    import ejemplos
    m = muestra(ejemplos.EJEMPLOS[0])
    rutas = [(a,) for a in ARGUMENTOS]
    for a in sorted(vars(m.edificio)):
        rutas.append(("edificio", a))
        v = getattr(m.edificio, a)
        if hasattr(v, "__dict__"):
            rutas += [("edificio", a, b) for b in sorted(vars(v))]
        elif isinstance(v, list):
            rutas += [("edificio", a, i) for i in range(len(v))]
    for a in ("datosAdmin", "configuracionInforme", "conjuntosMedidas"):
        rutas += [(a, i) for i in range(len(getattr(m, a)))]
    for i, c in enumerate(m.conjuntosMedidas):
        rutas += [("conjuntosMedidas", i, b) for b in sorted(vars(c))]
    return [(ejemplos.EJEMPLOS[n % len(ejemplos.EJEMPLOS)], ruta, modo)
            for n, (ruta, modo) in enumerate((r, mo) for r in rutas for mo in MODOS)]


def damage(m, ruta, modo):
    """Applies one sweep change to the sample namespace m."""
    owner = m
    for paso in ruta[:-1]:
        owner = owner[paso] if isinstance(owner, list) else getattr(owner, paso)
    key = ruta[-1]
    if isinstance(owner, list):
        old = owner[key]
        if modo == "missing":
            del owner[key:]                   # the list ends before it
            return
        new = {"wrong type": "x" if not isinstance(old, TEXTO) else 12345,
               "raising": Hostil(), "recursive": owner}[modo]
        owner[key] = new
        return
    old = getattr(owner, key)
    if modo == "missing":
        if owner is m:
            setattr(owner, key, None)         # an argument: None
        else:
            delattr(owner, key)
        return
    new = {"wrong type": "x" if not isinstance(old, TEXTO) else 12345,
           "raising": Hostil(), "recursive": owner}[modo]
    setattr(owner, key, new)


def writer_sweep_call(item, ei, work):
    """The driver on a sample with one sweep change, as (name, description,
    thunk)."""
    nombre, ruta, modo = item
    m = muestra(nombre)
    damage(m, ruta, modo)
    texto = "emisorInforme on %s with %s %s" % (nombre, ".".join(map(str, ruta)), modo)

    def llamada():
        ei.emisorInforme(os.path.join(work, "barrido.vok"), m.edificio, m.datosAdmin,
                         m.conjuntosMedidas, m.configuracionInforme, "CertificacionNuevo")

    return "emisorInforme", texto, llamada


def writer_call(rnd, values, kinds, ei, work):
    """A driver or builder call on a damaged sample building, as
    (name, description, thunk); the thunk makes the call."""
    import ejemplos
    muestra_ = muestra(rnd.choice(list(ejemplos.EJEMPLOS)))
    raiz = rnd.choice([muestra_.edificio, muestra_.edificio, muestra_.datosAdmin,
                       muestra_.conjuntosMedidas, muestra_.configuracionInforme])
    pares = _objetos(raiz)
    hecho = []
    for _ in range(rnd.randint(1, 3)):
        if not pares:
            break
        owner, key = rnd.choice(pares)
        modo = rnd.randint(0, 3)
        kind = rnd.choice(kinds)
        if isinstance(owner, list):
            owner[key] = muestra_.edificio if modo == 0 else values[kind]()
        elif modo == 0:
            delattr(owner, key)
            kind = "deleted"
        elif modo == 1:
            setattr(owner, key, owner)       # refers to itself
            kind = "self"
        else:
            setattr(owner, key, values[kind]())
        hecho.append("%s=%s" % (key, kind))
    hostil = rnd.random() < 0.3
    original = getattr(ei, "ArchivoXML", None)
    nombres = [n for n in dir(ei) if n.startswith("get") and callable(getattr(ei, n))]
    nombre = "emisorInforme" if rnd.random() < 0.5 or not nombres else rnd.choice(nombres)
    texto = "%s on a building with %s%s" % (nombre, ", ".join(hecho) or "nothing changed",
                                            ", odd document" if hostil else "")

    def llamada():
        if hostil:
            ei.ArchivoXML = DocumentoHostil
        try:
            if nombre == "emisorInforme":
                ruta = os.path.join(work, "proyecto%d.vok" % rnd.randint(0, 3))
                ei.emisorInforme(ruta, muestra_.edificio, muestra_.datosAdmin,
                                 muestra_.conjuntosMedidas, muestra_.configuracionInforme,
                                 "CertificacionNuevo")
                return
            doc = DocumentoHostil() if hostil or not original else original()
            known = {"xml": doc, "objEdificio": muestra_.edificio,
                     "datosAdmin": muestra_.datosAdmin,
                     "listadoConjuntoMedidas": muestra_.conjuntosMedidas,
                     "configuracionInforme": muestra_.configuracionInforme}
            args = [known[p] if p in known else values[rnd.choice(kinds)]()
                    for p in parameters(getattr(ei, nombre))]
            getattr(ei, nombre)(*args)
        finally:
            ei.ArchivoXML = original

    return nombre, texto, llamada


# --------------------------------------------------------------------------
# Element data files: damaged pickles for extraeInformacionJsonDB

ELEMENTOS = "Quirova.librerias.interfazVok_v23447.libreriaVOKA.almacenElementos"
_CODIGO_EJECUTADO = []


def marca(*a, **k):
    """What a data file must never reach: it names this function."""
    _CODIGO_EJECUTADO.append(a)
    return 1.0


# A file of the old add-on (Python 2, text mode): byte strings in cp1252,
# dates, Decimal, sets.
_PY2 = (b"(dp0\nS'nombre'\np1\nS'Ca\\xf1\\xf3n \\x80'\np2\nsS'n'\np5\nL10L\nsS'ok'\np6\nI01\n"
        b"sS'fecha'\np7\ncdatetime\ndatetime\np8\n(S'\\x07\\xe3\\x0c\\x1f\\x17;:\\x00\\x00\\x81'\n"
        b"p9\ntp10\nRp11\nsS'dia'\np12\ncdatetime\ndate\np13\n(S'\\x07\\xe8\\x02\\x1d'\np14\ntp15\n"
        b"Rp16\nsS'precio'\np17\ncdecimal\nDecimal\np18\n(S'1.10'\np19\ntp20\nRp21\n"
        b"sS'grupos'\np22\nc__builtin__\nset\np23\n((lp24\nI1\naF2.5\natp25\nRp26\nsS'lista'\n"
        b"p27\n(lp28\nNaI00\nas.")


def data_file_seeds():
    import datetime
    import decimal
    valor = [{"pk": 1, "fields": {"nombre": u"Ladrillo \xf1", "imagen": "C:\\img\\a.png",
                                 "fecha": datetime.date(2020, 2, 29)}},
             (1.5, None, True, 2 ** 70), {"a": b"\x00\r\n", "b": {1, 2}, "c": decimal.Decimal("1.1")}]
    semillas = [pickle.dumps(valor, p) for p in (0, 1, 2, 4) if p <= pickle.HIGHEST_PROTOCOL] + [_PY2]
    semillas += [x.replace(b"\n", b"\r\n") for x in semillas]
    # naming a function: must be refused before anything runs
    semillas += [b"c__main__\nmarca\n(S'x'\ntR.", b"(lp0\nc__main__\nmarca\n(tRa.",
                 b"cfuzz_harness\nmarca\n(tR.", b"\x80\x02c__main__\nmarca\nq\x00)\x81q\x01."]
    return semillas


def damaged(rnd, semillas):
    data = bytearray(rnd.choice(semillas))
    for _ in range(rnd.randint(0, 3)):
        op = rnd.randint(0, 5)
        i = rnd.randrange(len(data) + 1)
        if op == 0 and data:
            data[min(i, len(data) - 1)] = rnd.randrange(256)
        elif op == 1:
            del data[i:i + rnd.randint(1, 16)]
        elif op == 2:
            data[i:i] = data[i:i + rnd.randint(1, 32)]
        elif op == 3:
            data[i:i] = rnd.choice([b"(", b")", b"l", b"d", b"t", b"s", b"a", b"S'", b"V", b"I", b"F",
                                    b"N", b".", b"p9\n", b"g9\n", b"c", b"R", b"b", b"\x80\x05",
                                    b"\xff\xff\xff\x7f", b"\r\n", b"\n", b"0", b"2", b"e", b"u"])
        elif op == 4:
            del data[i:]
        else:
            data[i:i] = data[i:]              # the rest again
    return bytes(data)


def data_file_call(rnd, semillas, mod, work):
    """extraeInformacionJsonDB on a damaged data file, as (name,
    description, thunk)."""
    data = damaged(rnd, semillas)
    carpeta = os.path.join(work, "elementos")
    _carpeta(os.path.join(carpeta, "bd"))
    with open(os.path.join(carpeta, "bd", "x.dat"), "wb") as f:
        f.write(data)

    def llamada():
        try:
            mod.extraeInformacionJsonDB(carpeta, "x.dat")
        finally:
            if _CODIGO_EJECUTADO:
                del _CODIGO_EJECUTADO[:]
                raise SystemError("the data file ran code it names")

    return "extraeInformacionJsonDB", "a data file of %d bytes %r" % (len(data), data[:200]), llamada


# --------------------------------------------------------------------------
# Element records: cargarElementosBD on a stand-in model class

def element_records_call(rnd, values, kinds, mod):
    """cargarElementosBD on a list of element records, some damaged (no
    "pk", odd "fields", odd records, odd "imagen" values such as a str
    subclass whose methods answer None), with a stand-in model class, as
    (name, description, thunk)."""
    existe = rnd.random() < 0.5

    def init(self, **campos):
        pass

    modelo = type(rnd.choice(["Material", "GrupoMaterial", "Vidrio", "Cerramiento"]), (), {
        "__init__": init,
        "existeTablaSqlite": classmethod(lambda cls: existe),
        "crearTablaSqlite": classmethod(lambda cls: None),
        "rellenarTablaSqlite": classmethod(lambda cls: None),
    })
    imagenes = ["C:\\Users\\a\\img.png", "img/b.png", "", b"c\\d.png", None, TextoRaro("C:\\e.png")]
    registros, hecho = [], []
    for i in range(rnd.randint(0, 4)):
        campos = {"nombre": "e%d" % i}
        if rnd.random() < 0.8:
            campos["imagen"] = (rnd.choice(imagenes) if rnd.random() < 0.6
                                else values[rnd.choice(kinds)]())
            hecho.append("imagen %s" % type(campos["imagen"]).__name__)
        registro = {"pk": i, "fields": campos}
        dano = rnd.randint(0, 6)
        if dano == 0:
            del registro["pk"]
            hecho.append("no pk")
        elif dano == 1:
            k = rnd.choice(kinds)
            registro["fields"] = values[k]()
            hecho.append("fields " + k)
        elif dano == 2:
            k = rnd.choice(kinds)
            registro = values[k]()
            hecho.append("record " + k)
        registros.append(registro)
    k = rnd.choice(["dict_empty", "dict_empty", "grupo"] + kinds)
    extra = {"grupo": 1} if k == "grupo" else values[k]()
    texto = "cargarElementosBD on class %s, %d records (%s), kwargs %s" % (
        modelo.__name__, len(registros), ", ".join(hecho) or "plain", k)
    return "cargarElementosBD", texto, lambda: mod.cargarElementosBD(modelo, registros, extra)


# --------------------------------------------------------------------------
# The hostile host environment: for a call, one library function (or
# constant) that the called function reads at call time is replaced by one
# that raises, returns the wrong type, returns something integer-like (a
# descriptor of the process, or 0) or calls the function under test again.

REMOTO = "Quirova.librerias.miDjangoModel_v122.enlaceRemoto"
RAIZ_REMOTO = "Quirova.enlaceRemoto"
CAE = "Quirova.librerias.interfazVok_v23447.caes.enlaceRemoto"
CAMPO = "Quirova.miWx.campoValidado"
FRACCION = "Quirova.librerias.interfazVok_v23447.fraccionCierre"
ESCRITOR = "Quirova.emisorInforme"

# The library names each kind of work reads.
_PETICION = ["json.loads", "urllib.error.URLError", "urllib.error.HTTPError",
             "http.client.HTTPMessage", "io.BytesIO"]
LIBRERIA = {
    "data file": ["os.path.join", "io.open", "io.BytesIO", "io.BufferedReader"],
    "save": ["os.path.join", "os.path.exists", "os.makedirs", "os.path.realpath",
             "os.path.dirname", "os.path.basename", "os.stat", "os.urandom", "os.write",
             "os.fsync", "os.replace", "pickle.dumps"],
    "request": _PETICION,
    "version check": _PETICION + ["logging.warning"],
    "CAE": ["json.loads", "json.detect_encoding", "codecs.lookup", "email.message.Message",
            "urllib.parse.urljoin", "builtins.print", "builtins.open", "os.fspath", "os.fsdecode",
            "os.path.basename", "wx.MessageDialog"],
    "fonts": ["wx.Font", "wx.FONTFAMILY_SWISS", "wx.FONTSTYLE_NORMAL", "wx.FONTWEIGHT_BOLD",
              "wx.FONTWEIGHT_NORMAL"],
    "climate file": ["os.fsencode", "os.fspath"],
    "writer": ["logging.warning"],
}

if PY2:
    # What the build for CPython 2.7 reads instead: urllib2's Request and
    # error classes, urllib's proxy settings, httplib's message (made from
    # its header lines in a cStringIO), the body in _io's BytesIO; cPickle's
    # unpickler on a cStringIO; os.rename for os.replace, os.path.isdir when
    # os.makedirs finds the folder made; __builtin__'s print; the CAE
    # client's urlparse.urljoin for urllib.parse's.  It reads no
    # json.detect_encoding, os.fspath, os.fsdecode, os.fsencode nor io.open
    # (not in CPython 2), so the climate reader reads no library name at all
    # (its entry of USOS is left out below).
    _PETICION = ["json.loads", "urllib2.URLError", "urllib2.HTTPError", "urllib2.Request",
                 "urllib.getproxies", "httplib.HTTPMessage", "cStringIO.StringIO", "_io.BytesIO"]

    def _hay_wx():
        import imp
        try:
            imp.find_module("wx")
        except ImportError:
            return False
        return not SIN_WX

    _WX = _hay_wx()
    LIBRERIA = {
        "data file": ["os.path.join", "cPickle.Unpickler", "cPickle.UnpicklingError",
                      "cStringIO.StringIO"],
        "save": ["os.path.join", "os.path.exists", "os.path.isdir", "os.makedirs",
                 "os.path.realpath", "os.path.dirname", "os.path.basename", "os.stat",
                 "os.urandom", "os.write", "os.fsync", "os.rename", "pickle.dumps"],
        "request": _PETICION,
        "version check": _PETICION + ["logging.warning"],
        "CAE": ["json.loads", "codecs.lookup", "email.message.Message", "urlparse.urljoin",
                "__builtin__.print", "os.path.basename"] + (["wx.MessageDialog"] if _WX else []),
        "fonts": ["wx.Font", "wx.FONTFAMILY_SWISS", "wx.FONTSTYLE_NORMAL", "wx.FONTWEIGHT_BOLD",
                  "wx.FONTWEIGHT_NORMAL"] if _WX else [],
        "writer": ["logging.warning"],
    }

# Replies of the loopback peer a request may ask for (by its last component).
RESPUESTAS = ["json", "list", "true", "bad", "reset", "garbage", "err500"]


def _control(ctx, mod):
    if ctx.get("control") is None:
        ctx["control"] = mod.CampoValidado(ctx["frame"])
    return ctx["control"]


def _escritor(ctx, mod):
    """The writer on a sample whose initial data are missing: a section
    fails and is logged."""
    import ejemplos
    m = muestra(ejemplos.EJEMPLOS[0])
    del m.edificio.datosIniciales
    mod.emisorInforme(os.path.join(ctx["work"], "entorno.vok"), m.edificio, m.datosAdmin,
                      m.conjuntosMedidas, m.configuracionInforme, "CertificacionNuevo")


# (module, function) -> (the work it does, a call that gets that far).
USOS = {
    (ELEMENTOS, "extraeInformacionJsonDB"): (
        "data file", lambda c, m, r: m.extraeInformacionJsonDB(c["carpeta"], "antiguo.dat")),
    (ELEMENTOS, "guardaInformacionJsonDB"): (
        "save", lambda c, m, r: m.guardaInformacionJsonDB(c["carpeta"], "nuevo.dat",
                                                          {"a": [1, 2.5, "\xf1"]})),
    (ELEMENTOS, "descargaDatosDelServidor"): (
        "request", lambda c, m, r: m.descargaDatosDelServidor(c["base"], "", r.choice(RESPUESTAS))),
    (ELEMENTOS, "OnComprobarVersionBDActual"): (
        "request", lambda c, m, r: m.OnComprobarVersionBDActual(c["base"], "v", "f",
                                                                r.choice(RESPUESTAS))),
    (REMOTO, "comprobarVersionActualComplemento"): (
        "version check", lambda c, m, r: m.comprobarVersionActualComplemento(
            r.choice(RESPUESTAS), "Quirova", c["servidor"])),
    (REMOTO, "OnComprobarVersionActual"): (
        "request", lambda c, m, r: m.OnComprobarVersionActual(c["base"], "f", r.choice(RESPUESTAS))),
    (REMOTO, "descargaDatosEnJSONDelServidor"): (
        "request", lambda c, m, r: m.descargaDatosEnJSONDelServidor(c["base"], r.choice(RESPUESTAS))),
    (RAIZ_REMOTO, "comprobarVersionActualComplemento"): (
        "version check", lambda c, m, r: m.comprobarVersionActualComplemento(
            r.choice(RESPUESTAS), "Quirova", c["servidor"])),
    (CAE, "conexion"): (
        "CAE", lambda c, m, r: m.conexion({"a": "b"}, c["base"] + "/" + r.choice(RESPUESTAS),
                                          {"Authorization": "Bearer t"}, c["adjunto"])),
    (CAE, "getToken"): ("CAE", lambda c, m, r: m.getToken("usuario", "clave")),
    (CAMPO, "SetFormatoTextoTitulo"): (
        "fonts", lambda c, m, r: _control(c, m).SetFormatoTextoTitulo()),
    (CAMPO, "SetFormatoTextoNormal"): (
        "fonts", lambda c, m, r: _control(c, m).SetFormatoTextoNormal()),
    (FRACCION, "calculaFraccionesCierre"): (
        "climate file", lambda c, m, r: m.calculaFraccionesCierre(c["clima"], 300, 90, 0)),
    (ESCRITOR, "emisorInforme"): ("writer", lambda c, m, r: _escritor(c, m)),
}

if PY2:
    del USOS[(FRACCION, "calculaFraccionesCierre")]

MODOS_ENTORNO = ("raises", "wrong type", "integer-like descriptor", "integer-like 0", "re-enters")
_BORRADO = object()


class Entorno:
    """One library name replaced for the length of one call (a context
    manager).  A constant that "raises" is missing; "re-enters" calls
    `reentrar` (the call under test, once more) before answering as the
    original does."""

    def __init__(self, ruta, modo, rnd, descriptor, reentrar):
        modulo, self.nombre = ruta.rsplit(".", 1)
        self.owner = importlib.import_module(modulo)
        self.habia = hasattr(self.owner, self.nombre)
        original = getattr(self.owner, self.nombre, None)
        self.original = original
        funcion = callable(original)
        detalle = modo
        if modo == "raises":
            nuevo = _raise if funcion else _BORRADO
        elif modo == "wrong type":
            v = rnd.choice([None, "x", 1.5, False, b"", [], object()])
            if funcion and rnd.random() < 0.5:
                nuevo = (lambda *a, **k: v)
                detalle = "returns %r" % (v,)
            else:
                nuevo = v
                detalle = "is %r" % (v,)
        elif modo.startswith("integer-like"):
            v = Entero(descriptor if modo.endswith("descriptor") else 0)
            nuevo = (lambda *a, **k: v) if funcion else v
        elif funcion:
            def nuevo(*a, **k):
                reentrar()
                return original(*a, **k)
        else:
            nuevo = Entero(int(original), reentrar) if isinstance(original, int) else original
        self.nuevo = nuevo
        self.texto = "%s %s" % (ruta, detalle)

    def __enter__(self):
        if self.nuevo is _BORRADO:
            if self.habia:
                delattr(self.owner, self.nombre)
        else:
            setattr(self.owner, self.nombre, self.nuevo)
        return self

    def __exit__(self, *exc):
        if self.habia:
            setattr(self.owner, self.nombre, self.original)
        elif hasattr(self.owner, self.nombre):
            delattr(self.owner, self.nombre)
        return False


def entorno_sweep(loaded):
    """(module, function, library name, mode) for every library name each
    call of USOS reads, in every hostile mode."""
    return [(m, f, ruta, modo) for (m, f), (trabajo, _) in USOS.items() if m in loaded
            for ruta in LIBRERIA[trabajo] for modo in MODOS_ENTORNO]


def environment_context(work, base, frame):
    """What the calls of USOS need: a folder with an old add-on's data file
    (its bytes undefined in cp1252 go through the module's codec error
    handler), the peer's address, a file to attach, a climate file, the
    frame that parents the controls."""
    carpeta = os.path.join(work, "entorno")
    _carpeta(os.path.join(carpeta, "bd"))
    with open(os.path.join(carpeta, "bd", "antiguo.dat"), "wb") as f:
        f.write(_PY2)
    adjunto = os.path.join(work, "adjunto.txt")
    with open(adjunto, "wb") as f:
        f.write(b"adjunto\n")
    clima = os.path.join(work, "zonaX.met")
    with open(clima, "w") as f:
        f.write("zonaX\n40.4 3.7 650 0\n1 1 1 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n")
    return {"work": work, "carpeta": carpeta, "base": base.rstrip("/"),
            "servidor": base.split("//", 1)[1].rstrip("/"), "adjunto": adjunto,
            "clima": clima, "frame": frame, "control": None}


# --------------------------------------------------------------------------
# The run

def _carpeta(ruta):
    """os.makedirs(ruta, exist_ok=True), which CPython 2 lacks."""
    if not os.path.isdir(ruta):
        os.makedirs(ruta)


def setup_environment(work):
    for d in ("base", "docs", "datos"):
        _carpeta(os.path.join(work, d))
    os.environ.setdefault("QUIROVA_DIRECTORIO", os.path.join(work, "base"))
    os.environ.setdefault("QUIROVA_DIRECTORIO_DOC", os.path.join(work, "docs"))
    # Small climate and calendar data files, so those modules load too.
    datos = os.path.join(work, "datos")
    os.environ["QUIROVA_RUTA_ACTUAL"] = datos
    for nombre, valores in (("clima.dump", ({"D3": {"latitud": 40.4}}, {"D3": [5.1] * 12})),
                            ("calendarios.dump", ([{"nombre": "Residencial"}], {"verano": (6, 9)},
                                                  {"noche": [0, 1, 2]}))):
        with open(os.path.join(datos, nombre), "wb") as f:
            for v in valores:
                pickle.dump(v, f, protocol=0)
    # Any request that is not to the loopback peer goes to a closed port.
    os.environ["http_proxy"] = os.environ["https_proxy"] = "http://127.0.0.1:9"
    os.environ["ALL_PROXY"] = "http://127.0.0.1:9"
    os.environ["no_proxy"] = os.environ["NO_PROXY"] = "127.0.0.1,localhost"
    builtins._ = lambda s: s
    # Warnings reach only the watcher that run() puts on the root logger.
    logging.disable(logging.INFO)


def start_wx():
    """A wx app and a frame to parent the controls under test; wx's modal
    dialog replaced by one that answers at once."""
    import wx
    app = wx.App(False)

    class DialogoGrabado:
        def __init__(self, *a, **k):
            pass

        def ShowModal(self):
            return wx.ID_OK

        def Destroy(self):
            return True

    wx.MessageDialog = DialogoGrabado
    return app, wx.Frame(None)


def stop_wx(app, frame):
    """Closes the frame and lets wx delete it while the display is open."""
    import wx
    frame.Destroy()
    wx.SafeYield()


def check(name, exc, is_class=False):
    """The fault an exception shows, or None.  A class's argument errors
    name its constructor (__init__), as the interpreter's own do; with name
    None, the function an argument error names is not checked."""
    if isinstance(exc, SystemError):
        return "SystemError: %s" % exc
    if not isinstance(exc, Exception):
        return "%s raised" % type(exc).__name__
    text = _texto(exc)[:4000]  # messages may quote a megabyte of argument
    if any(t in text for t in CPP_TEXT):
        return "C++ text in message: %r" % text[:300]
    if name is None:
        return None
    m = INCOMPATIBLE.search(text) if "incompatible function arguments" in text else None
    if m and m.group(1) != name.split(".")[-1] and not (is_class and m.group(1) == "__init__"):
        return "message names %s(): %r" % (m.group(1), text[:300])
    return None


def _texto(exc):
    """An exception's message; on CPython 2 a unicode one too (str() of it
    fails on any letter beyond ASCII)."""
    try:
        return str(exc)
    except Exception:
        pass
    if PY2:
        try:
            return unicode(exc)
        except Exception:
            pass
    return ""


class Impreso(object):
    """sys.stderr on CPython 2: passes every write on, and keeps the errors
    the interpreter reports without raising them ("Exception <type>:
    <value> in <object> ignored", written in pieces)."""

    IGNORADO = re.compile(r"Exception (?!happened)((?:(?!Exception ).)*?) ignored\n", re.S)
    GUARDA = 1 << 16  # characters kept between two calls

    def __init__(self, real):
        self.real = real
        self.partes = []
        self.guardado = 0

    def write(self, texto):
        self.real.write(texto)
        if self.guardado < self.GUARDA:
            if isinstance(texto, unicode):
                texto = texto.encode("utf-8", "replace")
            self.partes.append(texto[:self.GUARDA])
            self.guardado += len(self.partes[-1])

    def ignorados(self):
        if not self.partes:
            return []
        texto = b"".join(self.partes)
        del self.partes[:]
        self.guardado = 0
        return ["printed " + m.group(1)[:2000] for m in self.IGNORADO.finditer(texto)]

    def __getattr__(self, nombre):
        return getattr(self.real, nombre)


def watchdog(seconds):
    """Arms (seconds > 0) or disarms the hang timer."""
    signal.setitimer(signal.ITIMER_REAL, seconds)


def disarm():
    """Disarms the hang timer; returns the fault of an error a call left set
    without raising it, or None.  CPython 3 reports that as the call's
    SystemError; CPython 2 does not check, and the error comes out of the
    next call that looks (setitimer's reading of its float argument)."""
    try:
        watchdog(0)
    except Exception as e:
        watchdog(0)
        return "not raised: left set: %s: %s" % (type(e).__name__, _texto(e)[:300])
    return None


def describe(args, kwargs):
    return "(%s)" % ", ".join([k for k in args] + ["%s=%s" % kv for kv in kwargs])


def run(calls, seed, modules=None, hang=60.0, quiet=False, trail=None):
    work = tempfile.mkdtemp(prefix="quirova-fuzz-")
    os.chdir(work)
    for p in (HOST, STAGE):
        if p not in sys.path:
            sys.path.insert(0, p)
    setup_environment(work)
    srv, urls = start_peer()
    # The host's open project file: integer-like values name its
    # descriptor, which no call may close.
    proyecto = os.open(os.path.join(work, "proyecto_abierto.vok"),
                       os.O_RDWR | os.O_CREAT | O_CLOEXEC, 0o644)
    values = make_values(urls, proyecto)
    kinds = sorted(values)
    rnd = random.Random(seed)

    # Codec error handlers the modules register become targets too.
    registro_codecs = codecs.register_error
    handlers = []

    def register_error(nombre, handler):
        registro_codecs(nombre, handler)
        handlers.append(handler)

    codecs.register_error = register_error

    found = {}
    left_out = {}
    for name in modules or built_modules(STAGE):
        try:
            mod = importlib.import_module(name)
        except Exception as e:  # a module that cannot load here is reported
            if SIN_WX and isinstance(e, ImportError) and "wx" in _texto(e):
                left_out[name] = "wxPython not installed (QUIROVA_PY27_WX=no): %s" % _texto(e)
                if not quiet:
                    print("left out: %s, %s" % (name, left_out[name]), file=sys.stderr)
                continue
            found[name] = {"import": "%s: %s" % (type(e).__name__, _texto(e))}
            continue
        found[name] = {"targets": targets(mod)}

    plan = [(m, n, f) for m, info in found.items() for n, f in info.get("targets", [])]
    app = frame = None
    if any(inspect.isclass(f) and any(c.__module__.startswith("wx") for c in f.__mro__)
           for _, _, f in plan):
        app, frame = start_wx()
    faults = []
    per_module = {}
    tried = set()
    made = 0
    if not plan:
        return {"calls": 0, "faults": ["nothing to call"], "fault_count": 1, "modules": {}}
    if faulthandler is not None:
        faulthandler.enable()
        # A call that hangs: the real-time timer's signal makes faulthandler
        # print every thread's stack and then ends the process, whatever the
        # call is doing (even C++ code holding the interpreter's lock).
        faulthandler.register(signal.SIGALRM, all_threads=True, chain=True)
    else:
        # Without faulthandler (CPython 2): the signal's default action ends
        # the process as surely; the trail names the call under way.
        signal.signal(signal.SIGALRM, signal.SIG_DFL)
    signatures = {}
    # The call under way, kept in the file `trail`, so that a crash or a
    # hang names it.
    trail_fd = os.open(trail, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | O_CLOEXEC, 0o644) \
        if trail else None

    def under_way(text):
        if trail_fd is not None:
            data = "call %d: %s\n" % (made + 1, text)
            if isinstance(data, unicode):
                data = data.encode("utf-8", "replace")
            os.lseek(trail_fd, 0, os.SEEK_SET)
            os.write(trail_fd, data)
            os.ftruncate(trail_fd, len(data))

    # Errors the interpreter reports without raising them: printed (they
    # leave sys.last_value) or unraisable.
    unraisable = []
    if hasattr(sys, "unraisablehook"):
        sys.unraisablehook = lambda u: unraisable.append("%s: %s" % (type(u.exc_value).__name__,
                                                                     u.exc_value))
        impreso = None
    else:
        # CPython 2 prints them on sys.stderr ("Exception <type>: <value>
        # in <object> ignored"), in pieces.
        impreso = sys.stderr = Impreso(sys.stderr)
    sys.last_value = None
    cuenta = {"interpreter_faults": 0}

    def unreported():
        """Errors reported but not raised since the last call."""
        found = list(unraisable)
        del unraisable[:]
        if impreso is not None:
            found += impreso.ignorados()
        if sys.last_value is not None:
            found.append("printed %s: %s" % (type(sys.last_value).__name__, sys.last_value))
            sys.last_type = sys.last_value = sys.last_traceback = None
        # Python 3.11's own unpickler on a data file naming a bytearray too
        # large to allocate: the failed allocation leaves the new object's
        # export count unset, and freeing it prints this (nothing is raised
        # or lost; pickle.loads does the same without these modules).
        known = "printed SystemError: deallocated bytearray object has exported buffers"
        cuenta["interpreter_faults"] += found.count(known)
        return [f for f in found if f != known]

    # Failures a module catches and logs with their traceback (the version
    # checks, the writer's sections) are judged as raised ones are.
    logged = []

    class Vigia(logging.Handler):
        def emit(self, record):
            exc = record.exc_info[1] if record.exc_info else None
            fault = check(None, exc) if exc is not None else None
            if fault:
                logged.append(fault)

    raiz = logging.getLogger()
    manejadores = raiz.handlers[:]
    raiz.handlers[:] = [Vigia()]

    # the process's own files: never closed by a call
    abiertos = {"fds": set(os.listdir("/proc/self/fd"))}

    # The call under way, for a replaced library function that calls it again.
    actual = {"name": "", "what": "", "thunk": None, "inside": False}

    def reentrar():
        if actual["inside"] or actual["thunk"] is None:
            return
        actual["inside"] = True
        try:
            actual["thunk"]()
        except BaseException as e:  # noqa: B902 - every kind is judged
            fault = check(actual["name"], e)
            if fault:
                faults.append({"call": actual["what"] + ", called again from inside",
                               "fault": fault})
        finally:
            actual["inside"] = False

    def entorno(mname, fname, ruta=None, modo=None):
        """A hostile replacement for a call of USOS: the one given, or (for
        a random call, one time in four) one drawn at random."""
        if (mname, fname) not in USOS:
            return None
        if ruta is None:
            if rnd.random() >= 0.25:
                return None
            ruta = rnd.choice(LIBRERIA[USOS[(mname, fname)][0]])
            modo = rnd.choice(MODOS_ENTORNO)
        return Entorno(ruta, modo, rnd, proyecto, reentrar)

    def judge(mname, name, what, thunk, is_class=False, env=None):
        """Makes one call and records the faults it shows."""
        fds = abiertos["fds"]
        if env is not None:
            what = "%s, with %s" % (what, env.texto)
        actual.update(name=name, what=what, thunk=thunk)
        under_way(what)
        watchdog(hang)
        try:
            if env is None:
                thunk()
            else:
                with env:
                    thunk()
        except BaseException as e:  # noqa: B902 - every kind is judged
            fault = check(name, e, is_class)
            if fault:
                faults.append({"call": what, "fault": fault})
        finally:
            fault = disarm()
            if fault:
                faults.append({"call": what, "fault": fault})
            actual["thunk"] = None
        lost = fds - set(os.listdir("/proc/self/fd"))
        if lost:
            faults.append({"call": what, "fault": "closed file descriptors %s" % sorted(lost)})
            fds -= lost
        for u in unreported():
            faults.append({"call": what, "fault": "not raised: " + u})
        for u in logged:
            faults.append({"call": what, "fault": "logged: " + u})
        del logged[:]

    escritor = ESCRITOR
    sweep = writer_sweep() if found.get(escritor, {}).get("targets") else []
    swept = 0
    ctx = environment_context(work, urls[-1], frame)
    env_sweep = entorno_sweep([m for m, i in found.items() if "targets" in i])
    env_swept = 0
    semillas = data_file_seeds()
    data_files = 0
    records = 0
    sys.modules.setdefault("fuzz_harness", sys.modules[__name__])
    while made < calls:
        for h in handlers:
            plan.append(("codecs", getattr(h, "__name__", "handler"), h))
        del handlers[:]
        maker = None
        if made >= len(plan) and swept < len(sweep):
            # after one call of everything, the writer's sweep
            mname, maker = escritor, (lambda i=swept: writer_sweep_call(sweep[i], sys.modules[escritor],
                                                                       work))
            swept += 1
        elif made >= len(plan) and env_swept < len(env_sweep):
            # then every library name each call reads, in every hostile mode
            mname, fname, ruta, modo = env_sweep[env_swept]
            env_swept += 1
            mod = sys.modules[mname]
            hacer = USOS[(mname, fname)][1]
            judge(mname, "%s.%s" % (mname, fname), "%s.%s (a call that reads it)" % (mname, fname),
                  lambda: hacer(ctx, mod, rnd), env=entorno(mname, fname, ruta, modo))
            per_module[mname] = per_module.get(mname, 0) + 1
            made += 1
            continue
        else:
            mname, fname, f = plan[made % len(plan)] if made < len(plan) else rnd.choice(plan)
            if mname == escritor and rnd.random() < 0.3:
                maker = (lambda: writer_call(rnd, values, kinds, sys.modules[escritor], work))
            elif mname == ELEMENTOS and fname == "extraeInformacionJsonDB" and rnd.random() < 0.7:
                maker = (lambda: data_file_call(rnd, semillas, sys.modules[ELEMENTOS], work))
                data_files += 1
            elif mname == ELEMENTOS and fname == "cargarElementosBD" and rnd.random() < 0.7:
                maker = (lambda: element_records_call(rnd, values, kinds, sys.modules[ELEMENTOS]))
                records += 1
        if maker is not None:
            watchdog(hang)
            fname, what, thunk = "emisorInforme", "(building the call)", None
            try:
                fname, what, thunk = maker()
            except BaseException as e:  # noqa: B902 - every kind is judged
                fault = check(mname + "." + fname, e)
                if fault:
                    faults.append({"call": "%s: %s" % (mname, what), "fault": fault})
            finally:
                fault = disarm()
                if fault:
                    faults.append({"call": "%s: %s" % (mname, what), "fault": fault})
            if thunk is not None:
                judge(mname, mname + "." + fname, "%s: %s" % (mname, what), thunk,
                      env=entorno(mname, fname))
            per_module[mname] = per_module.get(mname, 0) + 1
            made += 1
            continue
        if (mname, fname) not in signatures:
            signatures[(mname, fname)] = parameters(f)
        params = signatures[(mname, fname)]
        is_class = inspect.isclass(f)
        nargs = rnd.randint(0, min(8, len(params) + 2))
        arg_kinds = [rnd.choice(kinds) for _ in range(nargs)]
        kw_kinds = []
        if params and rnd.random() < 0.5:
            for p in rnd.sample(params, rnd.randint(1, len(params))):
                kw_kinds.append((p, rnd.choice(kinds)))
            arg_kinds = arg_kinds[:rnd.randint(0, len(arg_kinds))]
            if rnd.random() < 0.05:
                kw_kinds.append((rnd.choice([u"\ud800", "nope", ""]), rnd.choice(kinds)))
        args = [values[k]() for k in arg_kinds]
        kwargs = {}
        for p, k in kw_kinds:
            kwargs[p] = values[k]()
        if is_class and frame is not None and any(c.__module__.startswith("wx")
                                                  for c in f.__mro__):
            args = [frame] + args[1:]
        tried.update(arg_kinds)
        tried.update(k for _, k in kw_kinds)
        what = "%s.%s%s" % (mname, fname, describe(arg_kinds, kw_kinds))
        made_object = []

        def llamada(f=f, args=args, kwargs=kwargs):
            made_object.append(f(*args, **kwargs))

        judge(mname, "%s.%s" % (mname, fname), what, llamada, is_class, entorno(mname, fname))
        if made_object and is_class:
            # An instance of a module's class: one of the methods the class
            # defines itself, with hostile arguments, then it is destroyed.
            r = made_object.pop()
            metodos = sorted(n for n, v in vars(f).items() if not n.startswith("_") and callable(v))
            if metodos and rnd.random() < 0.7:
                metodo = rnd.choice(metodos)
                m_kinds = [rnd.choice(kinds) for _ in range(rnd.randint(0, 2))]
                m_args = [values[k]() for k in m_kinds]
                tried.update(m_kinds)
                judge(mname, "%s.%s" % (mname, metodo),
                      "%s.%s%s" % (what, metodo, describe(m_kinds, [])),
                      lambda: getattr(r, metodo)(*m_args), env=entorno(mname, metodo))
            if hasattr(r, "Destroy"):
                judge(mname, "%s.Destroy" % mname, what + ".Destroy()", r.Destroy)
            r = None  # the instance goes (CPython 2 cannot del a name a lambda reads)
        del made_object[:]
        per_module[mname] = per_module.get(mname, 0) + 1
        made += 1
        if made % 20000 == 0:
            gc.collect()
            if not quiet:
                print("... %d calls, %d faults" % (made, len(faults)), file=sys.stderr)
    codecs.register_error = registro_codecs
    raiz.handlers[:] = manejadores
    if impreso is not None:
        sys.stderr = impreso.real
    srv.shutdown()
    if trail_fd is not None:
        os.close(trail_fd)
    if ctx.get("control") is not None:
        ctx["control"].Destroy()
    if frame is not None:
        stop_wx(app, frame)
    if str(proyecto) in abiertos["fds"]:  # unless a call closed it (reported)
        os.close(proyecto)
    os.chdir(ROOT)
    shutil.rmtree(work, ignore_errors=True)  # kept only when the run dies
    return {
        "calls": made, "seed": seed, "kinds_tried": len(tried), "kinds": len(kinds),
        "functions": len(plan), "loaded": sum("targets" in i for i in found.values()),
        "modules": per_module,
        "writer_sweep": swept, "writer_sweep_size": len(sweep), "data_files": data_files,
        "element_records": records,
        "environment_sweep": env_swept, "environment_sweep_size": len(env_sweep),
        "interpreter_faults": cuenta["interpreter_faults"],
        "not_loaded": dict((m, i["import"]) for m, i in found.items() if "import" in i),
        "left_out": left_out,
        "faults": faults[:50], "fault_count": len(faults),
    }


def _para_json(v):
    """The result with CPython 2's byte text as unicode (what json.dumps
    takes), bytes that are not UTF-8 replaced."""
    if isinstance(v, bytes):
        return v.decode("utf-8", "replace")
    if isinstance(v, dict):
        return dict((_para_json(k), _para_json(x)) for k, x in v.items())
    if isinstance(v, (list, tuple)):
        return [_para_json(x) for x in v]
    return v


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--calls", type=int, default=20000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--module", action="append", help="only this module (repeatable)")
    ap.add_argument("--hang", type=float, default=60.0, help="seconds a call may take")
    ap.add_argument("--trail", help="file that names the call under way (read it after a crash)")
    a = ap.parse_args(argv)
    res = run(a.calls, a.seed, a.module, a.hang, trail=a.trail)
    print(json.dumps(_para_json(res) if PY2 else res, ensure_ascii=True))
    sys.stdout.flush()
    return 1 if res["fault_count"] else 0


if __name__ == "__main__":
    sys.exit(main())
