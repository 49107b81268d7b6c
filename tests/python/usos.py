# -*- coding: utf-8 -*-
"""The library functions (and constants) each module reads at call time,
and a call of each that gets that far: the hostile-input harness
(fuzz_harness.py) replaces each of them, for such a call, by one that
raises, returns the wrong type, returns something integer-like or calls
the function under test again.  A module that reads a library name when
called gets its entry in USOS, with the kind of work it does; LIBRERIA
lists the names each kind of work reads, on CPython 3 and on 2.7.

A call is `hacer(ctx, mod, rnd)`: ctx is what the harness prepares
("carpeta", a folder whose bd/antiguo.dat is an old add-on's data file;
"base" and "servidor", the loopback peer's address; "adjunto", a file to
attach; "clima", a climate file; "frame", the wx frame that parents the
controls; "work", the run's folder; "muestra", a fresh copy of a sample
building by name), mod the module and rnd the run's random numbers."""
from __future__ import absolute_import, division, print_function

import os
import sys

PY2 = sys.version_info[0] == 2

ELEMENTOS = "Quirova.librerias.interfazVok_v23447.libreriaVOKA.almacenElementos"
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
        # a run without wxPython on 2.7 (QUIROVA_PY27_WX=no) cannot import it
        return os.environ.get("QUIROVA_PY27_WX") != "no"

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
    m = ctx["muestra"](ejemplos.EJEMPLOS[0])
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
