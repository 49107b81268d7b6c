"""The four network modules against real server software on loopback: nginx
(plain HTTP, HTTPS with certificates of a private CA: valid, expired, for
another host; compressed replies), tinyproxy as the forward proxy, and the
proxy and CA variables of the environment.

Each case runs the module and the client whose behaviour it keeps, in the
same environment, one after the other:
- Quirova.enlaceRemoto, miDjangoModel_v122.enlaceRemoto and
  libreriaVOKA.almacenElementos behave as urllib.request's URL opener
  (``urlopen(url).read()``);
- caes.enlaceRemoto behaves as requests.
and compares the result (value; error type and HTTP status; the exception a
version check logged; the error dialogs shown), the requests the proxy took
(tinyproxy's log: request line, CONNECT host:port) and the requests that
reached the web server (nginx's log: port, method, request target, whether
it came through the proxy, whether nginx compressed the reply, the body's
Content-Type and Content-Length).  Each table
also states which way the reference client itself goes (through the proxy
or not, trusting the server or not), so that a case shows what it claims
to."""
import importlib
import json
import logging
import re
import urllib.error
import urllib.parse
import urllib.request
from collections import namedtuple

import pytest
import requests
import requests.certs
import wx

from pares_reales import (PUERTOS_HTTP, RUTA_VERSION, autoridad, entorno, nginx,  # noqa: F401
                          nombres_invalidos, puerto_libre, tinyproxy)

RAIZ = importlib.import_module("Quirova.enlaceRemoto")
REMOTO = importlib.import_module("Quirova.librerias.miDjangoModel_v122.enlaceRemoto")
ALMACEN = importlib.import_module(
    "Quirova.librerias.interfazVok_v23447.libreriaVOKA.almacenElementos")
CAE = importlib.import_module("Quirova.librerias.interfazVok_v23447.caes.enlaceRemoto")

SIN_CONEXION = {"error_description": "Problema con la conexión con el servidor"}
AJUSTES_CAE = {"server": "", "serverCaes": "", "client_id": "cliente-pruebas",
               "client_secret": "secreto-pruebas", "tokenIntrospeccion": "tk-introspeccion",
               "passwordConsulta": "clave-consulta"}
USUARIO, CLAVE, TOKEN = "ana", "clave & más", "tk-ana"
FORMULARIO = {"campo": "valor", "obra": "reforma nº 3"}


# --------------------------------------------------------------------------
# What a call gave and what reached the servers

Resultado = namedtuple("Resultado", "valor error dialogos")
Visto = namedtuple("Visto", "resultado proxy servidor")


def categoria(exc):
    """What the comparison looks at in an exception: its kind, and the status
    of an HTTPError."""
    if exc is None:
        return None
    if isinstance(exc, urllib.error.HTTPError):
        exc.close()
        return ("HTTPError", exc.code)
    if isinstance(exc, urllib.error.URLError):
        return ("URLError",)
    if isinstance(exc, json.JSONDecodeError):  # requests' own is a subclass
        return ("JSONDecodeError",)
    if isinstance(exc, (requests.exceptions.ChunkedEncodingError, ConnectionError)):
        # A reply broken off: requests' error for it, the interpreter's for
        # the module (requests' ConnectionError is no builtin ConnectionError).
        return ("reply cut short",)
    return (type(exc).__name__,)


class _Avisos(logging.Handler):
    """The exceptions carried by warning records while it is installed."""

    def __init__(self):
        super().__init__(logging.WARNING)
        self.excepciones = []

    def emit(self, record):
        if record.exc_info:
            self.excepciones.append(record.exc_info[1])

    def __enter__(self):
        logging.getLogger().addHandler(self)
        return self

    def __exit__(self, *exc):
        logging.getLogger().removeHandler(self)


class Dialogos:
    """Stands in for wx.MessageDialog: records each dialog and closes it at
    once, as if the user pressed OK (no window, no wx.App needed)."""

    def __init__(self):
        self.hechos = []
        dialogos = self

        class Dialogo:
            def __init__(self, padre, mensaje, titulo, estilo):
                dialogos.hechos.append((padre, mensaje, titulo, estilo))

            def ShowModal(self):
                return wx.ID_OK

            def Destroy(self):
                return True

        self.clase = Dialogo


class Observador:
    """Runs a call and gathers what it gave and what the servers logged."""

    def __init__(self, nginx, tinyproxy, dialogos):
        self.nginx = nginx
        self.tinyproxy = tinyproxy
        self.dialogos = dialogos

    def _registros(self):
        proxy = self.tinyproxy.peticiones(self.nginx.puertos["http"])
        return proxy, self.nginx.peticiones()

    def observa(self, llamada):
        """Visto of ``llamada()``, plus the raw nginx log entries.  The logs
        are read up to their end after every call (and when the servers
        start), so what they hold next belongs to the next call."""
        antes = len(self.dialogos.hechos)
        valor = error = None
        with _Avisos() as avisos:
            try:
                valor = llamada()
            except Exception as e:  # the error is part of the result
                error = e
        if error is None and avisos.excepciones:
            error = avisos.excepciones[-1]  # what a version check logged
        resultado = Resultado(valor, categoria(error), len(self.dialogos.hechos) - antes)
        proxy, servidor = self._registros()
        resumen = [(self.nginx.nombre_puerto(p.puerto), p.metodo, p.destino,
                    "por el proxy" if p.via else "directa",
                    "comprimida" if p.comprimido else "sin comprimir",
                    "tipo " + p.tipo, "largo " + p.largo) for p in servidor]
        return Visto(resultado, proxy, resumen), servidor


@pytest.fixture(autouse=True)
def entorno_limpio(entorno):
    return entorno


@pytest.fixture
def dialogos(monkeypatch):
    d = Dialogos()
    monkeypatch.setattr(wx, "MessageDialog", d.clase)
    return d


@pytest.fixture
def ajustes_cae(monkeypatch):
    for nombre, valor in AJUSTES_CAE.items():
        monkeypatch.setattr(CAE, nombre, valor)


@pytest.fixture
def observador(nginx, tinyproxy, dialogos, ajustes_cae):
    return Observador(nginx, tinyproxy, dialogos)


# --------------------------------------------------------------------------
# The calls, each with its reference built on the reference client

def abre(url):
    """urllib.request.urlopen(url).read() as in a fresh interpreter.  A new
    opener each time: urlopen keeps the opener of its first call, and with
    it the proxies the environment named then."""
    with urllib.request.build_opener().open(url) as respuesta:
        return respuesta.read()


def _version_urllib(base):
    try:
        datos = json.loads(abre(base + RUTA_VERSION))
        return datos["esVersionActual"], datos["urlVersionActual"]
    except Exception:
        logging.warning("Exception", exc_info=True)
        return True, ""


def _es_actual_urllib(url):
    try:
        return abre(url) == b"True"
    except Exception:
        return True


def _json_urllib(url):
    cuerpo = abre(url)
    try:
        return json.loads(cuerpo)
    except ValueError:
        return []


def _token_requests(base):
    url = urllib.parse.urljoin(base + "/", "o/token/")
    datos = {"client_id": AJUSTES_CAE["client_id"],
             "client_secret": AJUSTES_CAE["client_secret"], "grant_type": "password",
             "username": USUARIO, "password": CLAVE}
    cabeceras = {"content-type": "application/x-www-form-urlencoded",
                 "cache-control": "no-cache"}
    try:
        r = requests.post(url, data=datos, headers=cabeceras)
    except requests.exceptions.ConnectionError:
        return SIN_CONEXION
    datos = r.json()
    if "access_token" in datos:
        return datos["access_token"]
    if "error_description" not in datos and "error" in datos:
        return datos
    datos["error_description"]  # a reply without either is a KeyError
    return datos


def _consulta_requests(metodo, url, **kwargs):
    try:
        r = requests.request(metodo, url, **kwargs)
    except requests.exceptions.ConnectionError:
        return SIN_CONEXION
    return r.json()


def _introspeccion_requests(base):
    return _consulta_requests(
        "POST", urllib.parse.urljoin(base + "/", "o/introspect/"), data={"token": TOKEN},
        headers={"Authorization": "Bearer " + AJUSTES_CAE["tokenIntrospeccion"]})


def _perfil_requests(base):
    return _consulta_requests("GET", urllib.parse.urljoin(base + "/", "profile"),
                              headers={"Authorization": "Bearer " + TOKEN})


def conexion_requests(dicc, url, headers):
    try:
        return requests.post(url, data=dicc, headers=headers).json()
    except Exception as e:
        texto = str(e)
        print(texto)
        dialogo = wx.MessageDialog(None, texto, "Error", wx.OK | wx.ICON_ERROR)
        dialogo.ShowModal()
        dialogo.Destroy()
        return None


def _con_servidor_cae(funcion):
    def llamada(base):
        CAE.server = base + "/"
        return funcion()
    return llamada


class Llamada:
    """A module function called against a base URL (scheme, host, port), and
    its reference: the same request made by the reference client."""

    def __init__(self, nombre, modulo, referencia, solo_http=False, metodo="GET"):
        self.nombre = nombre
        self.modulo = modulo
        self.referencia = referencia
        self.solo_http = solo_http  # the function builds "http://" + server itself
        self.metodo = metodo

    def __repr__(self):
        return self.nombre


def _hostport(base):
    esquema, _, resto = base.partition("://")
    assert esquema == "http"
    return resto


LLAMADAS_URLLIB = [
    Llamada("enlaceRemoto.comprobarVersionActualComplemento",
            lambda b: RAIZ.comprobarVersionActualComplemento("2.0", "Quirova", _hostport(b)),
            _version_urllib, solo_http=True),
    Llamada("miDjangoModel.comprobarVersionActualComplemento",
            lambda b: REMOTO.comprobarVersionActualComplemento("2.0", "Quirova", _hostport(b)),
            _version_urllib, solo_http=True),
    Llamada("miDjangoModel.OnComprobarVersionActual",
            lambda b: REMOTO.OnComprobarVersionActual(b, "acme", "1.0"),
            lambda b: _es_actual_urllib("%s/esLaVersionActual/%s/%s" % (b, "acme", "1.0"))),
    Llamada("miDjangoModel.descargaDatosEnJSONDelServidor",
            lambda b: REMOTO.descargaDatosEnJSONDelServidor(b, "datos"),
            lambda b: _json_urllib("%s/%s" % (b, "datos"))),
    Llamada("almacenElementos.OnComprobarVersionBDActual",
            lambda b: ALMACEN.OnComprobarVersionBDActual(b, "versionBD", "acme", "2024.1"),
            lambda b: _es_actual_urllib("%s/%s/%s/%s" % (b, "versionBD", "acme", "2024.1"))),
    Llamada("almacenElementos.descargaDatosDelServidor",
            lambda b: ALMACEN.descargaDatosDelServidor(b, "acme", "materiales"),
            lambda b: _json_urllib("%s/%s/%s" % (b, "acme", "materiales"))),
]

LLAMADAS_CAE = [
    Llamada("caes.getToken", _con_servidor_cae(lambda: CAE.getToken(USUARIO, CLAVE)),
            _token_requests, metodo="POST"),
    Llamada("caes.compruebaToken", _con_servidor_cae(lambda: CAE.compruebaToken(TOKEN)),
            _introspeccion_requests, metodo="POST"),
    Llamada("caes.getUserInfo", _con_servidor_cae(lambda: CAE.getUserInfo(TOKEN)),
            _perfil_requests),
    Llamada("caes.conexion", lambda b: CAE.conexion(FORMULARIO, b + "/gestion/", {}),
            lambda b: conexion_requests(FORMULARIO, b + "/gestion/", {}), metodo="POST"),
    # Its default form, {}: no body, no content type.
    Llamada("caes.conexion-vacia", lambda b: CAE.conexion({}, b + "/gestion/", {}),
            lambda b: conexion_requests({}, b + "/gestion/", {}), metodo="POST"),
]
LLAMADAS = LLAMADAS_URLLIB + LLAMADAS_CAE
# For targets whose name the resolver refuses (every request asks it): one
# call per module, and both kinds of request of the CAE client.
LLAMADAS_DNS = [l for l in LLAMADAS if l.nombre in (
    "enlaceRemoto.comprobarVersionActualComplemento",
    "miDjangoModel.descargaDatosEnJSONDelServidor", "almacenElementos.OnComprobarVersionBDActual",
    "caes.getToken", "caes.getUserInfo")]


def es_cae(llamada):
    return llamada in LLAMADAS_CAE


def base_de(nginx, destino):
    """Base URL of a target: a role of nginx (PUERTOS_HTTP/HTTPS), that role
    named "localhost" ("<role>@localhost"), or a name no resolver knows
    (on nginx's plain HTTP port)."""
    if destino == "invalido":
        return "http://datos.quirova.invalid:%d" % nginx.puertos["http"]
    if destino == "invalido_raiz":
        return "http://quirova.invalid:%d" % nginx.puertos["http"]
    rol, _, host = destino.partition("@")
    return nginx.url(rol, host or "127.0.0.1")


def requiere_resolutor(destino, nombres_invalidos):
    if destino.startswith("invalido") and nombres_invalidos:
        pytest.skip(nombres_invalidos)


def valores_entorno(nginx, tinyproxy, autoridad):
    return {"proxy": tinyproxy.url, "proxy_hostport": tinyproxy.url[len("http://"):],
            "cerrado": "http://127.0.0.1:%d" % puerto_libre(),
            "ca": autoridad.ca, "ca_dir": autoridad.carpeta_hash,
            "sistema": requests.certs.where(),
            "http": nginx.puertos["http"], "http_otro": nginx.puertos["http_otro"]}


def pon_entorno(entorno, variables, nginx, tinyproxy, autoridad):
    valores = valores_entorno(nginx, tinyproxy, autoridad)
    entorno.pon(**{k: v.format(**valores) for k, v in variables.items()})


def lado_a_lado(observador, llamada, base):
    """(module, reference): what each gave and what reached the servers."""
    modulo, crudo = observador.observa(lambda: llamada.modulo(base))
    referencia, _ = observador.observa(lambda: llamada.referencia(base))
    return modulo, referencia, crudo


def _describe(visto):
    return ("  result:  %r\n  proxy:   %r\n  server:  %r"
            % (tuple(visto.resultado), visto.proxy, visto.servidor))


def igual(modulo, referencia):
    """The module did what the reference client did."""
    assert modulo == referencia, (
        "the module differs from the reference client\nmodule:\n%s\nreference:\n%s"
        % (_describe(modulo), _describe(referencia)))


def casos(tabla, llamadas, destino_de=lambda caso: caso[2]):
    """Every (case, call) pair of a table whose target the call can reach;
    for targets no resolver knows, only the calls of LLAMADAS_DNS."""
    pares = []
    for caso in tabla:
        for llamada in llamadas:
            destino = destino_de(caso)
            if llamada.solo_http and not base_es_http(destino):
                continue
            if destino.startswith("invalido") and llamada not in LLAMADAS_DNS:
                continue
            pares.append(pytest.param(caso, llamada, id="%s-%s" % (caso[0], llamada.nombre)))
    return pares


def base_es_http(destino):
    rol = destino.partition("@")[0]
    return rol in PUERTOS_HTTP or rol.startswith("invalido")


# --------------------------------------------------------------------------
# Proxies: which variables name one, and which hosts no_proxy keeps away
# from it.  The last two columns say whether urllib and requests themselves
# go through the proxy.

CONFIANZA = {"SSL_CERT_FILE": "{ca}", "REQUESTS_CA_BUNDLE": "{ca}"}  # each client trusts the CA

PROXIES = [
    # id, environment, target, urllib through the proxy, requests through the proxy
    ("http_proxy", {"http_proxy": "{proxy}"}, "http", True, True),
    ("HTTP_PROXY", {"HTTP_PROXY": "{proxy}"}, "http", True, True),
    ("http_proxy-sin-esquema", {"http_proxy": "{proxy_hostport}"}, "http", True, True),
    ("http_proxy-antes-que-HTTP_PROXY", {"http_proxy": "{proxy}", "HTTP_PROXY": "{cerrado}"},
     "http", True, True),
    ("http_proxy-vacio-anula-HTTP_PROXY", {"http_proxy": "", "HTTP_PROXY": "{proxy}"},
     "http", False, False),
    # A CGI program (REQUEST_METHOD set) ignores HTTP_PROXY: a request's
    # "Proxy:" header reaches it under that name.
    ("HTTP_PROXY-en-CGI", {"HTTP_PROXY": "{proxy}", "REQUEST_METHOD": "GET"},
     "http", False, False),
    ("https_proxy-no-sirve-a-http", {"https_proxy": "{proxy}"}, "http", False, False),
    ("https_proxy-CONNECT", dict(CONFIANZA, https_proxy="{proxy}"), "https", True, True),
    ("HTTPS_PROXY-CONNECT", dict(CONFIANZA, HTTPS_PROXY="{proxy}"), "https", True, True),
    ("http_proxy-no-sirve-a-https", dict(CONFIANZA, http_proxy="{proxy}"), "https", False, False),
    # urllib's opener has no use for all_proxy; requests takes it for any scheme.
    ("all_proxy", {"all_proxy": "{proxy}"}, "http", False, True),
    ("ALL_PROXY", {"ALL_PROXY": "{proxy}"}, "http", False, True),
    ("all_proxy-https", dict(CONFIANZA, all_proxy="{proxy}"), "https", False, True),
    ("http_proxy-antes-que-all_proxy", {"http_proxy": "{proxy}", "all_proxy": "{cerrado}"},
     "http", True, True),
    ("all_proxy-y-no_proxy", {"all_proxy": "{proxy}", "no_proxy": "127.0.0.1"},
     "http", False, False),
    ("proxy-cerrado", {"http_proxy": "{cerrado}"}, "http", False, False),
    ("proxy-con-nombre-sin-resolver", {"http_proxy": "{proxy}"}, "invalido", True, True),
    # no_proxy, with http_proxy (and https_proxy) naming the proxy.
    ("no_proxy-IP", {"no_proxy": "127.0.0.1"}, "http", False, False),
    ("NO_PROXY-IP", {"NO_PROXY": "127.0.0.1"}, "http", False, False),
    ("no_proxy-antes-que-NO_PROXY", {"no_proxy": "otro.invalid", "NO_PROXY": "127.0.0.1"},
     "http", True, True),
    ("no_proxy-nombre", {"no_proxy": "localhost"}, "http@localhost", False, False),
    ("no_proxy-otro-nombre", {"no_proxy": "otro.invalid"}, "http@localhost", True, True),
    ("no_proxy-asterisco", {"no_proxy": "*"}, "http", False, False),
    ("no_proxy-asterisco-https", {"no_proxy": "*"}, "https", False, False),
    ("no_proxy-lista-con-espacios", {"no_proxy": "otro.invalid , localhost"},
     "http@localhost", False, False),
    # An entry with a port: urllib compares it with host:port; requests
    # compares an IP address without its port, a name with and without.
    ("no_proxy-IP-y-puerto", {"no_proxy": "127.0.0.1:{http}"}, "http", False, True),
    ("no_proxy-IP-y-otro-puerto", {"no_proxy": "127.0.0.1:{http_otro}"}, "http", True, True),
    ("no_proxy-nombre-y-puerto", {"no_proxy": "localhost:{http}"}, "http@localhost",
     False, False),
    ("no_proxy-nombre-y-otro-puerto", {"no_proxy": "localhost:{http_otro}"}, "http@localhost",
     True, True),
    # Domain suffixes (the names do not resolve: a request kept from the
    # proxy fails at name resolution, one sent to it gets the proxy's 500).
    ("no_proxy-.dominio", {"no_proxy": ".quirova.invalid"}, "invalido", False, False),
    ("no_proxy-dominio", {"no_proxy": "quirova.invalid"}, "invalido", False, False),
    ("no_proxy-.dominio-al-dominio", {"no_proxy": ".quirova.invalid"}, "invalido_raiz",
     False, False),
    ("no_proxy-.dominio-a-otro-host", {"no_proxy": ".quirova.invalid"}, "http@localhost",
     True, True),
    ("no_proxy-.localhost", {"no_proxy": ".localhost"}, "http@localhost", False, False),
    # requests matches the end of the name without a dot boundary.
    ("no_proxy-final-sin-punto", {"no_proxy": "calhost"}, "http@localhost", True, False),
    # requests understands CIDR blocks for IP addresses; urllib does not.
    ("no_proxy-CIDR", {"no_proxy": "127.0.0.0/8"}, "http", True, False),
]


def _con_proxy(variables):
    """no_proxy cases come with http_proxy and https_proxy naming the proxy."""
    if any(k.lower() == "no_proxy" for k in variables) and not any(
            k.lower() in ("http_proxy", "https_proxy", "all_proxy") for k in variables):
        return dict(CONFIANZA, http_proxy="{proxy}", https_proxy="{proxy}", **variables)
    return variables


def _post_que_el_proxy_no_reenvia(caso, llamada):
    """A POST sent through the proxy to a name it cannot resolve: see
    test_reply_cut_short_by_the_proxy."""
    _, _, destino, por_proxy_urllib, por_proxy_requests = caso
    por_proxy = por_proxy_requests if es_cae(llamada) else por_proxy_urllib
    return destino.startswith("invalido") and por_proxy and llamada.metodo == "POST"


@pytest.mark.parametrize("caso, llamada", [
    p for p in casos(PROXIES, LLAMADAS) if not _post_que_el_proxy_no_reenvia(*p.values)])
def test_proxy_choice_matches_the_reference_client(caso, llamada, observador, entorno, nginx,
                                                   tinyproxy, autoridad, nombres_invalidos):
    _, variables, destino, por_proxy_urllib, por_proxy_requests = caso
    requiere_resolutor(destino, nombres_invalidos)
    pon_entorno(entorno, _con_proxy(variables), nginx, tinyproxy, autoridad)
    modulo, referencia, _ = lado_a_lado(observador, llamada, base_de(nginx, destino))
    por_proxy = por_proxy_requests if es_cae(llamada) else por_proxy_urllib
    assert bool(referencia.proxy) == por_proxy, "the reference client went another way"
    igual(modulo, referencia)


@pytest.mark.parametrize("llamada", [l for l in LLAMADAS if l.metodo == "POST"], ids=repr)
def test_reply_cut_short_by_the_proxy(llamada, observador, entorno, nginx, tinyproxy, autoridad,
                                      nombres_invalidos):
    # tinyproxy answers a POST to a name it cannot resolve with 500 before
    # reading the body, and ends the page by closing the connection; the
    # unread body turns the close into a reset.  requests gets the status,
    # then the reset while reading the page: ChunkedEncodingError, which is
    # not a ConnectionError, so its login would raise.  The CAE client
    # counts a connection broken before the reply is whole as a service that
    # cannot be reached (its rule: name resolution, refused or broken
    # connection, failed TLS handshake), so the account-service calls
    # return the connection-error dict here; conexion shows the failure in
    # its dialog as requests' caller would.
    requiere_resolutor("invalido", nombres_invalidos)
    pon_entorno(entorno, {"http_proxy": "{proxy}"}, nginx, tinyproxy, autoridad)
    modulo, referencia, _ = lado_a_lado(observador, llamada, base_de(nginx, "invalido"))
    assert referencia.proxy and not referencia.servidor
    if llamada.nombre.startswith("caes.conexion"):
        assert referencia.resultado == Resultado(None, None, 1)
        igual(modulo, referencia)
    else:
        assert referencia.resultado == Resultado(None, ("reply cut short",), 0)
        assert modulo.resultado == Resultado(SIN_CONEXION, None, 0)
        assert modulo.proxy == referencia.proxy and not modulo.servidor


# --------------------------------------------------------------------------
# Trust: which CA variables each client reads, and certificates no variable
# makes good.  The last two columns say whether urllib and requests
# themselves get an answer.

TLS = [
    # id, environment, target, urllib trusts, requests trusts
    ("sin-CA", {}, "https", False, False),
    ("SSL_CERT_FILE", {"SSL_CERT_FILE": "{ca}"}, "https", True, False),
    ("SSL_CERT_FILE-por-nombre", {"SSL_CERT_FILE": "{ca}"}, "https@localhost", True, False),
    ("SSL_CERT_DIR", {"SSL_CERT_DIR": "{ca_dir}"}, "https", True, False),
    ("SSL_CERT_DIR-con-SSL_CERT_FILE-del-sistema",
     {"SSL_CERT_FILE": "{sistema}", "SSL_CERT_DIR": "{ca_dir}"}, "https", True, False),
    ("REQUESTS_CA_BUNDLE", {"REQUESTS_CA_BUNDLE": "{ca}"}, "https", False, True),
    ("REQUESTS_CA_BUNDLE-por-nombre", {"REQUESTS_CA_BUNDLE": "{ca}"}, "https@localhost",
     False, True),
    ("REQUESTS_CA_BUNDLE-carpeta", {"REQUESTS_CA_BUNDLE": "{ca_dir}"}, "https", False, True),
    ("CURL_CA_BUNDLE", {"CURL_CA_BUNDLE": "{ca}"}, "https", False, True),
    ("REQUESTS_CA_BUNDLE-antes-que-CURL_CA_BUNDLE",
     {"REQUESTS_CA_BUNDLE": "{sistema}", "CURL_CA_BUNDLE": "{ca}"}, "https", False, False),
    ("todas", {"SSL_CERT_FILE": "{ca}", "SSL_CERT_DIR": "{ca_dir}",
               "REQUESTS_CA_BUNDLE": "{ca}", "CURL_CA_BUNDLE": "{ca}"}, "https", True, True),
    ("caducado", {"SSL_CERT_FILE": "{ca}", "REQUESTS_CA_BUNDLE": "{ca}"}, "caducado",
     False, False),
    ("caducado-carpeta", {"SSL_CERT_DIR": "{ca_dir}", "REQUESTS_CA_BUNDLE": "{ca_dir}"},
     "caducado", False, False),
    ("otro-host", {"SSL_CERT_FILE": "{ca}", "REQUESTS_CA_BUNDLE": "{ca}"}, "otro_host",
     False, False),
    ("otro-host-carpeta", {"SSL_CERT_DIR": "{ca_dir}", "CURL_CA_BUNDLE": "{ca}"}, "otro_host",
     False, False),
    # The same choice for a server reached through the proxy's tunnel.
    ("SSL_CERT_FILE-por-el-proxy", {"https_proxy": "{proxy}", "SSL_CERT_FILE": "{ca}"}, "https",
     True, False),
    ("REQUESTS_CA_BUNDLE-por-el-proxy", {"HTTPS_PROXY": "{proxy}", "REQUESTS_CA_BUNDLE": "{ca}"},
     "https", False, True),
    ("caducado-por-el-proxy", {"https_proxy": "{proxy}", "SSL_CERT_FILE": "{ca}",
                               "REQUESTS_CA_BUNDLE": "{ca}"}, "caducado", False, False),
]


@pytest.mark.parametrize("caso, llamada", casos(TLS, LLAMADAS))
def test_tls_trust_matches_the_reference_client(caso, llamada, observador, entorno, nginx,
                                                tinyproxy, autoridad):
    _, variables, destino, confia_urllib, confia_requests = caso
    pon_entorno(entorno, variables, nginx, tinyproxy, autoridad)
    modulo, referencia, _ = lado_a_lado(observador, llamada, base_de(nginx, destino))
    confia = confia_requests if es_cae(llamada) else confia_urllib
    assert bool(referencia.servidor) == confia, "the reference client trusted otherwise"
    igual(modulo, referencia)


# --------------------------------------------------------------------------
# Compression.  "gzip" compresses what the client accepts; "siempre_gzip" and
# "siempre_deflate" send compressed files whatever it asked (GET only);
# "http" never compresses.  urllib asks for none and hands over the bytes
# as they came; requests asks for gzip and deflate and decodes them.

def codificaciones(cabecera):
    """The content codings an Accept-Encoding value accepts (q=0 and
    "identity" left out)."""
    aceptadas = set()
    for parte in cabecera.split(","):
        nombre, *parametros = [p.strip().lower() for p in parte.split(";")]
        if not nombre or nombre == "identity":
            continue
        if any(re.fullmatch(r"q=0(\.0*)?", p.replace(" ", "")) for p in parametros):
            continue
        aceptadas.add(nombre)
    return aceptadas


COMPRESION = [("gzip",), ("siempre_gzip",), ("siempre_deflate",), ("http",)]


@pytest.mark.parametrize("caso, llamada", [
    p for p in casos(COMPRESION, LLAMADAS, destino_de=lambda caso: caso[0])
    if not (p.values[0][0].startswith("siempre") and p.values[1].metodo != "GET")])
def test_compressed_replies_as_the_reference_client(caso, llamada, observador, nginx):
    (destino,) = caso
    base = nginx.url(destino)
    modulo, crudo = observador.observa(lambda: llamada.modulo(base))
    referencia, crudo_referencia = observador.observa(lambda: llamada.referencia(base))
    igual(modulo, referencia)
    pedidas = [codificaciones(p.codificacion) for p in crudo]
    (referencia_pide,) = {frozenset(codificaciones(p.codificacion)) for p in crudo_referencia}
    assert pedidas, "no request reached the server"
    if es_cae(llamada):
        # gzip and deflate at least, and nothing requests would not decode.
        assert {"gzip", "deflate"} <= referencia_pide
        for pide in pedidas:
            assert {"gzip", "deflate"} <= pide <= referencia_pide
    else:
        assert referencia_pide == set()
        assert pedidas == [set()] * len(pedidas), "asked for a compressed reply"


# --------------------------------------------------------------------------
# Request targets of the CAE client: requests quotes what cannot stand in a
# URL (spaces, non-ASCII as UTF-8) and sends it; the module must send the
# same target.  The last column is the target requests sends.

def _conexion(sufijo):
    return (lambda b: CAE.conexion(FORMULARIO, b + sufijo, {}),
            lambda b: conexion_requests(FORMULARIO, b + sufijo, {}))


def _creacion(carpeta):
    def modulo(b):
        CAE.serverCaes = b + carpeta
        return CAE.postCreacionActuacionCae(FORMULARIO, TOKEN)

    def referencia(b):
        return conexion_requests(FORMULARIO, b + carpeta + "creacionActuacionCaeDesdeVok/",
                                 {"Authorization": "Bearer " + TOKEN})
    return modulo, referencia


def _servidor(carpeta, funcion, referencia):
    def modulo(b):
        CAE.server = b + carpeta
        return funcion()
    return modulo, lambda b: referencia(b + carpeta[:-1])


URLS_CAE = [
    ("espacio", _conexion("/gestion/con espacio/"), "/gestion/con%20espacio/"),
    ("no-ASCII", _conexion("/gestion/año/"), "/gestion/a%C3%B1o/"),
    ("escape-hecho", _conexion("/gestion/con%20espacio/"), "/gestion/con%20espacio/"),
    # Escapes already there are kept, in upper case (requests' transport
    # rewrites them so).
    ("escape-en-minusculas", _conexion("/gestion/a%c3%b1o/"), "/gestion/a%C3%B1o/"),
    ("porcentaje-suelto", _conexion("/gestion/100%zz/"), "/gestion/100%25zz/"),
    ("consulta", _conexion("/gestion/?q=a b&r=ñ"), "/gestion/?q=a%20b&r=%C3%B1"),
    ("fragmento-con-espacio", _conexion("/gestion/#parte uno"), "/gestion/"),
    ("serverCaes", _creacion("/gestión nueva/"),
     "/gesti%C3%B3n%20nueva/creacionActuacionCaeDesdeVok/"),
    ("server-getToken", _servidor("/cuentas nuevas/", lambda: CAE.getToken(USUARIO, CLAVE),
                                  _token_requests), "/cuentas%20nuevas/o/token/"),
    ("server-compruebaToken", _servidor("/señal/", lambda: CAE.compruebaToken(TOKEN),
                                        _introspeccion_requests), "/se%C3%B1al/o/introspect/"),
    ("server-getUserInfo", _servidor("/perfil de/", lambda: CAE.getUserInfo(TOKEN),
                                     _perfil_requests), "/perfil%20de/profile"),
]


@pytest.mark.parametrize("caso", URLS_CAE, ids=[c[0] for c in URLS_CAE])
def test_cae_request_target_is_quoted_as_requests_quotes_it(caso, observador, nginx):
    _, (modulo_fn, referencia_fn), destino = caso
    llamada = Llamada(caso[0], modulo_fn, referencia_fn)
    modulo, referencia, _ = lado_a_lado(observador, llamada, nginx.url("http"))
    assert [s[2] for s in referencia.servidor] == [destino], "requests sent another target"
    igual(modulo, referencia)


# --------------------------------------------------------------------------
# Every request names the add-on in its User-Agent, directly, through the
# proxy and over TLS.

AGENTE = [
    ("directa", {}, "http"),
    ("por-el-proxy", {"http_proxy": "{proxy}"}, "http"),
    ("tls", {"SSL_CERT_FILE": "{ca}", "REQUESTS_CA_BUNDLE": "{ca}"}, "https"),
]


@pytest.mark.parametrize("caso, llamada", casos(AGENTE, LLAMADAS))
def test_every_request_names_the_addon(caso, llamada, observador, entorno, nginx, tinyproxy,
                                       autoridad):
    _, variables, destino = caso
    pon_entorno(entorno, variables, nginx, tinyproxy, autoridad)
    visto, crudo = observador.observa(lambda: llamada.modulo(base_de(nginx, destino)))
    assert crudo, "no request reached the server: %r" % (visto,)
    for peticion in crudo:
        assert re.match(r"Quirova/\S", peticion.agente), \
            "User-Agent %r does not name the add-on (%r)" % (peticion.agente, peticion)


# --------------------------------------------------------------------------
# URLs the reference client refuses before it connects: the module refuses
# them the same way (the error's type and text; the CAE client's ValueError
# where requests raises its InvalidURL, MissingSchema or InvalidSchema, all
# ValueErrors), and connects to nothing, neither to the server a misreading
# of the URL would reach nor to the proxy the environment names.  {p} is
# the port of a loopback socket that only counts connections.  The last
# columns say whether urllib's opener refuses the URL ("siempre": with a
# proxy named too, "directa": only when it would connect to the server
# itself, None: it connects) and whether requests does.

RECHAZADAS = [
    ("sin-host", "http:///127.0.0.1:{p}", "siempre", True),
    ("sin-host-ni-barras", "http:127.0.0.1:{p}", "siempre", True),
    ("host-vacio-con-puerto", "http://:{p}", None, True),
    ("puerto-no-numerico", "http://127.0.0.1:abc", "directa", True),
    ("puerto-de-seis-cifras", "http://127.0.0.1:0{p}", None, True),
    ("puerto-fuera-de-rango", "http://127.0.0.1:65536", None, True),
    ("puerto-con-signo", "http://127.0.0.1:+{p}", None, True),
    ("dos-puertos", "http://127.0.0.1:{p}:{p}", None, True),
    ("escape-roto-en-el-host", "http://quirova%zz.invalid", None, True),
    ("IPv6-sin-cerrar", "http://[::1", "siempre", True),
    ("IPv6-que-no-lo-es", "http://[127.0.0.1]:{p}", None, True),
    ("esquema-ajeno", "gopher://127.0.0.1:{p}", "siempre", True),
    ("esquema-que-empieza-por-http", "httpx://127.0.0.1:{p}", "siempre", True),
    ("sin-esquema", "127.0.0.1:{p}", "siempre", True),
    ("ruta-relativa", "o", "siempre", True),
    ("comodin", "http://*.quirova.invalid", None, True),
    ("punto-inicial", "http://.quirova.invalid:{p}", "directa", True),
    ("espacio-en-el-host", "http://127.0.0.1 :{p}", "directa", False),
    ("espacio-en-la-ruta", "http://127.0.0.1:{p}/con espacio", "siempre", False),
    ("control-en-la-ruta", "http://127.0.0.1:{p}/a\x7fb", "siempre", False),
    ("barra-invertida", "http://127.0.0.1:{p}\\x", "directa", False),
]


class Escucha:
    """A loopback socket that accepts connections, counts them and closes
    them at once."""

    def __init__(self):
        import socket
        import threading
        self._s = socket.socket()
        self._s.bind(("127.0.0.1", 0))
        self._s.listen(16)
        self.puerto = self._s.getsockname()[1]
        self.conexiones = 0
        self._hilo = threading.Thread(target=self._acepta, daemon=True)
        self._hilo.start()

    def _acepta(self):
        while True:
            try:
                c, _ = self._s.accept()
            except OSError:
                return
            self.conexiones += 1
            c.close()

    def cierra(self):
        import socket
        try:
            self._s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._s.close()
        self._hilo.join(5)


@pytest.fixture
def escucha():
    e = Escucha()
    yield e
    e.cierra()


def _error_exacto(exc, cae):
    """The error as the comparison reads it: type and text, requests' own
    ValueErrors read as ValueError."""
    if exc is None:
        return None
    if cae and isinstance(exc, requests.exceptions.RequestException) and isinstance(exc, ValueError):
        return ("ValueError", str(exc))
    return (type(exc).__name__, str(exc))


def _exacto(llamada, base, dialogos, cae):
    """(value, error, dialog texts) of one call; for a version check the
    exception it logged stands for its error."""
    antes = len(dialogos.hechos)
    valor = error = None
    with _Avisos() as avisos:
        try:
            valor = llamada(base)
        except Exception as e:  # the error is part of the result
            error = e
    if error is None and avisos.excepciones:
        error = avisos.excepciones[-1]
    return valor, _error_exacto(error, cae), [d[1] for d in dialogos.hechos[antes:]]


def _casos_rechazados(con_proxy=False):
    pares = []
    for caso in RECHAZADAS:
        id_, base, urllib_rechaza, requests_rechaza = caso
        for llamada in LLAMADAS:
            if es_cae(llamada):
                if not requests_rechaza:
                    continue
            elif urllib_rechaza is None or (con_proxy and urllib_rechaza != "siempre"):
                continue
            if llamada.solo_http and not base.startswith("http://"):
                continue
            pares.append(pytest.param(caso, llamada, id="%s-%s" % (id_, llamada.nombre)))
    return pares


# Where releases of requests differ, the CAE client refuses as requests 2.27
# and 2.28 do (the host's client on Python 2.7, Debian 12's).  Requests 2.32
# with urllib3 2 (Debian 13) differs in two points, both compared here as
# the earlier releases have them:
#  - its "No scheme supplied" suggests "https://" where they suggest
#    "http://";
#  - urllib3 2 reads a port of more than five digits with leading zeros
#    (":041234") as the port 41234 and connects, where urllib3 1.26 refuses
#    it ("Failed to parse: ...").  The module refuses it, sending nothing.
REQUESTS_232 = tuple(int(x) for x in requests.__version__.split(".")[:2]) >= (2, 32)
URLLIB3_2 = int(requests.packages.urllib3.__version__.split(".")[0]) >= 2


def _como_requests_228(exacto):
    """The reference's result with requests 2.32's "No scheme supplied"
    suggestion written as requests 2.27 and 2.28 write it."""
    if not REQUESTS_232:
        return exacto
    valor, error, textos = exacto

    def antiguo(t):
        return re.sub(r"(No scheme supplied\. Perhaps you meant )https://", r"\1http://", t)
    if error is not None:
        error = (error[0], antiguo(error[1]))
    return valor, error, [antiguo(t) for t in textos]


def _referencia(caso, llamada, base, dialogos, cae, escucha):
    """The reference client's result for a refused URL, as requests 2.27/2.28
    give it; None where the reference is a later release that accepts the
    URL (the caller then checks the module's refusal itself)."""
    if cae and caso[0] == "puerto-de-seis-cifras" and URLLIB3_2:
        return None
    referencia = _exacto(llamada.referencia, base, dialogos, cae)
    assert escucha.conexiones == 0, "the reference client connected"
    return _como_requests_228(referencia) if cae else referencia


def _rechaza_sin_enviar(resultado):
    """The module's result for a URL urllib3 1.26 cannot parse."""
    valor, error, textos = resultado
    visto = [error[1]] if error is not None else textos
    assert valor is None and len(visto) == 1 and visto[0].startswith("Failed to parse: "), resultado


def _compara_rechazo(caso, llamada, dialogos, escucha):
    """The module refuses the case's URL as the reference client does, and
    nothing connects to the counting socket."""
    base = caso[1].format(p=escucha.puerto)
    cae = es_cae(llamada)
    referencia = _referencia(caso, llamada, base, dialogos, cae, escucha)
    modulo = _exacto(llamada.modulo, base, dialogos, cae)
    assert escucha.conexiones == 0, "the module connected"
    if referencia is None:
        _rechaza_sin_enviar(modulo)
    else:
        assert modulo == referencia


@pytest.mark.parametrize("caso, llamada", _casos_rechazados())
def test_a_url_the_reference_client_refuses_is_refused_alike(caso, llamada, dialogos, ajustes_cae,
                                                            escucha):
    # The counting socket stands where a misreading of the URL would connect.
    _compara_rechazo(caso, llamada, dialogos, escucha)


@pytest.mark.parametrize("caso, llamada", _casos_rechazados(con_proxy=True))
def test_a_refused_url_reaches_no_proxy_either(caso, llamada, dialogos, ajustes_cae, escucha,
                                              entorno):
    # The proxy of every variable either client reads is the counting socket.
    proxy = "http://127.0.0.1:%d" % escucha.puerto
    entorno.pon(http_proxy=proxy, https_proxy=proxy, all_proxy=proxy, HTTPS_PROXY=proxy,
                ALL_PROXY=proxy)
    _compara_rechazo(caso, llamada, dialogos, escucha)
