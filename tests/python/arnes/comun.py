# -*- coding: utf-8 -*-
"""What differs between the interpreters the harness runs on, and the small
helpers every part of it uses."""
from __future__ import absolute_import, division, print_function

import os
import sys

PY2 = sys.version_info[0] == 2
if PY2:
    import __builtin__ as builtins  # noqa: F401 - the harness sets builtins._
    import BaseHTTPServer  # noqa: F401
    import SocketServer as socketserver  # noqa: F401
    faulthandler = None
    TEXTO = basestring  # noqa: F821 - CPython 2's text kinds
    unicode = unicode  # noqa: F821
else:
    import builtins  # noqa: F401
    import faulthandler  # noqa: F401
    import http.server
    import socketserver  # noqa: F401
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


def crea_carpeta(ruta):
    """os.makedirs(ruta, exist_ok=True), which CPython 2 lacks."""
    if not os.path.isdir(ruta):
        os.makedirs(ruta)


def texto(exc):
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
