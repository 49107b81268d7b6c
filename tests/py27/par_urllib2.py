# -*- coding: utf-8 -*-
"""What the network tests on CPython 2.7 share: a call observed with what it
gave and what reached the real servers of servicios/pares_reales.py
(nginx, tinyproxy), and the reference requests made with 2.7's own URL
opener, urllib2."""
import json
import logging
import socket
import urllib2
from collections import namedtuple

import pytest

from pares_reales import puerto_libre

Resultado = namedtuple("Resultado", "valor error")
Visto = namedtuple("Visto", "resultado proxy servidor")


def categoria(exc):
    """What the comparison looks at in an exception: its kind, and the status
    of an HTTPError."""
    if exc is None:
        return None
    if isinstance(exc, urllib2.HTTPError):
        exc.close()
        return ("HTTPError", exc.code)
    if isinstance(exc, urllib2.URLError):
        return ("URLError",)
    return (type(exc).__name__,)


class Avisos(logging.Handler):
    """The exceptions carried by warning records while it is installed."""

    def __init__(self):
        logging.Handler.__init__(self, logging.WARNING)
        self.excepciones = []

    def emit(self, record):
        if record.exc_info:
            self.excepciones.append(record.exc_info[1])

    def __enter__(self):
        logging.getLogger().addHandler(self)
        return self

    def __exit__(self, *exc):
        logging.getLogger().removeHandler(self)


class Observador(object):
    """Runs a call and gathers what it gave and what the servers logged."""

    def __init__(self, nginx, tinyproxy):
        self.nginx = nginx
        self.tinyproxy = tinyproxy

    def resultado(self, llamada):
        valor = error = None
        with Avisos() as avisos:
            try:
                valor = llamada()
            except Exception as e:  # the error is part of the result
                error = e
        if error is None and avisos.excepciones:
            error = avisos.excepciones[-1]  # what a version check logged
        return Resultado(valor, categoria(error))

    def vistas(self):
        """(proxy, server): the requests each logged since the last look."""
        proxy = self.tinyproxy.peticiones(self.nginx.puertos["http"])
        servidor = [(self.nginx.nombre_puerto(p.puerto), p.metodo, p.destino,
                     "por el proxy" if p.via else "directa") for p in self.nginx.peticiones()]
        return proxy, servidor

    def observa(self, llamada):
        resultado = self.resultado(llamada)
        proxy, servidor = self.vistas()
        return Visto(resultado, proxy, servidor)


def abre(url):
    """urllib2.urlopen(url).read() as in a fresh interpreter: a new opener
    each time (urlopen keeps the proxies the environment named at its first
    call)."""
    respuesta = urllib2.build_opener().open(url)
    try:
        return respuesta.read()
    finally:
        respuesta.close()


def es_actual_urllib2(url):
    """A version check written with urllib2: True for the body "True",
    and after any failure."""
    try:
        return abre(url) == "True"
    except Exception:
        return True


def json_urllib2(url):
    """A JSON download written with urllib2: [] for a body that is no JSON."""
    cuerpo = abre(url)
    try:
        return json.loads(cuerpo)
    except ValueError:
        return []


def base_de(nginx, destino):
    """Base URL of a target: a role of nginx, that role named "localhost"
    ("<role>@localhost"), "cerrado" (a loopback port nothing listens on)
    or "invalido" (a name no resolver knows, on nginx's HTTP port)."""
    if destino == "cerrado":
        return "http://127.0.0.1:%d" % puerto_libre()
    if destino == "invalido":
        return "http://datos.quirova.invalid:%d" % nginx.puertos["http"]
    rol, _, host = destino.partition("@")
    return nginx.url(rol, host or "127.0.0.1")


def es_http(destino):
    return not destino.partition("@")[0] in ("https", "caducado", "otro_host")


def pon_entorno(entorno, variables, nginx, tinyproxy, autoridad):
    valores = {"proxy": tinyproxy.url, "proxy_hostport": tinyproxy.url[len("http://"):],
               "cerrado": "http://127.0.0.1:%d" % puerto_libre(),
               "ca": autoridad.ca, "ca_dir": autoridad.carpeta_hash,
               "http": nginx.puertos["http"], "http_otro": nginx.puertos["http_otro"]}
    entorno.pon(**dict((k, v.format(**valores)) for k, v in variables.items()))


def describe(visto):
    return "\n".join("  %-9s %r" % (campo + ":", valor)
                     for campo, valor in zip(visto._fields, visto))


def requiere_resolutor(destino, nombres_invalidos):
    if destino == "invalido" and nombres_invalidos:
        pytest.skip(nombres_invalidos)
    if destino.endswith("@localhost"):
        try:
            socket.getaddrinfo("localhost", 80, 0, socket.SOCK_STREAM)
        except socket.gaierror:
            pytest.skip("the system resolver does not know localhost")


def error_de(llamada):
    """(type, text) of the error a call raises, None when it returns."""
    try:
        llamada()
    except Exception as e:
        return type(e), str(e)
    return None


# --------------------------------------------------------------------------
# Case tables of the opener's behaviour, the same for every call.

# The plain paths: a reply, an error status, no server, a proxy or none.
# The last column says whether urllib2 itself goes through the proxy.

CONFIANZA = {"SSL_CERT_FILE": "{ca}"}

CAMINOS = [
    # id, environment, target, urllib2 through the proxy
    ("directa", {}, "http", False),
    ("puerto-cerrado", {}, "cerrado", False),
    ("nombre-sin-resolver", {}, "invalido", False),
    ("http_proxy", {"http_proxy": "{proxy}"}, "http", True),
    ("HTTP_PROXY", {"HTTP_PROXY": "{proxy}"}, "http", True),
    ("http_proxy-sin-esquema", {"http_proxy": "{proxy_hostport}"}, "http", True),
    ("http_proxy-vacio-anula-HTTP_PROXY", {"http_proxy": "", "HTTP_PROXY": "{proxy}"},
     "http", False),
    ("https_proxy-no-sirve-a-http", {"https_proxy": "{proxy}"}, "http", False),
    ("all_proxy-no-sirve", {"all_proxy": "{proxy}"}, "http", False),
    ("proxy-cerrado", {"http_proxy": "{cerrado}"}, "http", False),
    ("proxy-a-nombre-sin-resolver", {"http_proxy": "{proxy}"}, "invalido", True),
    ("proxy-a-puerto-cerrado", {"http_proxy": "{proxy}"}, "cerrado", True),
    ("https_proxy-CONNECT", dict(CONFIANZA, https_proxy="{proxy}"), "https@localhost", True),
    ("http_proxy-no-sirve-a-https", dict(CONFIANZA, http_proxy="{proxy}"), "https@localhost",
     False),
    # no_proxy, with http_proxy naming the proxy: urllib's proxy_bypass.
    ("no_proxy-IP", {"http_proxy": "{proxy}", "no_proxy": "127.0.0.1"}, "http", False),
    ("NO_PROXY-IP", {"http_proxy": "{proxy}", "NO_PROXY": "127.0.0.1"}, "http", False),
    ("no_proxy-nombre", {"http_proxy": "{proxy}", "no_proxy": "localhost"},
     "http@localhost", False),
    ("no_proxy-otro-nombre", {"http_proxy": "{proxy}", "no_proxy": "otro.invalid"},
     "http@localhost", True),
    ("no_proxy-asterisco", {"http_proxy": "{proxy}", "no_proxy": "*"}, "http", False),
    ("no_proxy-lista", {"http_proxy": "{proxy}", "no_proxy": "otro.invalid, localhost"},
     "http@localhost", False),
    ("no_proxy-IP-y-puerto", {"http_proxy": "{proxy}", "no_proxy": "127.0.0.1:{http}"},
     "http", False),
    ("no_proxy-IP-y-otro-puerto", {"http_proxy": "{proxy}", "no_proxy": "127.0.0.1:{http_otro}"},
     "http", True),
    ("no_proxy-CIDR-no-sirve", {"http_proxy": "{proxy}", "no_proxy": "127.0.0.0/8"},
     "http", True),
    ("no_proxy-https", dict(CONFIANZA, https_proxy="{proxy}", no_proxy="localhost"),
     "https@localhost", False),
]


# TLS trust: 2.7's default context (ssl.create_default_context through
# urllib2's HTTPSHandler) trusts the CAs of SSL_CERT_FILE / SSL_CERT_DIR or
# the system's store, and checks the name.  Last column: whether urllib2
# trusts the server.
CONFIANZAS = [
    # id, environment, target, urllib2 trusts it
    ("CA-en-SSL_CERT_FILE", {"SSL_CERT_FILE": "{ca}"}, "https@localhost", True),
    ("CA-en-SSL_CERT_DIR", {"SSL_CERT_DIR": "{ca_dir}"}, "https@localhost", True),
    ("sin-la-CA", {}, "https@localhost", False),
    ("sin-la-CA-por-IP", {}, "https", False),
    ("caducado", {"SSL_CERT_FILE": "{ca}"}, "caducado@localhost", False),
    ("CA-por-el-proxy", {"SSL_CERT_FILE": "{ca}", "https_proxy": "{proxy}"},
     "https@localhost", True),
    ("sin-la-CA-por-el-proxy", {"https_proxy": "{proxy}"}, "https@localhost", False),
    ("CA-por-IP", {"SSL_CERT_FILE": "{ca}"}, "https", False),
    ("otro-host", {"SSL_CERT_FILE": "{ca}"}, "otro_host@localhost", False),
]


# URLs the opener refuses before it sends anything: nothing reaches either
# server.
MALFORMADAS = [
    # id, base URL ("{http}": nginx's port), environment
    ("sin-esquema", "127.0.0.1:{http}", {}),
    ("esquema-desconocido", "nada://127.0.0.1:{http}", {}),
    ("sin-host", "http:/datos", {}),
    ("puerto-no-numerico", "http://127.0.0.1:puerto", {}),
    ("espacio-en-la-ruta", "http://127.0.0.1:{http}/con espacio", {}),
    ("control-en-la-ruta", "http://127.0.0.1:{http}/a\tb", {}),
    ("no-ASCII-en-la-ruta", "http://127.0.0.1:{http}/a\xc3\xb1o", {}),
    ("control-en-el-host", "http://127.0.0.1\n:{http}", {}),
    ("espacio-por-el-proxy", "http://127.0.0.1:{http}/con espacio", {"http_proxy": "{proxy}"}),
    ("puerto-no-numerico-tunel", "https://127.0.0.1:puerto",
     {"https_proxy": "{proxy}", "SSL_CERT_FILE": "{ca}"}),
]


def detalle_http_error(llamada):
    """What an HTTPError carries: status, reason, final URL, headers, body."""
    try:
        llamada()
    except urllib2.HTTPError as e:
        try:
            return (type(e), e.code, e.msg, type(e.msg), e.geturl(), type(e.geturl()),
                    e.info().gettype(), e.info().getheader("Content-Length"), e.read(), str(e))
        finally:
            e.close()
    raise AssertionError("no HTTPError")
