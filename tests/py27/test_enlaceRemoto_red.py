# -*- coding: utf-8 -*-
"""The version-service modules (Quirova.enlaceRemoto and
miDjangoModel_v122.enlaceRemoto) on CPython 2.7 against real server
software on loopback (servicios/pares_reales.py: nginx, tinyproxy, a
private CA), with CPython 2.7's own URL opener as the reference: each case
runs the module function and ``urllib2.build_opener().open(url).read()``
in the same environment, one after the other, and compares

- the result: the value, or the error's type (and an HTTPError's code);
  for a version check, the exception it logged;
- the requests the proxy took (request line, CONNECT host:port);
- the requests that reached the web server (port, method, target, whether
  through the proxy).

Each table also says which way urllib2 itself goes (through the proxy or
not; trusting the server or not), so that a case shows what it claims."""
import json
import logging
import ssl
import urllib2

import pytest

from par_urllib2 import (CAMINOS, CONFIANZAS, MALFORMADAS, Observador, abre, base_de,
                         detalle_http_error, error_de, es_actual_urllib2, es_http,
                         json_urllib2, pon_entorno, requiere_resolutor)
from pares_reales import (URL_DESCARGA, autoridad, entorno, nginx,  # noqa: F401,E402
                          nombres_invalidos, puerto_libre, tinyproxy)

import Quirova.enlaceRemoto as RAIZ  # noqa: E402
import Quirova.librerias.miDjangoModel_v122.enlaceRemoto as REMOTO  # noqa: E402


@pytest.fixture(autouse=True)
def entorno_limpio(entorno):
    return entorno


@pytest.fixture
def observador(nginx, tinyproxy):
    return Observador(nginx, tinyproxy)


# --------------------------------------------------------------------------
# The calls, each with its reference made with urllib2

def _version_urllib2(servidor):
    url = "http://%s/controlUsoComplemento/comprobarVersion/%s/%s" % (servidor, u"Quirova", u"2.0")
    try:
        datos = json.loads(abre(url))
        return datos["esVersionActual"], datos["urlVersionActual"]
    except Exception:
        logging.warning("Exception", exc_info=True)
        return True, u""


class Llamada(object):
    """A module function called against a base URL (scheme, host, port), and
    its reference: the same request made with urllib2."""

    def __init__(self, nombre, modulo, referencia, solo_http=False):
        self.nombre = nombre
        self.modulo = modulo
        self.referencia = referencia
        self.solo_http = solo_http  # the function puts "http://" before server itself

    def __repr__(self):
        return self.nombre


def _hostport(base):
    esquema, _, resto = base.partition("://")
    assert esquema == "http"
    return resto


LLAMADAS = [
    Llamada("enlaceRemoto.comprobarVersionActualComplemento",
            lambda b: RAIZ.comprobarVersionActualComplemento(u"2.0", u"Quirova", _hostport(b)),
            lambda b: _version_urllib2(_hostport(b)), solo_http=True),
    Llamada("miDjangoModel.comprobarVersionActualComplemento",
            lambda b: REMOTO.comprobarVersionActualComplemento(u"2.0", u"Quirova", _hostport(b)),
            lambda b: _version_urllib2(_hostport(b)), solo_http=True),
    Llamada("miDjangoModel.OnComprobarVersionActual",
            lambda b: REMOTO.OnComprobarVersionActual(b, "acme", "1.0"),
            lambda b: es_actual_urllib2("%s/esLaVersionActual/%s/%s" % (b, "acme", "1.0"))),
    Llamada("miDjangoModel.descargaDatosEnJSONDelServidor",
            lambda b: REMOTO.descargaDatosEnJSONDelServidor(b, "datos"),
            lambda b: json_urllib2("%s/%s" % (b, "datos"))),
]
POR_NOMBRE = dict((l.nombre, l) for l in LLAMADAS)


def _describe(visto):
    return ("  result:  %r\n  proxy:   %r\n  server:  %r"
            % (tuple(visto.resultado), visto.proxy, visto.servidor))


def lado_a_lado(observador, llamada, base):
    """(module, reference): what each gave and what reached the servers."""
    modulo = observador.observa(lambda: llamada.modulo(base))
    referencia = observador.observa(lambda: llamada.referencia(base))
    assert modulo == referencia, (
        "the module differs from urllib2\nmodule:\n%s\nurllib2:\n%s"
        % (_describe(modulo), _describe(referencia)))
    return referencia


def casos(tabla):
    """Every (case, call) pair of a table whose target the call can reach."""
    pares = []
    for caso in tabla:
        for llamada in LLAMADAS:
            if llamada.solo_http and not es_http(caso[2]):
                continue
            pares.append(pytest.param(caso, llamada, id="%s-%s" % (caso[0], llamada.nombre)))
    return pares


# --------------------------------------------------------------------------
# The plain paths (par_urllib2.CAMINOS).

@pytest.mark.parametrize("caso, llamada", casos(CAMINOS))
def test_route_matches_urllib2(caso, llamada, observador, entorno, nginx, tinyproxy, autoridad,
                               nombres_invalidos):
    _, variables, destino, por_proxy = caso
    requiere_resolutor(destino, nombres_invalidos)
    pon_entorno(entorno, variables, nginx, tinyproxy, autoridad)
    referencia = lado_a_lado(observador, llamada, base_de(nginx, destino))
    assert bool(referencia.proxy) == por_proxy, "urllib2 itself went another way"


# Replies: what comes back, for each call's own target and for others.
# A "?" after a base URL makes the rest of the pattern a query, which nginx
# leaves out when it picks the answer.
RESPUESTAS = [
    # id, call, module call, reference call (None, None: the call's own
    # target), what urllib2 gives (None: an error)
    ("version", "enlaceRemoto.comprobarVersionActualComplemento", None, None,
     (False, URL_DESCARGA)),
    ("version-404", "enlaceRemoto.comprobarVersionActualComplemento",
     lambda b: RAIZ.comprobarVersionActualComplemento(u"9", u"Otro", _hostport(b)),
     lambda b: _version_urllib2_de(_hostport(b), u"Otro", u"9"), (True, u"")),
    ("version-404-miDjangoModel", "miDjangoModel.comprobarVersionActualComplemento",
     lambda b: REMOTO.comprobarVersionActualComplemento(u"9", u"Otro", _hostport(b)),
     lambda b: _version_urllib2_de(_hostport(b), u"Otro", u"9"), (True, u"")),
    # JSON without the version members: KeyError logged.
    ("version-sin-miembros", "enlaceRemoto.comprobarVersionActualComplemento",
     lambda b: RAIZ.comprobarVersionActualComplemento(u"2.0", u"Quirova", _hostport(b) + "/datos?"),
     lambda b: _version_urllib2_de(_hostport(b) + "/datos?", u"Quirova", u"2.0"), (True, u"")),
    ("version-no-JSON", "miDjangoModel.comprobarVersionActualComplemento",
     lambda b: REMOTO.comprobarVersionActualComplemento(
         u"1.0", u"acme", _hostport(b) + "/esLaVersionActual/acme/1.0?"),
     lambda b: _version_urllib2_de(_hostport(b) + "/esLaVersionActual/acme/1.0?", u"acme", u"1.0"),
     (True, u"")),
    ("actual-True", "miDjangoModel.OnComprobarVersionActual", None, None, True),
    ("actual-otro-cuerpo", "miDjangoModel.OnComprobarVersionActual",
     lambda b: REMOTO.OnComprobarVersionActual(b + "/datos?", "acme", "1.0"),
     lambda b: es_actual_urllib2(b + "/datos?/esLaVersionActual/acme/1.0"), False),
    ("actual-404", "miDjangoModel.OnComprobarVersionActual",
     lambda b: REMOTO.OnComprobarVersionActual(b, "otro", "1.0"),
     lambda b: es_actual_urllib2(b + "/esLaVersionActual/otro/1.0"), True),
    ("descarga-JSON", "miDjangoModel.descargaDatosEnJSONDelServidor", None, None,
     {u"elementos": [1, 2, 3], u"catalogo": u"año 2024"}),
    ("descarga-404", "miDjangoModel.descargaDatosEnJSONDelServidor",
     lambda b: REMOTO.descargaDatosEnJSONDelServidor(b, "no/hay"),
     lambda b: json_urllib2(b + "/no/hay"), None),
    ("descarga-no-JSON", "miDjangoModel.descargaDatosEnJSONDelServidor",
     lambda b: REMOTO.descargaDatosEnJSONDelServidor(b + "/esLaVersionActual/acme", "1.0"),
     lambda b: json_urllib2(b + "/esLaVersionActual/acme/1.0"), []),
    ("descarga-funcionURL-vacia", "miDjangoModel.descargaDatosEnJSONDelServidor",
     lambda b: REMOTO.descargaDatosEnJSONDelServidor(b + "/datos", ""),
     lambda b: json_urllib2(b + "/datos/"), None),
]


def _version_urllib2_de(servidor, nombre, version):
    url = "http://%s/controlUsoComplemento/comprobarVersion/%s/%s" % (servidor, nombre, version)
    try:
        datos = json.loads(abre(url))
        return datos["esVersionActual"], datos["urlVersionActual"]
    except Exception:
        logging.warning("Exception", exc_info=True)
        return True, u""


@pytest.mark.parametrize("caso", RESPUESTAS, ids=lambda c: c[0])
def test_reply_matches_urllib2(caso, observador, nginx):
    _, nombre, modulo, referencia, esperado = caso
    llamada = POR_NOMBRE[nombre]
    if modulo is not None:
        llamada = Llamada(nombre, modulo, referencia)
    visto = lado_a_lado(observador, llamada, nginx.url("http"))
    assert visto.resultado.valor == esperado, visto
    assert len(visto.servidor) == 1, "one request reaches the server"


def test_version_values_and_kinds(observador, nginx):
    """The reply's members come back as json gives them on 2.7 (unicode
    text); the failure pair holds unicode text."""
    valor = RAIZ.comprobarVersionActualComplemento(u"2.0", u"Quirova", _hostport(nginx.url("http")))
    assert valor == (False, URL_DESCARGA)
    assert type(valor) is tuple and type(valor[1]) is unicode
    fallo = RAIZ.comprobarVersionActualComplemento(u"2.0", u"Quirova",
                                                   "127.0.0.1:%d" % puerto_libre())
    assert fallo == (True, u"") and type(fallo[1]) is unicode
    assert REMOTO.descargaDatosEnJSONDelServidor(nginx.url("http"), "datos") == {
        u"elementos": [1, 2, 3], u"catalogo": u"año 2024"}
    observador.nginx.peticiones()


# --------------------------------------------------------------------------
# TLS trust: 2.7's default context (ssl.create_default_context through
# urllib2's HTTPSHandler) trusts the CAs of SSL_CERT_FILE / SSL_CERT_DIR or
# the system's store, and checks the name (par_urllib2.CONFIANZAS).
#
# 2.7's ssl.match_hostname matches DNS names only (subjectAltName DNS, else
# the subject's commonName): a certificate for the IP address 127.0.0.1,
# or for another name, ends in ssl.CertificateError after the handshake
# (no URLError: it is no socket error), nothing sent.  The transfer layer
# checks the name as libcurl does (an IP address in subjectAltName
# matched; a name refused is a TLS failure, URLError).  Case -> the call
# where that shows (None: every call), and why.
DIFERENCIAS_TLS = {
    "CA-por-IP": (None, "2.7 matches no IP address: CertificateError, nothing sent"),
    "otro-host": ("miDjangoModel.descargaDatosEnJSONDelServidor",
                  "2.7 raises CertificateError, the module URLError"),
}


def casos_tls(tabla):
    """casos() for the trust table, the differences above marked as
    expected failures (strict: a case that starts to match says so)."""
    pares = []
    for caso in tabla:
        for llamada in LLAMADAS:
            if llamada.solo_http:
                continue
            marcas = ()
            if caso[0] in DIFERENCIAS_TLS:
                donde, por_que = DIFERENCIAS_TLS[caso[0]]
                if donde in (None, llamada.nombre):
                    marcas = (pytest.mark.xfail(strict=True, reason=por_que),)
            pares.append(pytest.param(caso, llamada, marks=marcas,
                                      id="%s-%s" % (caso[0], llamada.nombre)))
    return pares


@pytest.mark.parametrize("caso, llamada", casos_tls(CONFIANZAS))
def test_trust_matches_urllib2(caso, llamada, observador, entorno, nginx, tinyproxy, autoridad,
                               nombres_invalidos):
    _, variables, destino, confia = caso
    requiere_resolutor(destino, nombres_invalidos)
    pon_entorno(entorno, variables, nginx, tinyproxy, autoridad)
    referencia = lado_a_lado(observador, llamada, base_de(nginx, destino))
    assert bool(referencia.servidor) == confia, "urllib2 itself trusted otherwise"


def test_default_context_is_the_one_trusted():
    # What the cases rely on: the opener's HTTPS uses the default context,
    # which verifies.
    assert ssl._create_default_https_context is ssl.create_default_context
    assert ssl.create_default_context().verify_mode == ssl.CERT_REQUIRED


# --------------------------------------------------------------------------
# URLs the opener refuses before it sends anything: the same error type,
# and nothing reaches either server.

@pytest.mark.parametrize("caso", MALFORMADAS, ids=lambda c: c[0])
@pytest.mark.parametrize("nombre", ["miDjangoModel.OnComprobarVersionActual",
                                    "miDjangoModel.descargaDatosEnJSONDelServidor"])
def test_refusals_match_urllib2(caso, nombre, observador, entorno, nginx, tinyproxy, autoridad):
    _, base, variables = caso
    pon_entorno(entorno, variables, nginx, tinyproxy, autoridad)
    referencia = lado_a_lado(observador, POR_NOMBRE[nombre],
                             base.replace("{http}", str(nginx.puertos["http"])))
    assert not referencia.proxy and not referencia.servidor
    if nombre.endswith("descargaDatosEnJSONDelServidor"):
        assert referencia.resultado.error is not None



@pytest.mark.parametrize("caso", MALFORMADAS, ids=lambda c: c[0])
def test_refusal_messages_match_urllib2(caso, entorno, nginx, tinyproxy, autoridad):
    # Raised by the interpreter's own parts (urllib2.Request, httplib), or
    # in their words.
    _, base, variables = caso
    pon_entorno(entorno, variables, nginx, tinyproxy, autoridad)
    base = base.replace("{http}", str(nginx.puertos["http"]))
    modulo = error_de(lambda: REMOTO.descargaDatosEnJSONDelServidor(base, "datos"))
    referencia = error_de(lambda: json_urllib2(base + "/datos"))
    assert modulo == referencia


# Text kinds in the URL: a plain literal's pattern filled with byte str
# stays byte str; one unicode argument makes the URL unicode.  Either way
# httplib refuses what is not printable ASCII, in the kind it was given.
TEXTOS = [
    # id, call, module call, reference call
    ("version-nombre-no-ASCII", "enlaceRemoto.comprobarVersionActualComplemento",
     lambda b: RAIZ.comprobarVersionActualComplemento(u"2.0", u"Quirová", _hostport(b)),
     lambda b: _version_urllib2_de(_hostport(b), u"Quirová", u"2.0")),
    ("version-nombre-fuera-de-latin-1", "miDjangoModel.comprobarVersionActualComplemento",
     lambda b: REMOTO.comprobarVersionActualComplemento(u"2.0", u"Quirova€", _hostport(b)),
     lambda b: _version_urllib2_de(_hostport(b), u"Quirova€", u"2.0")),
    ("descarga-unicode-ASCII", "miDjangoModel.descargaDatosEnJSONDelServidor",
     lambda b: REMOTO.descargaDatosEnJSONDelServidor(b, u"datos"),
     lambda b: json_urllib2(u"%s/%s" % (b, u"datos"))),
    ("descarga-unicode-no-ASCII", "miDjangoModel.descargaDatosEnJSONDelServidor",
     lambda b: REMOTO.descargaDatosEnJSONDelServidor(b, u"año"),
     lambda b: json_urllib2(u"%s/%s" % (b, u"año"))),
    ("descarga-fuera-de-latin-1", "miDjangoModel.descargaDatosEnJSONDelServidor",
     lambda b: REMOTO.descargaDatosEnJSONDelServidor(b, u"anio€"),
     lambda b: json_urllib2(u"%s/%s" % (b, u"anio€"))),
    ("descarga-bytes-no-ASCII", "miDjangoModel.descargaDatosEnJSONDelServidor",
     lambda b: REMOTO.descargaDatosEnJSONDelServidor(b, "a\xc3\xb1o"),
     lambda b: json_urllib2("%s/%s" % (b, "a\xc3\xb1o"))),
    ("actual-fuera-de-latin-1", "miDjangoModel.OnComprobarVersionActual",
     lambda b: REMOTO.OnComprobarVersionActual(b, u"acme€", "1.0"),
     lambda b: es_actual_urllib2(u"%s/esLaVersionActual/%s/%s" % (b, u"acme€", "1.0"))),
]


@pytest.mark.parametrize("caso", TEXTOS, ids=lambda c: c[0])
def test_text_kinds_match_urllib2(caso, observador, nginx):
    _, nombre, modulo, referencia = caso
    lado_a_lado(observador, Llamada(nombre, modulo, referencia), nginx.url("http"))
    if nombre.endswith("descargaDatosEnJSONDelServidor"):
        assert error_de(lambda: modulo(nginx.url("http"))) == \
            error_de(lambda: referencia(nginx.url("http")))
        observador.nginx.peticiones()


def test_http_error_carries_what_urllib2s_does(nginx):
    # Status, reason (byte str), final URL, the headers as httplib's message
    # and the body of the error page.
    base = nginx.url("http")
    assert detalle_http_error(lambda: REMOTO.descargaDatosEnJSONDelServidor(base, "no/hay")) == \
        detalle_http_error(lambda: abre(base + "/no/hay"))
    nginx.peticiones()
