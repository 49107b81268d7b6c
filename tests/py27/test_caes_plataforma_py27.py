# -*- coding: utf-8 -*-
"""The CAE platform client (caes.enlaceRemoto) on CPython 2.7 against real
peers, with requests 2.27.1 (the client it stands in for on 2.7) as the
reference: each case runs the module function and the same request made
with requests, in the same environment, one after the other, and compares
the result (value and text kinds, or the error's kind), the dialogs shown
and what reached the servers.

Peers: the account service (Django OAuth Toolkit) and recording management
services (plain HTTP, HTTPS with a self-signed certificate), run by CPython
3 in a process of their own (servicios/cae_servidor/mando.py); nginx and
tinyproxy (servicios/pares_reales.py) for the proxy and trust rules.

What differs by nature, not compared (DIFERENCIAS below says why): the
texts of transfer errors (libcurl's words against urllib3's)."""
import base64
import json
import os
import subprocess
import sys
import urlparse

import pytest
import requests

from conftest import SERVICIOS, SIN_WX
from pares_reales import autoridad, entorno, nginx, puerto_libre, tinyproxy  # noqa: F401

from Quirova.librerias.interfazVok_v23447.caes import enlaceRemoto as er

PYTHON3 = "/usr/bin/python3"
# Plain literals of the client's code: byte text on 2.7.
SIN_CONEXION = {"error_description": "Problema con la conexión con el servidor"}
AJUSTES = ("server", "serverCaes", "client_id", "client_secret", "tokenIntrospeccion",
           "passwordConsulta")

DIFERENCIAS = {
    "texto de un fallo de transporte":
        "the dialog of a connection, reset or TLS failure shows libcurl's text; requests "
        "shows urllib3's (the same kind of failure, other words)",
}


# --------------------------------------------------------------------------
# The peers, in a CPython 3 process

def _python3_con_django():
    if not os.path.exists(PYTHON3):
        return "no %s" % PYTHON3
    proc = subprocess.Popen([PYTHON3, "-c", "import django, oauth2_provider"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, errores = proc.communicate()
    if proc.returncode:
        return "CPython 3 has no Django OAuth Toolkit: " + errores.strip().splitlines()[-1]
    return None


class Plataforma(object):
    """The CPython 3 process that runs the peers (cae_servidor.mando)."""

    def __init__(self, carpeta):
        entorno = dict(os.environ, PYTHONPATH=SERVICIOS)
        for v in ("http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY"):
            entorno.pop(v, None)
        self._proc = subprocess.Popen([PYTHON3, "-m", "cae_servidor.mando", carpeta],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      env=entorno, cwd=SERVICIOS)
        self.cuentas = self.orden("cuentas")

    def orden(self, que, **datos):
        datos["orden"] = que
        self._proc.stdin.write(json.dumps(datos) + "\n")
        self._proc.stdin.flush()
        linea = self._proc.stdout.readline()
        if not linea:
            raise RuntimeError("the peers' process ended (%r)" % self._proc.wait())
        r = json.loads(linea)
        if "error" in r and que != "responde":
            raise RuntimeError(r["error"])
        return r

    def para(self):
        try:
            self._proc.stdin.write(json.dumps({"orden": "para"}) + "\n")
            self._proc.stdin.close()
        finally:
            self._proc.wait()


class Gestion(object):
    """A recording management service of the peers' process."""

    def __init__(self, plataforma, tls=False):
        self._p = plataforma
        r = plataforma.orden("gestion", tls=tls)
        self.id, self.url = r["id"], str(r["url"])
        self.ca = r["ca"] and r["ca"].encode("utf-8")

    def responde(self, estado, tipo, datos):
        self._p.orden("responde", id=self.id, estado=estado, tipo=tipo,
                      datos=base64.b64encode(datos))

    def responde_json(self, objeto, estado=200):
        self.responde(estado, "application/json", json.dumps(objeto))

    def responde_html(self, html, estado=500):
        self.responde(estado, "text/html; charset=utf-8", html)

    def reset(self):
        self._p.orden("reset", id=self.id)

    def recibidas(self):
        """The requests received since the last call, as comparable tuples:
        the body's framing (Content-Length, Transfer-Encoding) and bytes too,
        but for a multipart body (its boundary is each client's own) its
        parts only."""
        r = []
        for p in self._p.orden("recibidas", id=self.id)["recibidas"]:
            cab = p["cabeceras"]
            tipo = cab.get("content-type", "").split(";")[0]
            multipart = tipo == "multipart/form-data"
            r.append((p["metodo"], p["ruta"], tipo,
                      cab.get("authorization"), cab.get("cache-control"),
                      [tuple(c) for c in p["campos"]],
                      [(c, n, base64.b64decode(d)) for c, n, d in p["ficheros"]],
                      None if multipart else cab.get("content-length"),
                      cab.get("transfer-encoding"),
                      None if multipart else base64.b64decode(p["cuerpo"])))
        return r


@pytest.fixture(scope="module")
def plataforma(tmpdir_factory):
    motivo = _python3_con_django()
    if motivo:
        pytest.skip(motivo)
    p = Plataforma(str(tmpdir_factory.mktemp("cuentas")))
    yield p
    p.para()


@pytest.fixture(scope="module")
def cuentas(plataforma):
    return dict((k, v.encode("utf-8") if isinstance(v, unicode) else v)
                for k, v in plataforma.cuentas.items())


@pytest.fixture(scope="module")
def gestion(plataforma):
    return Gestion(plataforma)


@pytest.fixture(scope="module")
def gestion_tls(plataforma):
    return Gestion(plataforma, tls=True)


@pytest.fixture
def modulo(cuentas, gestion, monkeypatch):
    for nombre in AJUSTES:
        monkeypatch.setattr(er, nombre, getattr(er, nombre))
    er.server = cuentas["server"]
    er.serverCaes = gestion.url + "/gestion/"
    for nombre in AJUSTES[2:]:
        setattr(er, nombre, cuentas[nombre])
    gestion.recibidas()
    return er


@pytest.fixture(autouse=True)
def sin_variables(entorno):
    """No proxy or CA variable of the machine reaches a case."""
    return entorno


@pytest.fixture
def salida(capfd, request):
    """The lines written; at the end, none of them holds a secret."""
    leido = []

    def lineas():
        out, err = capfd.readouterr()
        leido.append(out + err)
        return out.splitlines()
    yield lineas
    lineas()
    if "plataforma" in request.fixturenames:
        p = request.getfixturevalue("plataforma")
        secretos = [p.cuentas[k] for k in ("client_secret", "tokenIntrospeccion",
                                            "passwordConsulta", "password")]
        secretos += p.orden("tokens")["tokens"]
        texto = "".join(leido).decode("utf-8")
        assert not [s for s in secretos if s in texto], "a secret reached the output"


# --------------------------------------------------------------------------
# Dialogs: real wx ones (recorded, closed at once) when wx is there; a
# stand-in module that records them when it is not (PY27_WX=no).

class Dialogos(object):
    def __init__(self, monkeypatch):
        self.hechos = []
        hechos = self.hechos
        if SIN_WX:
            import types
            wx = types.ModuleType("wx")
            wx.OK, wx.ICON_ERROR, wx.ID_OK = 4, 512, 5100
            monkeypatch.setitem(sys.modules, "wx", wx)

            class Dialogo(object):
                def __init__(self, *args):
                    hechos.append({"args": args, "pasos": []})

                def ShowModal(self):
                    hechos[-1]["pasos"].append("ShowModal")
                    return wx.ID_OK

                def Destroy(self):
                    hechos[-1]["pasos"].append("Destroy")
            wx.MessageDialog = Dialogo
        else:
            import wx
            self.app = wx.GetApp() or wx.App(False)
            Real = wx.MessageDialog

            class Dialogo(Real):
                def __init__(self, *args):
                    Real.__init__(self, *args)
                    hechos.append({"args": args, "pasos": [], "mensaje": self.GetMessage(),
                                   "titulo": self.GetTitle(),
                                   "estilo": self.GetMessageDialogStyle()})

                def ShowModal(self):
                    hechos[-1]["pasos"].append("ShowModal")
                    return wx.ID_OK

                def Destroy(self):
                    hechos[-1]["pasos"].append("Destroy")
                    return Real.Destroy(self)
            monkeypatch.setattr(wx, "MessageDialog", Dialogo)
        self.wx = wx

    def textos(self, desde=0):
        return [d["args"][1] for d in self.hechos[desde:]]


@pytest.fixture
def dialogos(monkeypatch):
    return Dialogos(monkeypatch)


# --------------------------------------------------------------------------
# The reference: the same requests made with requests 2.27 on 2.7

def token_requests(user, password):
    url = urlparse.urljoin(er.server, "o/token/")
    datos = [("client_id", er.client_id), ("client_secret", er.client_secret),
             ("grant_type", "password"), ("username", user), ("password", password)]
    cabeceras = {"content-type": "application/x-www-form-urlencoded",
                 "cache-control": "no-cache"}
    try:
        r = requests.post(url, data=datos, headers=cabeceras)
    except requests.exceptions.ConnectionError:
        return dict(SIN_CONEXION)
    datos = json.loads(_texto(r))
    if "access_token" in datos:
        return datos["access_token"]
    if "error_description" not in datos and "error" in datos:
        return datos
    datos["error_description"]
    return datos


def _texto(r):
    """The reply's text as the client reads it: with the charset its
    Content-Type names, else with the UTF the JSON text starts in (requests'
    guess_json_utf), undecodable bytes replaced."""
    if "charset=" not in r.headers.get("content-type", "").lower():
        r.encoding = requests.utils.guess_json_utf(r.content) or "utf-8"
    return r.text


def consulta_requests(metodo, url, **kwargs):
    try:
        r = requests.request(metodo, url, **kwargs)
    except requests.exceptions.ConnectionError:
        return dict(SIN_CONEXION)
    return json.loads(_texto(r))


def introspeccion_requests(token):
    return consulta_requests("POST", urlparse.urljoin(er.server, "o/introspect/"),
                             data={"token": token},
                             headers={"Authorization": "Bearer " + er.tokenIntrospeccion})


def perfil_requests(token):
    return consulta_requests("GET", urlparse.urljoin(er.server, "profile"),
                             headers={"Authorization": "Bearer " + token})


def conexion_requests(dicc, url, headers, file=None):
    import wx
    try:
        if file:
            with open(file, "rb") as f:
                r = requests.post(url, data=dicc, headers=headers, files={"upload_file": f})
        else:
            r = requests.post(url, data=dicc, headers=headers)
        return json.loads(_texto(r))
    except Exception as e:
        texto = str(e)
        print(texto)
        d = wx.MessageDialog(None, texto, "Error", wx.OK | wx.ICON_ERROR)
        d.ShowModal()
        d.Destroy()
        return None


def resultado(llamada):
    """(value, value's kinds, error kind) of a call."""
    try:
        valor = llamada()
    except Exception as e:
        if isinstance(e, ValueError):  # json's error; requests' own is one
            return None, None, "ValueError"
        return None, None, type(e).__name__
    return valor, clases(valor), None


def clases(v):
    """The kinds of a value's texts, keys and members included."""
    if isinstance(v, dict):
        return sorted((clases(k), clases(x)) for k, x in v.items())
    if isinstance(v, list):
        return [clases(x) for x in v]
    return type(v).__name__


def lado_a_lado(llamada_modulo, llamada_requests, dialogos=None, gestion=None, valores=True):
    """Runs both and checks they did the same (with valores False, the kinds
    alone: a login's token is new each time); returns the module's result."""
    antes = len(dialogos.hechos) if dialogos else 0
    modulo = resultado(llamada_modulo)
    pedido_modulo = gestion.recibidas() if gestion else None
    entre = len(dialogos.hechos) if dialogos else 0
    referencia = resultado(llamada_requests)
    pedido_requests = gestion.recibidas() if gestion else None
    if valores:
        assert modulo == referencia
    else:
        assert modulo[1:] == referencia[1:]
    if dialogos:
        assert entre - antes == len(dialogos.hechos) - entre
    if gestion:
        assert pedido_modulo == pedido_requests
    return modulo


# --------------------------------------------------------------------------
# The account service

def test_login_and_its_kinds_match_requests(modulo, cuentas, plataforma, salida):
    valor, _, _ = lado_a_lado(lambda: modulo.getToken(cuentas["usuario"], cuentas["password"]),
                              lambda: token_requests(cuentas["usuario"], cuentas["password"]),
                              valores=False)
    assert type(valor) is unicode  # the JSON reply's text, as json gives it on 2.7
    assert plataforma.orden("usuario_de", token=valor) == {"usuario": cuentas["usuario"],
                                                          "scope": "read write"}
    assert salida()[0] == cuentas["server"] + "o/token/"


@pytest.mark.parametrize("cambio, esperado", [
    (lambda m, c: (c["usuario"], c["password"] + "x"),
     {"error": "invalid_grant", "error_description": "Invalid credentials given."}),
    (lambda m, c: setattr(m, "client_secret", c["client_secret"][:-1]) or ("u", "p"),
     {"error": "invalid_client"}),
    (lambda m, c: ("", ""), None),
    (lambda m, c: (u"t\xe9cnica", u"contrase\xf1a & =+%"), None),
], ids=["refused", "wrong-secret", "empty", "unicode-non-ASCII"])
def test_login_refusals_match_requests(modulo, cuentas, cambio, esperado, salida):
    user, password = cambio(modulo, cuentas)
    valor, tipos, _ = lado_a_lado(lambda: modulo.getToken(user, password),
                                  lambda: token_requests(user, password))
    if esperado is not None:
        assert valor == esperado
    assert set(k for k, _ in tipos) == {"unicode"}
    descripcion = valor.get("error_description", valor["error"])
    assert salida()[-1] == "Error: " + descripcion


def test_introspection_and_profile_match_requests(modulo, cuentas, plataforma, salida):
    token = plataforma.orden("token_de", usuario=cuentas["usuario"],
                             password=cuentas["password"])["token"]
    vivo, tipos, _ = lado_a_lado(lambda: modulo.compruebaToken(token),
                                 lambda: introspeccion_requests(token))
    assert vivo["active"] is True and vivo["username"] == cuentas["usuario"]
    lado_a_lado(lambda: modulo.compruebaToken("desconocido"),
                lambda: introspeccion_requests("desconocido"))
    perfil, tipos, _ = lado_a_lado(lambda: modulo.getUserInfo(token),
                                   lambda: perfil_requests(token))
    assert perfil["email"] == u"tecnica@example.org"
    assert set(k for k, _ in tipos) == {"unicode"}
    rechazo, _, _ = lado_a_lado(lambda: modulo.getUserInfo("caducado"),
                                lambda: perfil_requests("caducado"))
    assert rechazo == {u"detail": u"Las credenciales de autenticaci\xf3n no se proveyeron."}
    # Each call writes its URL, the raw reply and the decoded object, as
    # print gives them on 2.7 (u'' reprs inside a dict).
    lineas = salida()
    assert lineas[0] == cuentas["server"] + "o/introspect/"
    assert str(vivo) in lineas and "{u'active': False}" in lineas


def test_introspection_refused_is_a_json_error_as_in_requests(modulo, cuentas, plataforma):
    # The service answers 403 with no body: json's ValueError on 2.7.
    token = plataforma.orden("token_de", usuario=cuentas["usuario"],
                             password=cuentas["password"])["token"]
    modulo.tokenIntrospeccion = token.encode("ascii")
    _, _, error = lado_a_lado(lambda: modulo.compruebaToken(token),
                              lambda: introspeccion_requests(token))
    assert error == "ValueError"
    with pytest.raises(ValueError) as e:
        modulo.compruebaToken(token)
    assert str(e.value) == "No JSON object could be decoded"


def _cerrado(modulo, gestion, gestion_tls):
    modulo.server = "http://127.0.0.1:%d/" % puerto_libre()


def _reset(modulo, gestion, gestion_tls):
    gestion.reset()
    modulo.server = gestion.url + "/"


def _tls_sin_confianza(modulo, gestion, gestion_tls):
    modulo.server = gestion_tls.url + "/"


@pytest.mark.parametrize("causa", [_cerrado, _reset, _tls_sin_confianza])
@pytest.mark.parametrize("funcion, referencia", [
    ("getToken", lambda: token_requests("u", "p")),
    ("compruebaToken", lambda: introspeccion_requests("t")),
    ("getUserInfo", lambda: perfil_requests("t")),
])
def test_unreachable_account_service_as_requests(modulo, gestion, gestion_tls, causa, funcion,
                                                 referencia):
    causa(modulo, gestion, gestion_tls)
    try:
        if funcion == "getToken":
            llamada = lambda: modulo.getToken("u", "p")  # noqa: E731
        else:
            llamada = lambda: getattr(modulo, funcion)("t")  # noqa: E731
        valor, tipos, _ = lado_a_lado(llamada, referencia)
        assert valor == SIN_CONEXION and tipos == [("str", "str")]
    finally:
        gestion.responde_json({"ok": True})
        gestion.recibidas()


# --------------------------------------------------------------------------
# conexion and postCreacionActuacionCae

def test_form_and_file_posts_match_requests(modulo, gestion, dialogos, tmpdir):
    url = gestion.url + "/gestion/x/"
    gestion.responde_json({"id": 7, "texto": u"ñandú"}, 201)
    dicc = {"nombre": "Edificio Sol & Luz", "nota": u"a&b=c ñ", "vacio": ""}
    valor, tipos, _ = lado_a_lado(lambda: modulo.conexion(dicc, url, {"X-A": "1"}, ""),
                                  lambda: conexion_requests(dicc, url, {"X-A": "1"}),
                                  dialogos, gestion)
    assert valor == {"id": 7, "texto": u"ñandú"}
    ruta = tmpdir.join("informe final.xml")
    ruta.write_binary(b"".join(chr(i) for i in range(256)) + b"\r\n--\r\n\x00fin")
    for fichero in (str(ruta), unicode(ruta)):
        lado_a_lado(lambda: modulo.conexion(dicc, url, {"Authorization": "Bearer z"}, fichero),
                    lambda: conexion_requests(dicc, url, {"Authorization": "Bearer z"}, fichero),
                    dialogos, gestion)
    assert dialogos.hechos == []


def _conexion_vacia(dicc, cabeceras={}, fichero=None):
    def llamadas(modulo, gestion):
        url = gestion.url + "/gestion/"
        return (lambda: modulo.conexion(dicc, url, cabeceras, fichero),
                lambda: conexion_requests(dicc, url, cabeceras))
    return llamadas


def _creacion_vacia(dicc):
    def llamadas(modulo, gestion):
        url = modulo.serverCaes + "creacionActuacionCaeDesdeVok/"
        return (lambda: modulo.postCreacionActuacionCae(dicc, "tk"),
                lambda: conexion_requests(dicc, url, {"Authorization": "Bearer tk"}))
    return llamadas


def _introspeccion_sin_token(modulo, gestion):
    modulo.server = gestion.url + "/c/"
    return (lambda: modulo.compruebaToken(None), lambda: introspeccion_requests(None))


# What requests takes for no form at all (a false value: no body, no content
# type, "Content-Length: 0") and for a form all of whose fields it leaves
# out (None values, empty lists: labelled a form, no length, no body).
FORMULARIOS_VACIOS = [
    ("conexion-{}", _conexion_vacia({})),
    ("conexion-None", _conexion_vacia(None)),
    ("conexion-[]", _conexion_vacia([])),
    ("conexion-()", _conexion_vacia(())),
    ("conexion-{}-cabeceras-sin-fichero",
     _conexion_vacia({}, {"Authorization": "Bearer z", "X-Extra": "uno"}, "")),
    ("conexion-{}-tipo-propio", _conexion_vacia({}, {"Content-Type": "application/json"})),
    ("conexion-valor-None", _conexion_vacia({"a": None})),
    ("conexion-listas-vacias", _conexion_vacia({"a": [], "b": None}, {"Authorization": "x"})),
    ("conexion-pares-None", _conexion_vacia([("a", None)])),
    ("conexion-valor-None-tipo-propio", _conexion_vacia({"a": None}, {"Content-Type": "t/p"})),
    ("creacion-{}", _creacion_vacia({})),
    ("creacion-valor-None", _creacion_vacia({"a": None})),
    ("introspeccion-token-None", _introspeccion_sin_token),
]


@pytest.mark.parametrize("caso", FORMULARIOS_VACIOS, ids=[c[0] for c in FORMULARIOS_VACIOS])
def test_an_empty_form_reaches_the_service_as_from_requests(modulo, gestion, dialogos, caso):
    gestion.responde_json({"ok": True})
    del_modulo, de_requests = caso[1](modulo, gestion)
    valor, _, _ = lado_a_lado(del_modulo, de_requests, dialogos, gestion)
    assert valor == {"ok": True} and dialogos.hechos == []


@pytest.mark.parametrize("estado", [200, 401, 500])
def test_any_status_with_json_as_requests(modulo, gestion, dialogos, estado):
    gestion.responde_json({"detail": "no"}, estado)
    url = gestion.url + "/"
    lado_a_lado(lambda: modulo.conexion({"a": "b"}, url, {}),
                lambda: conexion_requests({"a": "b"}, url, {}), dialogos, gestion)
    gestion.responde_json({"ok": True})


@pytest.mark.parametrize("tipo, datos", [
    ("application/json", u'{"a": "ñ€"}'.encode("utf-8")),
    ("application/json; charset=iso-8859-1", u'{"a": "ñ"}'.encode("latin-1")),
    ("", u'{"a": "ñ€"}'.encode("utf-16")),
    ("application/json", u'{"a": "ñ€"}'.encode("utf-32-le")),
])
def test_reply_text_is_decoded_as_unicode(modulo, gestion, dialogos, tipo, datos):
    gestion.responde(200, tipo, datos)
    url = gestion.url + "/"
    valor, tipos, _ = lado_a_lado(lambda: modulo.conexion({"a": "b"}, url, {}),
                                  lambda: conexion_requests({"a": "b"}, url, {}), dialogos,
                                  gestion)
    assert tipos == [("unicode", "unicode")] and valor[u"a"] in (u"ñ€", u"ñ")
    modulo.server = url
    assert modulo.getUserInfo("t") == valor
    gestion.responde_json({"ok": True})


def _html(gestion, tmpdir):
    gestion.responde_html("<html><title>Server Error</title></html>")
    return gestion.url + "/", None, "No JSON object could be decoded"


def _sin_fichero(gestion, tmpdir):
    ruta = str(tmpdir.join("no-existe.pdf"))
    return gestion.url + "/", ruta, "[Errno 2] No such file or directory: %r" % ruta


def _sin_fichero_no_ascii(gestion, tmpdir):
    # 2.7's IOError shows the name's repr: its UTF-8 bytes escaped.
    ruta = str(tmpdir.join("año.pdf"))
    return gestion.url + "/", ruta, "[Errno 2] No such file or directory: %r" % ruta


def _puerto_cerrado(gestion, tmpdir):
    return "http://127.0.0.1:%d/" % puerto_libre(), None, DIFERENCIAS[
        "texto de un fallo de transporte"]


def _reset_gestion(gestion, tmpdir):
    gestion.reset()
    return gestion.url + "/", None, DIFERENCIAS["texto de un fallo de transporte"]


@pytest.mark.parametrize("caso", [_html, _sin_fichero, _sin_fichero_no_ascii, _puerto_cerrado,
                                  _reset_gestion])
def test_failures_are_reported_as_requests_callers_report_them(modulo, gestion, dialogos,
                                                               tmpdir, salida, caso):
    url, fichero, texto = caso(gestion, tmpdir)
    try:
        valor = lado_a_lado(lambda: modulo.conexion({"a": "b"}, url, {}, fichero),
                            lambda: conexion_requests({"a": "b"}, url, {}, fichero),
                            dialogos, gestion)
    finally:
        gestion.responde_json({"ok": True})
        gestion.recibidas()
    assert valor == (None, "NoneType", None)
    modulo_texto, requests_texto = dialogos.textos()
    lineas = salida()
    assert lineas == [modulo_texto, requests_texto]
    assert [d["pasos"] for d in dialogos.hechos] == [["ShowModal", "Destroy"]] * 2
    assert dialogos.hechos[0]["args"][2:] == ("Error", dialogos.wx.OK | dialogos.wx.ICON_ERROR)
    if texto not in DIFERENCIAS.values():
        # str() of the error, byte text as on 2.7, the same words.
        assert modulo_texto == requests_texto == texto
        assert type(modulo_texto) is str


@pytest.mark.skipif(SIN_WX, reason="needs wxPython for 2.7 (not built in this run)")
def test_the_dialog_is_a_real_wx_message_dialog(modulo, gestion, dialogos):
    gestion.responde_html("<p>no</p>")
    try:
        assert modulo.conexion({}, gestion.url + "/", {}) is None
    finally:
        gestion.responde_json({"ok": True})
    (d,) = dialogos.hechos
    wx = dialogos.wx
    assert (d["mensaje"], d["titulo"]) == (u"No JSON object could be decoded", u"Error")
    assert d["estilo"] == wx.OK | wx.ICON_ERROR and d["args"][0] is None


def test_creation_with_and_without_a_token(modulo, cuentas, gestion, plataforma, dialogos,
                                           salida):
    gestion.responde_json({"actuacion": 3})
    url = modulo.serverCaes + "creacionActuacionCaeDesdeVok/"
    lado_a_lado(lambda: modulo.postCreacionActuacionCae({"a": "b"}, u"tk1"),
                lambda: conexion_requests({"a": "b"}, url, {"Authorization": "Bearer tk1"}),
                dialogos, gestion)
    assert modulo.postCreacionActuacionCae(dicc={"a": "b"}) == {"actuacion": 3}
    (p,) = gestion.recibidas()
    assert plataforma.orden("usuario_de", token=p[3][len("Bearer "):])["usuario"] == \
        "usuarioConsulta"
    # A failed service login: the request goes out with str() of its reply.
    modulo.passwordConsulta = "otra"
    modulo.postCreacionActuacionCae({"a": "b"})
    (p,) = gestion.recibidas()
    assert p[3] == "Bearer " + str({u"error": u"invalid_grant",
                                    u"error_description": u"Invalid credentials given."})
    modulo.server = "http://127.0.0.1:%d/" % puerto_libre()
    modulo.postCreacionActuacionCae({"a": "b"})
    (p,) = gestion.recibidas()
    assert p[3] == "Bearer " + str(SIN_CONEXION)


def test_creation_fallback_when_reporting_fails(modulo, gestion, monkeypatch, dialogos):
    monkeypatch.setattr(dialogos.wx, "MessageDialog", None)
    gestion.responde_html("<html>500</html>")
    try:
        r = modulo.postCreacionActuacionCae({"a": "b"}, "t")
    finally:
        gestion.responde_json({"ok": True})
    assert r == {"error": "error"} and clases(r) == [("str", "str")]


# --------------------------------------------------------------------------
# Trust: the variables requests reads, and its default bundle (certifi's)

# requests 2.27 on 2.7 (urllib3 1.26 without the ipaddress backport)
# matches a certificate's names only, not its IP addresses: a server
# reached by its IP address fails the check there (SSLError), where the
# transfer layer matches the address as libcurl does.
POR_IP = pytest.mark.xfail(strict=True, reason="requests on 2.7 matches no IP address in a "
                           "certificate: SSLError, nothing sent")


@pytest.mark.parametrize("variable, confia, host", [
    ("REQUESTS_CA_BUNDLE", True, "localhost"), ("CURL_CA_BUNDLE", True, "localhost"),
    ("SSL_CERT_FILE", False, "localhost"), (None, False, "localhost"),
    pytest.param("REQUESTS_CA_BUNDLE", True, "127.0.0.1", marks=POR_IP)])
def test_tls_trust_as_requests(modulo, gestion_tls, dialogos, entorno, variable, confia, host):
    if variable:
        entorno.pon(**{variable: gestion_tls.ca})
    url = gestion_tls.url.replace("127.0.0.1", host) + "/gestion/"
    valor, _, _ = lado_a_lado(lambda: modulo.conexion({"a": "1"}, url, {}),
                              lambda: conexion_requests({"a": "1"}, url, {}),
                              dialogos, gestion_tls)
    assert (valor == {"ok": True}) == confia
    modulo.server = gestion_tls.url.replace("127.0.0.1", host) + "/"
    lado_a_lado(lambda: modulo.getUserInfo("t"), lambda: perfil_requests("t"),
                gestion=gestion_tls)


def test_default_bundle_is_certifis_as_in_requests(tmpdir, gestion_tls):
    # A certifi whose bundle trusts the management service, first on the
    # path of a fresh interpreter: requests and the module both trust it.
    import certifi
    import shutil
    copia = tmpdir.mkdir("ruta").join("certifi")
    shutil.copytree(os.path.dirname(certifi.__file__), str(copia))
    shutil.copy(gestion_tls.ca, str(copia.join("cacert.pem")))
    from conftest import run_python, STAGE, HOST
    codigo = """
        import requests
        from Quirova.librerias.interfazVok_v23447.caes import enlaceRemoto as er
        er.server = %r.replace("127.0.0.1", "localhost")
        print(requests.get(er.server + "profile").json() == {u"ok": True})
        print(er.getUserInfo("t") == {u"ok": True})
    """ % (gestion_tls.url + "/",)
    entorno = {"PYTHONPATH": os.pathsep.join([str(tmpdir.join("ruta")), STAGE, HOST])}
    for v in ("REQUESTS_CA_BUNDLE", "CURL_CA_BUNDLE", "https_proxy", "HTTPS_PROXY"):
        entorno[v] = ""
    _, out, _ = run_python(codigo, env=entorno)
    lineas = out.splitlines()
    assert (lineas[0], lineas[-1]) == ("True", "True"), out
    gestion_tls.recibidas()


def test_a_missing_ca_bundle_is_requests_ioerror(modulo, gestion_tls, entorno, tmpdir):
    entorno.pon(REQUESTS_CA_BUNDLE=str(tmpdir.join("no-existe.pem")))
    modulo.server = gestion_tls.url + "/"
    with pytest.raises(IOError) as oraculo:
        requests.get(modulo.server + "profile")
    with pytest.raises(IOError) as e:
        modulo.getUserInfo("t")
    assert str(e.value) == str(oraculo.value)


# --------------------------------------------------------------------------
# Proxies (nginx answers the account paths, tinyproxy forwards): which
# variables name one for requests on 2.7 and which hosts no_proxy keeps
# away from it.  Last column: whether requests goes through the proxy.

PROXIES = [
    ("http_proxy", {"http_proxy": "{proxy}"}, True),
    ("HTTP_PROXY", {"HTTP_PROXY": "{proxy}"}, True),
    ("sin-esquema", {"http_proxy": "{proxy_hostport}"}, True),
    ("all_proxy", {"all_proxy": "{proxy}"}, True),
    ("https_proxy-no-sirve-a-http", {"https_proxy": "{proxy}"}, False),
    ("no_proxy-IP", {"http_proxy": "{proxy}", "no_proxy": "127.0.0.1"}, False),
    ("no_proxy-CIDR", {"http_proxy": "{proxy}", "no_proxy": "127.0.0.0/8"}, False),
    ("no_proxy-IP-y-puerto", {"http_proxy": "{proxy}", "no_proxy": "127.0.0.1:{http}"}, True),
    ("no_proxy-asterisco", {"http_proxy": "{proxy}", "no_proxy": "*"}, False),
    ("no_proxy-otro", {"http_proxy": "{proxy}", "no_proxy": "otro.invalid"}, True),
]


@pytest.mark.parametrize("caso", PROXIES, ids=[c[0] for c in PROXIES])
@pytest.mark.parametrize("funcion", ["getToken", "getUserInfo", "conexion"])
def test_proxy_choice_as_requests(caso, funcion, entorno, nginx, tinyproxy, monkeypatch,
                                  dialogos):
    _, variables, por_proxy = caso
    valores = {"proxy": tinyproxy.url, "proxy_hostport": tinyproxy.url[len("http://"):],
               "http": nginx.puertos["http"]}
    base = nginx.url("http")
    for nombre in AJUSTES:
        monkeypatch.setattr(er, nombre, "x")
    er.server = base + "/"
    llamadas = {
        "getToken": (lambda: er.getToken("ana", "clave"), lambda: token_requests("ana", "clave")),
        "getUserInfo": (lambda: er.getUserInfo("t"), lambda: perfil_requests("t")),
        "conexion": (lambda: er.conexion({"a": "b"}, base + "/gestion/", {}),
                     lambda: conexion_requests({"a": "b"}, base + "/gestion/", {})),
    }
    entorno.pon(**dict((k, v.format(**valores)) for k, v in variables.items()))
    vistos = []
    for llamada in llamadas[funcion]:
        valor = resultado(llamada)
        vistos.append((valor, tinyproxy.peticiones(nginx.puertos["http"]),
                       [(p.metodo, p.destino, bool(p.via)) for p in nginx.peticiones()]))
    assert vistos[0] == vistos[1]
    assert bool(vistos[1][1]) == por_proxy, "requests itself went another way"


def test_login_request_as_sent_matches_requests(modulo, gestion):
    # The fields in their order (no dict order on 2.7), form-encoded, and
    # the two headers, as requests sends them.
    modulo.server = gestion.url + "/cuentas/"
    gestion.responde_json({"access_token": "t0k3n"})
    try:
        valor, _, _ = lado_a_lado(lambda: modulo.getToken("us er&=", u"p+%a ñ"),
                                  lambda: token_requests("us er&=", u"p+%a ñ"), gestion=gestion)
    finally:
        gestion.responde_json({"ok": True})
    assert valor == u"t0k3n"
