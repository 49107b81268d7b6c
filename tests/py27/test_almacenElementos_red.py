# -*- coding: utf-8 -*-
"""The element database's network functions (libreriaVOKA.almacenElementos:
OnComprobarVersionBDActual, descargaDatosDelServidor) on CPython 2.7 against
real server software on loopback (servicios/pares_reales.py: nginx,
tinyproxy, a private CA), with 2.7's own URL opener, urllib2, as the
reference.  Each case runs the module function and the same request made
with urllib2 in the same environment, one after the other, and compares

- the result: the value, or the error's type (and an HTTPError's code);
- the log records written during the call (neither function logs);
- the requests the proxy took and those that reached the web server;
- for a download, the files the host writes with what came: the element
  data file (guardaInformacionJsonDB; the reference pickles urllib2's value
  itself, protocol 0) and the element database file (cargarElementosBD; the
  reference fills the model class itself), each flow starting from the same
  files of an earlier download.  A download that fails leaves those files
  as they were."""
import copy
import json
import logging
import os
import pickle
import pickletools
import shutil
import sqlite3
import subprocess
import tempfile
import urllib2
from collections import namedtuple

import pytest

from par_urllib2 import (CAMINOS, CONFIANZAS, MALFORMADAS, Observador, base_de,
                         detalle_http_error, error_de, es_actual_urllib2, json_urllib2,
                         pon_entorno, requiere_resolutor)
from pares_reales import (autoridad, entorno, nginx,  # noqa: F401
                          nombres_invalidos, puerto_libre, tinyproxy)

from Quirova.librerias.miDjangoModel_v122 import models
from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as ALMACEN

PYTHON3 = "/usr/bin/python3"
ARCHIVO = "materiales.dat"
# What an earlier download left: the element data file and the database.
ANTERIOR = [{u"pk": 1, u"fields": {u"nombre": u"viejo"}}, {u"pk": 5, u"fields": {u"nombre": u"otro"}}]
# What nginx answers for /acme/materiales.
MATERIALES = [{u"pk": 1, u"fields": {u"nombre": u"ladrillo perforado"}},
              {u"pk": 2, u"fields": {u"nombre": u"hormigón armado"}}]

Visto = namedtuple("Visto", "resultado registro archivos proxy servidor")


def elemento():
    """A fresh model class of elements (empty in-memory table), whose id
    cargarElementosBD takes from each record's pk."""
    return type("Elemento", (models.Model,), {"objects": models.Manager(),
                                              "nombre": models.CharField()})


def siembra(carpeta):
    """The files of an earlier download in `carpeta`."""
    os.makedirs(os.path.join(carpeta, "bd"))
    with open(os.path.join(carpeta, "bd", ARCHIVO), "w") as f:
        pickle.dump(ANTERIOR, f, 0)
    Elemento = elemento()
    Elemento.rutaBaseDatos = os.path.join(carpeta, "bbdd.dat")
    Elemento.crearTablaSqlite()
    for r in ANTERIOR:
        Elemento(id=r[u"pk"], **r[u"fields"])
    Elemento.rellenarTablaSqlite()


def archivos(carpeta):
    """Every file below `carpeta` (names as the bytes on disk), with its
    content; the database file as its SQL dump."""
    if carpeta is None:
        return None
    raiz = carpeta.encode("utf-8") if isinstance(carpeta, unicode) else carpeta
    vistos = []
    for dentro, _, nombres in os.walk(raiz):
        for nombre in nombres:
            ruta = os.path.join(dentro, nombre)
            if nombre == "bbdd.dat":
                con = sqlite3.connect(ruta)
                try:
                    contenido = list(con.iterdump())
                finally:
                    con.close()
            else:
                with open(ruta, "rb") as f:
                    contenido = f.read()
            vistos.append((os.path.relpath(ruta, raiz), contenido))
    return sorted(vistos)


class Registro(logging.Handler):
    """Every log record written while it is installed, at any level."""

    def __init__(self):
        logging.Handler.__init__(self, logging.NOTSET)
        self.lineas = []

    def emit(self, record):
        self.lineas.append((record.levelname, record.getMessage()))

    def __enter__(self):
        raiz = logging.getLogger()
        self.nivel = raiz.level
        raiz.setLevel(logging.NOTSET)
        raiz.addHandler(self)
        return self

    def __exit__(self, *exc):
        raiz = logging.getLogger()
        raiz.removeHandler(self)
        raiz.setLevel(self.nivel)


class ObservadorAlmacen(Observador):
    def observa(self, llamada, carpeta=None):
        with Registro() as registro:
            resultado = self.resultado(llamada)
        proxy, servidor = self.vistas()
        return Visto(resultado, registro.lineas, archivos(carpeta), proxy, servidor)


@pytest.fixture(autouse=True)
def entorno_limpio(entorno, monkeypatch):
    monkeypatch.setattr(ALMACEN, "ruta", ALMACEN.ruta)  # restored after the test
    return entorno


@pytest.fixture
def observador(nginx, tinyproxy):
    return ObservadorAlmacen(nginx, tinyproxy)


@pytest.fixture
def carpetas(tmp_path):
    """(the module's folder, the reference's folder), each holding the files
    of the same earlier download."""
    pares = []
    for nombre in ("modulo", "urllib2"):
        carpeta = os.path.join(str(tmp_path), nombre)
        siembra(carpeta)
        pares.append(carpeta)
    return pares


# --------------------------------------------------------------------------
# The host's use of a download: save it as an element data file, load the
# element records into the database.

def guarda_con_el_modulo(carpeta, datos):
    ALMACEN.guardaInformacionJsonDB(carpeta, ARCHIVO, datos)
    if isinstance(datos, list):
        ALMACEN.ruta = os.path.join(carpeta, "bbdd.dat")
        # (a copy: the records are changed in place)
        ALMACEN.cargarElementosBD(elemento(), copy.deepcopy(datos))
    return datos


def guarda_como_referencia(carpeta, datos):
    bd = os.path.join(carpeta, "bd")
    if not os.path.isdir(bd):
        os.makedirs(bd)
    with open(os.path.join(bd, ARCHIVO), "w") as f:
        pickle.dump(datos, f, 0)
    if isinstance(datos, list):
        Elemento = elemento()
        Elemento.rutaBaseDatos = os.path.join(carpeta, "bbdd.dat")
        if not Elemento.existeTablaSqlite():
            Elemento.crearTablaSqlite()
        for r in datos:
            Elemento(id=r["pk"], **r["fields"])
        Elemento.rellenarTablaSqlite()
    return datos


class Llamada(object):
    """A module function called against a base URL, and its reference made
    with urllib2; `descarga`: its value is saved as the host saves it."""

    def __init__(self, nombre, modulo, referencia, descarga):
        self.nombre = nombre
        self.modulo = modulo
        self.referencia = referencia
        self.descarga = descarga

    def __repr__(self):
        return self.nombre


LLAMADAS = [
    Llamada("OnComprobarVersionBDActual",
            lambda b: ALMACEN.OnComprobarVersionBDActual(b, "versionBD", "acme", "2024.1"),
            lambda b: es_actual_urllib2("%s/%s/%s/%s" % (b, "versionBD", "acme", "2024.1")),
            descarga=False),
    Llamada("descargaDatosDelServidor",
            lambda b: ALMACEN.descargaDatosDelServidor(b, "acme", "materiales"),
            lambda b: json_urllib2("%s/%s/%s" % (b, "acme", "materiales")), descarga=True),
    Llamada("descargaDatosDelServidor-sin-fabricante",
            lambda b: ALMACEN.descargaDatosDelServidor(b, "", "datos"),
            lambda b: json_urllib2("%s/%s" % (b, "datos")), descarga=True),
]
POR_NOMBRE = dict((l.nombre, l) for l in LLAMADAS)


def lado_a_lado(observador, llamada, base, carpetas):
    """(module, reference): what each gave, logged, wrote and sent."""
    if llamada.descarga:
        mod, ref = carpetas
        modulo = observador.observa(lambda: guarda_con_el_modulo(mod, llamada.modulo(base)), mod)
        referencia = observador.observa(
            lambda: guarda_como_referencia(ref, llamada.referencia(base)), ref)
    else:
        modulo = observador.observa(lambda: llamada.modulo(base))
        referencia = observador.observa(lambda: llamada.referencia(base))
    assert modulo == referencia, (
        "the module differs from urllib2\nmodule:\n%s\nurllib2:\n%s"
        % (describe(modulo), describe(referencia)))
    if llamada.descarga and referencia.resultado.error is not None:
        assert referencia.archivos == archivos_anteriores(), "a failed download wrote"
    assert referencia.registro == []
    return referencia


def archivos_anteriores():
    carpeta = tempfile.mkdtemp()
    try:
        siembra(os.path.join(carpeta, "antes"))
        return archivos(os.path.join(carpeta, "antes"))
    finally:
        shutil.rmtree(carpeta)


def describe(visto):
    return "\n".join("  %-10s %r" % (campo + ":", valor) for campo, valor in zip(visto._fields, visto))


def casos(tabla, llamadas=LLAMADAS):
    return [pytest.param(caso, llamada, id="%s-%s" % (caso[0], llamada.nombre))
            for caso in tabla for llamada in llamadas]


# --------------------------------------------------------------------------
# Routes: direct, proxies, no_proxy, no server (par_urllib2.CAMINOS).

@pytest.mark.parametrize("caso, llamada", casos(CAMINOS))
def test_route_matches_urllib2(caso, llamada, observador, entorno, nginx, tinyproxy, autoridad,
                               nombres_invalidos, carpetas):
    _, variables, destino, por_proxy = caso
    requiere_resolutor(destino, nombres_invalidos)
    pon_entorno(entorno, variables, nginx, tinyproxy, autoridad)
    referencia = lado_a_lado(observador, llamada, base_de(nginx, destino), carpetas)
    assert bool(referencia.proxy) == por_proxy, "urllib2 itself went another way"


# --------------------------------------------------------------------------
# Replies.  A "?" after a base URL makes the rest of the pattern a query,
# which nginx leaves out when it picks the answer.

RESPUESTAS = [
    # id, module call, reference call, what urllib2 gives (None: an error)
    ("BD-actual", POR_NOMBRE["OnComprobarVersionBDActual"].modulo,
     POR_NOMBRE["OnComprobarVersionBDActual"].referencia, True),
    ("BD-otro-cuerpo",
     lambda b: ALMACEN.OnComprobarVersionBDActual(b + "/datos?", "versionBD", "acme", "2024.1"),
     lambda b: es_actual_urllib2(b + "/datos?/versionBD/acme/2024.1"), False),
    ("BD-404", lambda b: ALMACEN.OnComprobarVersionBDActual(b, "versionBD", "acme", "2023.9"),
     lambda b: es_actual_urllib2(b + "/versionBD/acme/2023.9"), True),
    # Each value's text form, nothing left out: "//" for an empty one.
    ("BD-fabricante-vacio", lambda b: ALMACEN.OnComprobarVersionBDActual(b, "versionBD", "", 2024),
     lambda b: es_actual_urllib2("%s/%s/%s/%s" % (b, "versionBD", "", 2024)), True),
    ("BD-unicode", lambda b: ALMACEN.OnComprobarVersionBDActual(b, u"versionBD", u"acme", u"2024.1"),
     lambda b: es_actual_urllib2(u"%s/%s/%s/%s" % (b, u"versionBD", u"acme", u"2024.1")), True),
    ("descarga", POR_NOMBRE["descargaDatosDelServidor"].modulo,
     POR_NOMBRE["descargaDatosDelServidor"].referencia, MATERIALES),
    ("descarga-sin-fabricante", POR_NOMBRE["descargaDatosDelServidor-sin-fabricante"].modulo,
     POR_NOMBRE["descargaDatosDelServidor-sin-fabricante"].referencia,
     {u"elementos": [1, 2, 3], u"catalogo": u"año 2024"}),
    ("descarga-unicode", lambda b: ALMACEN.descargaDatosDelServidor(b, u"acme", u"materiales"),
     lambda b: json_urllib2(u"%s/%s/%s" % (b, u"acme", u"materiales")), MATERIALES),
    ("descarga-404", lambda b: ALMACEN.descargaDatosDelServidor(b, "acme", "no-hay"),
     lambda b: json_urllib2(b + "/acme/no-hay"), None),
    ("descarga-no-JSON", lambda b: ALMACEN.descargaDatosDelServidor(b, "versionBD/acme", "2024.1"),
     lambda b: json_urllib2(b + "/versionBD/acme/2024.1"), []),
]


@pytest.mark.parametrize("caso", RESPUESTAS, ids=lambda c: c[0])
def test_reply_matches_urllib2(caso, observador, nginx, carpetas):
    nombre, modulo, referencia, esperado = caso
    llamada = Llamada(nombre, modulo, referencia, descarga=nombre.startswith("descarga"))
    visto = lado_a_lado(observador, llamada, nginx.url("http"), carpetas)
    assert visto.resultado.valor == esperado, describe(visto)
    assert len(visto.servidor) == 1, "one request reaches the server"


# Compressed replies: urllib2 asks for none and decodes none, so a server
# that compresses anyway gives bytes that are no JSON (and no "True").
@pytest.mark.parametrize("caso, llamada", casos([("gzip",), ("siempre_gzip",), ("siempre_deflate",)]))
def test_compressed_replies_as_urllib2(caso, llamada, observador, nginx, carpetas):
    (rol,) = caso
    visto = lado_a_lado(observador, llamada, nginx.url(rol), carpetas)
    if rol.startswith("siempre"):
        assert visto.resultado.valor in (False, [])


def test_http_error_carries_what_urllib2s_does(nginx):
    base = nginx.url("http")
    assert detalle_http_error(lambda: ALMACEN.descargaDatosDelServidor(base, "acme", "no-hay")) == \
        detalle_http_error(lambda: json_urllib2(base + "/acme/no-hay"))
    nginx.peticiones()


# --------------------------------------------------------------------------
# TLS trust (par_urllib2.CONFIANZAS): 2.7's default context.  2.7's
# ssl.match_hostname matches DNS names only and ends a mismatch in
# ssl.CertificateError (no URLError); the transfer layer checks the name as
# libcurl does.  Case -> why it differs.  The version check counts either
# failure as current, so only the downloads show these.
DIFERENCIAS_TLS = {
    "CA-por-IP": "2.7 matches no IP address: CertificateError, nothing sent",
    "otro-host": "2.7 raises CertificateError, the module URLError",
}


def casos_tls():
    pares = []
    for caso in CONFIANZAS:
        for llamada in LLAMADAS:
            marcas = ()
            if caso[0] in DIFERENCIAS_TLS and (llamada.descarga or caso[0] == "CA-por-IP"):
                marcas = (pytest.mark.xfail(strict=True, reason=DIFERENCIAS_TLS[caso[0]]),)
            pares.append(pytest.param(caso, llamada, marks=marcas,
                                      id="%s-%s" % (caso[0], llamada.nombre)))
    return pares


@pytest.mark.parametrize("caso, llamada", casos_tls())
def test_trust_matches_urllib2(caso, llamada, observador, entorno, nginx, tinyproxy, autoridad,
                               nombres_invalidos, carpetas):
    _, variables, destino, confia = caso
    requiere_resolutor(destino, nombres_invalidos)
    pon_entorno(entorno, variables, nginx, tinyproxy, autoridad)
    referencia = lado_a_lado(observador, llamada, base_de(nginx, destino), carpetas)
    assert bool(referencia.servidor) == confia, "urllib2 itself trusted otherwise"


# --------------------------------------------------------------------------
# URLs the opener refuses before it sends anything (par_urllib2.MALFORMADAS),
# and text the URL cannot carry: the same error, type and text, nothing sent
# to either server, nothing written.

TEXTOS = [
    # id, module call, reference call[, environment]
    ("fabricante-unicode-no-ASCII",
     lambda b: ALMACEN.descargaDatosDelServidor(b, u"acmé", "materiales"),
     lambda b: json_urllib2(u"%s/%s/%s" % (b, u"acmé", "materiales"))),
    ("fabricante-bytes-no-ASCII",
     lambda b: ALMACEN.descargaDatosDelServidor(b, "acm\xc3\xa9", "materiales"),
     lambda b: json_urllib2("%s/%s/%s" % (b, "acm\xc3\xa9", "materiales"))),
    # Encoding the request line fails: the error's position counts from its
    # start, the method and the full URL through a proxy.
    ("funcionURL-fuera-de-latin-1",
     lambda b: ALMACEN.descargaDatosDelServidor(b, "acme", u"materiales€"),
     lambda b: json_urllib2(u"%s/%s/%s" % (b, "acme", u"materiales€"))),
    ("funcionURL-fuera-de-latin-1-por-el-proxy",
     lambda b: ALMACEN.descargaDatosDelServidor(b, "acme", u"materiales€"),
     lambda b: json_urllib2(u"%s/%s/%s" % (b, "acme", u"materiales€")), {"http_proxy": "{proxy}"}),
    ("BD-fuera-de-latin-1",
     lambda b: ALMACEN.OnComprobarVersionBDActual(b, "versionBD", u"acme€", "2024.1"),
     lambda b: es_actual_urllib2(u"%s/%s/%s/%s" % (b, "versionBD", u"acme€", "2024.1"))),
    ("BD-espacio", lambda b: ALMACEN.OnComprobarVersionBDActual(b, "versionBD", "ac me", "2024.1"),
     lambda b: es_actual_urllib2("%s/%s/%s/%s" % (b, "versionBD", "ac me", "2024.1"))),
]


def _rechazos():
    pares = []
    for caso in MALFORMADAS:
        for llamada in LLAMADAS:
            pares.append(pytest.param(caso[1], caso[2], llamada,
                                      id="%s-%s" % (caso[0], llamada.nombre)))
    for caso in TEXTOS:
        nombre, modulo, referencia = caso[:3]
        llamada = Llamada(nombre, modulo, referencia, descarga=not nombre.startswith("BD"))
        pares.append(pytest.param("http://127.0.0.1:{http}", (caso[3:] or ({},))[0], llamada,
                                  id=nombre))
    return pares


@pytest.mark.parametrize("base, variables, llamada", _rechazos())
def test_refusals_match_urllib2(base, variables, llamada, observador, entorno, nginx, tinyproxy,
                                autoridad, carpetas):
    pon_entorno(entorno, variables, nginx, tinyproxy, autoridad)
    base = base.replace("{http}", str(nginx.puertos["http"]))
    visto = lado_a_lado(observador, llamada, base, carpetas)
    assert not visto.proxy and not visto.servidor
    if llamada.descarga:
        assert visto.resultado.error is not None
        assert error_de(lambda: llamada.modulo(base)) == error_de(lambda: llamada.referencia(base))
        observador.vistas()
    else:
        assert visto.resultado.valor is True


# --------------------------------------------------------------------------
# What is written: readable by CPython 3 as by 2.7, in folders whose names
# are the same bytes whatever text kind names them.

def _protocolo(datos):
    return max(op.proto for op, _, _ in pickletools.genops(datos))


@pytest.mark.parametrize("carpeta", ["complemento", u"complemento", "compl\xc3\xa9mento",
                                     u"compl\xe9mento"],
                         ids=["str", "unicode", "non-ASCII str", "non-ASCII unicode"])
def test_a_download_saved_reads_on_both_interpreters_in_the_folder_named(
        carpeta, tmp_path, observador, nginx):
    raiz = os.path.join(str(tmp_path), carpeta)  # of the kind of `carpeta`
    mod, ref = raiz + "-m", raiz + "-r"
    llamada = POR_NOMBRE["descargaDatosDelServidor"]
    visto = lado_a_lado(observador, llamada, nginx.url("http"), (mod, ref))
    assert visto.resultado.valor == MATERIALES
    # one folder on disk, its name the UTF-8 bytes of the text given
    en_disco = os.listdir(str(tmp_path))
    esperado = (carpeta.encode("utf-8") if isinstance(carpeta, unicode) else carpeta) + "-m"
    assert esperado in en_disco
    archivo = os.path.join(mod, "bd", ARCHIVO)
    with open(archivo, "rb") as f:
        datos = f.read()
    assert _protocolo(datos) == 0  # (its bytes: the same as urllib2's value pickled, above)
    leido = ALMACEN.extraeInformacionJsonDB(mod, ARCHIVO)
    assert leido == MATERIALES and type(leido[1][u"fields"][u"nombre"]) is unicode
    if not os.path.exists(PYTHON3):
        pytest.skip("no CPython 3 in this system to read the file")
    ruta = archivo.encode("utf-8") if isinstance(archivo, unicode) else archivo
    proc = subprocess.Popen(
        [PYTHON3, "-c", "import json, pickle, sys\n"
                        "with open(sys.argv[1].encode('utf-8', 'surrogateescape'), 'rb') as f:\n"
                        "    print(json.dumps(pickle.load(f), sort_keys=True))", ruta],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    salida, errores = proc.communicate()
    assert proc.returncode == 0, errores
    assert json.loads(salida) == MATERIALES


# --------------------------------------------------------------------------
# Nothing listening: the version check says current, the download ends in
# the opener's URLError (no HTTPError, no crash, no SystemError), without a
# server running at all.

def test_the_network_functions_end_as_python_calls():
    servidor = "http://127.0.0.1:%d" % puerto_libre()
    assert ALMACEN.OnComprobarVersionBDActual(servidor, "v", "f", "1") is True
    with pytest.raises(urllib2.URLError) as e:
        ALMACEN.descargaDatosDelServidor(servidor, "f", "x")
    assert not isinstance(e.value, urllib2.HTTPError)
    assert "Connection refused" in str(e.value.reason) and type(e.value.reason) is str
