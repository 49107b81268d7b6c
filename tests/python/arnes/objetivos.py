# -*- coding: utf-8 -*-
"""What a module offers to call: its own public functions and classes, and
the parameter names each tells."""
from __future__ import absolute_import, division, print_function

import inspect
import re

from .comun import PY2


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
    """(name, value) of the functions and classes the module defines, in
    name order."""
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

