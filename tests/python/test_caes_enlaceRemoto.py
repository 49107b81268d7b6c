"""The CAE platform client Quirova.librerias.interfazVok_v23447.caes.enlaceRemoto
against real peers: the account service (Django OAuth Toolkit on a loopback
port), a recording management service (plain HTTP and HTTPS with a
self-signed certificate), a closed port, and real wx message dialogs under
Xvfb.  Every test also checks that nothing the module wrote holds a token, a
secret or a password.  The peers are threads of the test process: every
answered request also shows that a transfer runs with the interpreter's lock
released."""
import io
import json
import os
import sys
import subprocess
import textwrap

import pytest
import requests
import wx

from cae_servidor import cuentas as cuentas_mod
from cae_servidor.gestion import ServidorGestion, certificado_propio, puerto_cerrado
from conftest import HOST, STAGE, run_python

from Quirova.librerias.interfazVok_v23447.caes import enlaceRemoto as er

SIN_CONEXION = {"error_description": "Problema con la conexión con el servidor"}
RUTA_CREACION = "creacionActuacionCaeDesdeVok/"
OCULTO = "********"  # what the module writes in place of a secret
MessageDialogReal = wx.MessageDialog
AJUSTES = ("server", "serverCaes", "client_id", "client_secret", "tokenIntrospeccion",
           "passwordConsulta")


# --------------------------------------------------------------------------
# Peers and fixtures

@pytest.fixture(scope="session")
def cuentas(tmp_path_factory):
    servicio = cuentas_mod.arranca(str(tmp_path_factory.mktemp("cuentas")))
    yield servicio
    servicio.para()


@pytest.fixture
def gestion():
    with ServidorGestion() as servidor:
        yield servidor


@pytest.fixture(scope="session")
def certificado(tmp_path_factory):
    return certificado_propio(str(tmp_path_factory.mktemp("tls")))


@pytest.fixture
def gestion_tls(certificado):
    with ServidorGestion(certificado) as servidor:
        yield servidor


@pytest.fixture
def modulo(cuentas, gestion, monkeypatch):
    """The module with its settings pointing at the peers (restored after)."""
    for nombre in AJUSTES:
        monkeypatch.setattr(er, nombre, getattr(er, nombre))
    er.server = cuentas.server
    er.serverCaes = gestion.url + "/gestion/"
    er.client_id = cuentas.client_id
    er.client_secret = cuentas.client_secret
    er.tokenIntrospeccion = cuentas.tokenIntrospeccion
    er.passwordConsulta = cuentas.passwordConsulta
    return er


class Salida:
    """What the process wrote on standard output and error, read as lines."""

    def __init__(self, capfd):
        self._capfd = capfd
        self.todo = []

    def lineas(self):
        leido = self._capfd.readouterr()
        self.todo += [leido.out, leido.err]
        return leido.out.splitlines()


@pytest.fixture(autouse=True)
def salida(capfd, request):
    s = Salida(capfd)
    yield s
    s.lineas()
    texto = "".join(s.todo)
    secretos = []
    if "cuentas" in request.fixturenames:
        servicio = request.getfixturevalue("cuentas")
        secretos += servicio.secretos()
        from oauth2_provider.models import AccessToken, RefreshToken
        secretos += AccessToken.objects.values_list("token", flat=True)
        secretos += RefreshToken.objects.values_list("token", flat=True)
    for secreto in secretos:
        assert secreto not in texto, "a secret reached the output"


@pytest.fixture(scope="session")
def aplicacion_wx():
    """The process's wx.App, made once before any request (a failed attempt
    cannot be repeated in the same process)."""
    return wx.GetApp() or wx.App(False)


@pytest.fixture(autouse=True)
def sin_dialogo_inesperado(monkeypatch, aplicacion_wx):
    """A modal dialog nobody closes would stop the run: outside the tests
    that expect one, making a dialog fails at once."""

    class Inesperado:
        def __init__(self, *args, **kwargs):
            raise AssertionError("unexpected dialog: %r" % (args,))

    monkeypatch.setattr(wx, "MessageDialog", Inesperado)


@pytest.fixture
def dialogos(monkeypatch, aplicacion_wx):
    """Replaces wx.MessageDialog by a recording subclass of the real one
    under a real wx.App: the dialog is built for real, ShowModal answers OK
    at once instead of waiting.  Returns the list of records (dicts) of the
    dialogs made."""
    hechos = []

    class Grabado(MessageDialogReal):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, **kwargs)
            self.registro = {
                "args": args, "kwargs": kwargs, "padre": self.GetParent(),
                "mensaje": self.GetMessage(), "titulo": self.GetTitle(),
                "estilo": self.GetMessageDialogStyle(), "pasos": []}
            hechos.append(self.registro)

        def ShowModal(self):
            self.registro["pasos"].append("ShowModal")
            return wx.ID_OK

        def Destroy(self):
            self.registro["pasos"].append("Destroy")
            return super().Destroy()

    monkeypatch.setattr(wx, "MessageDialog", Grabado)
    yield hechos
    assert aplicacion_wx is wx.GetApp()


def un_dialogo_de_error(dialogos, texto):
    """The one dialog made must be the failure report of `texto`."""
    assert len(dialogos) == 1
    d = dialogos[0]
    assert d["args"] == (None, texto, "Error", wx.OK | wx.ICON_ERROR)
    assert d["padre"] is None
    assert (d["mensaje"], d["titulo"]) == (texto, "Error")
    assert d["estilo"] == wx.OK | wx.ICON_ERROR
    assert d["pasos"] == ["ShowModal", "Destroy"]


# --------------------------------------------------------------------------
# Settings, signatures

def test_settings_start_from_the_environment():
    # Initial values from the environment; unset variables give "".
    variables = {
        "QUIROVA_CAE_SERVER": "https://cuentas.example.org/",
        "QUIROVA_CAE_SERVER_CAES": "https://cae.example.org/gestion/",
        "QUIROVA_CAE_CLIENT_ID": "a" * 40,
        "QUIROVA_CAE_CLIENT_SECRET": "b" * 128,
        "QUIROVA_CAE_TOKEN_INTROSPECCION": "c" * 30,
        "QUIROVA_CAE_PASSWORD_CONSULTA": "d_1" * 3 + "xy",
    }
    codigo = """
        import json, os, sys
        for k in sys.argv[1:]:
            del os.environ[k]
        from Quirova.librerias.interfazVok_v23447.caes import enlaceRemoto as er
        print(json.dumps([getattr(er, n) for n in %r]))
    """ % (AJUSTES,)
    lleno = run_python(codigo, env=variables)
    assert json.loads(lleno.stdout) == list(variables.values())
    assert lleno.stderr == ""
    # The program deletes the variables named after "-c" before the import.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([STAGE, HOST]), **variables)
    vacio = subprocess.run([sys.executable, "-c", textwrap.dedent(codigo)] + list(variables),
                           capture_output=True, text=True, env=env, check=True)
    assert json.loads(vacio.stdout) == [""] * 6


@pytest.mark.parametrize("funcion, llamada", [
    ("getToken", lambda f: f("a", "b", "c")),
    ("getToken", lambda f: f(usuario="a")),
    ("compruebaToken", lambda f: f("a", "b")),
    ("getUserInfo", lambda f: f(tok="a")),
    ("conexion", lambda f: f({}, "", {}, None, 1)),
    ("postCreacionActuacionCae", lambda f: f({}, None, None, 1)),
    ("postCreacionActuacionCae", lambda f: f(fichero="x")),
])
def test_wrong_arguments_are_refused(funcion, llamada):
    with pytest.raises(TypeError):
        llamada(getattr(er, funcion))


# --------------------------------------------------------------------------
# getToken

def test_login_returns_the_access_token(modulo, cuentas, salida):
    from oauth2_provider.models import AccessToken
    token = modulo.getToken(cuentas.usuario, cuentas.password)
    assert isinstance(token, str)
    guardado = AccessToken.objects.get(token=token)
    assert guardado.user.username == cuentas.usuario
    assert guardado.scope == "read write"
    # The URL alone: never the token or the reply of a successful login.
    assert salida.lineas() == [cuentas.server + "o/token/"]


def test_login_by_keyword_and_password_characters(modulo, cuentas):
    # "&", "=", "+", "%" and a space reach the service exactly as given.
    assert set("&=+% ") <= set(cuentas.password)
    assert isinstance(modulo.getToken(password=cuentas.password, user=cuentas.usuario), str)


def test_login_refused(modulo, cuentas, salida):
    r = modulo.getToken(cuentas.usuario, cuentas.password + "x")
    assert r == {"error": "invalid_grant", "error_description": "Invalid credentials given."}
    assert salida.lineas() == [cuentas.server + "o/token/",
                               "Error: Invalid credentials given."]


def test_login_with_a_wrong_client_secret(modulo, cuentas, salida):
    # The real server answers 401 {"error": "invalid_client"}, no description.
    modulo.client_secret = cuentas.client_secret[:-1]
    r = modulo.getToken(cuentas.usuario, cuentas.password)
    assert r == {"error": "invalid_client"}
    assert salida.lineas() == [cuentas.server + "o/token/", "Error: invalid_client"]


def test_login_with_defaults_is_refused(modulo, cuentas):
    # Empty user and password are sent, and refused as missing.
    assert modulo.getToken() == {"error": "invalid_request",
                                 "error_description": "Request is missing username parameter."}


def test_login_request_as_sent(modulo, gestion, cuentas):
    # The recording service as account service shows the request itself.
    modulo.server = gestion.url + "/cuentas/"
    gestion.responde_json({"access_token": "t0k3n", "token_type": "Bearer"})
    assert modulo.getToken("us er&=", "p+%a ss") == "t0k3n"
    p = gestion.ultima
    assert (p.metodo, p.ruta) == ("POST", "/cuentas/o/token/")
    assert p.tipo == "application/x-www-form-urlencoded"
    assert p.cabeceras["content-type"] == "application/x-www-form-urlencoded"
    assert p.cabeceras["cache-control"] == "no-cache"
    assert "authorization" not in p.cabeceras
    assert p.campos == [("client_id", cuentas.client_id),
                        ("client_secret", cuentas.client_secret),
                        ("grant_type", "password"), ("username", "us er&="),
                        ("password", "p+%a ss")]
    assert p.cuerpo.decode().endswith("&username=us+er%26%3D&password=p%2B%25a+ss")


@pytest.mark.parametrize("base, ruta", [
    ("/cuentas/", "/cuentas/o/token/"),
    # Without the final "/" the last segment is replaced.
    ("/cuentas", "/o/token/"),
    ("/cuentas/v1", "/cuentas/o/token/"),
    ("", "/o/token/"),
])
def test_login_url_is_resolved_against_server(modulo, gestion, salida, base, ruta):
    modulo.server = gestion.url + base
    gestion.responde_json({"access_token": "x"})
    modulo.getToken("u", "p")
    assert gestion.ultima.ruta == ruta
    assert salida.lineas() == [gestion.url + ruta]


@pytest.mark.parametrize("estado", [200, 401, 500])
def test_login_ignores_the_status(modulo, gestion, estado):
    gestion.responde_json({"access_token": "abc"}, estado)
    modulo.server = gestion.url + "/"
    assert modulo.getToken("u", "p") == "abc"
    gestion.responde_json({"error": "x", "error_description": "y"}, estado)
    assert modulo.getToken("u", "p") == {"error": "x", "error_description": "y"}


def test_login_reply_without_token_or_error(modulo, gestion):
    modulo.server = gestion.url + "/"
    gestion.responde_json({"token": "no"})
    with pytest.raises(KeyError):
        modulo.getToken("u", "p")
    gestion.responde_json(["access_token"])
    with pytest.raises(TypeError):
        modulo.getToken("u", "p")


def test_login_reply_that_is_not_json(modulo, gestion):
    modulo.server = gestion.url + "/"
    gestion.responde_html("<html><body>Bad gateway</body></html>", 502)
    with pytest.raises(json.JSONDecodeError):
        modulo.getToken("u", "p")


def test_login_with_no_server_set(modulo):
    modulo.server = ""
    with pytest.raises(ValueError):
        modulo.getToken("u", "p")


# --------------------------------------------------------------------------
# compruebaToken, getUserInfo

def test_introspection_of_a_live_token(modulo, cuentas, salida):
    token = cuentas.token_de(cuentas.usuario, cuentas.password)
    salida.lineas()
    r = modulo.compruebaToken(token)
    assert r["active"] is True
    assert (r["username"], r["client_id"], r["scope"]) == (
        cuentas.usuario, cuentas.client_id, "read write")
    url, crudo, decodificado = salida.lineas()
    assert url == cuentas.server + "o/introspect/"
    assert json.loads(crudo) == r
    assert decodificado == str(r)


def test_introspection_of_an_unknown_token(modulo, salida):
    assert modulo.compruebaToken("desconocido") == {"active": False}
    assert modulo.compruebaToken() == {"active": False}


def test_introspection_with_the_wrong_bearer_is_a_decoding_error(modulo, cuentas):
    # 403 with an empty body; the setting is read at the call.
    token = cuentas.token_de(cuentas.usuario, cuentas.password)
    modulo.tokenIntrospeccion = token
    with pytest.raises(json.JSONDecodeError):
        modulo.compruebaToken(token)


def test_introspection_request_as_sent(modulo, gestion):
    modulo.server = gestion.url + "/c/"
    modulo.tokenIntrospeccion = "fijo123"
    gestion.responde_json({"active": False, "motivo": "caducado"}, 401)
    assert modulo.compruebaToken(token="a b&c") == {"active": False, "motivo": "caducado"}
    p = gestion.ultima
    assert (p.metodo, p.ruta, p.tipo) == ("POST", "/c/o/introspect/",
                                          "application/x-www-form-urlencoded")
    assert p.campos == [("token", "a b&c")]
    assert p.cabeceras["authorization"] == "Bearer fijo123"


def test_profile(modulo, cuentas, salida):
    token = cuentas.token_de(cuentas.usuario, cuentas.password)
    salida.lineas()
    r = modulo.getUserInfo(token)
    assert r == {"username": cuentas.usuario, "email": "tecnica@example.org",
                 "first_name": "Tecnica", "last_name": "Certificadora"}
    url, crudo, decodificado = salida.lineas()
    assert url == cuentas.server + "profile"
    assert json.loads(crudo) == r and decodificado == str(r)


def test_profile_refused_is_returned(modulo):
    # 401 with a JSON body: returned like any reply.
    r = modulo.getUserInfo("caducado")
    assert r == {"detail": "Las credenciales de autenticación no se proveyeron."}
    assert modulo.getUserInfo() == r


def test_profile_request_as_sent(modulo, gestion):
    modulo.server = gestion.url + "/c/"
    modulo.getUserInfo("tk")
    p = gestion.ultima
    assert (p.metodo, p.ruta, p.cuerpo) == ("GET", "/c/profile", b"")
    assert p.cabeceras["authorization"] == "Bearer tk"


@pytest.mark.parametrize("funcion", ["compruebaToken", "getUserInfo"])
def test_reply_that_is_not_json(modulo, gestion, funcion):
    modulo.server = gestion.url + "/"
    gestion.responde_html("<h1>Mantenimiento</h1>", 503)
    with pytest.raises(json.JSONDecodeError):
        getattr(modulo, funcion)("t")


# --------------------------------------------------------------------------
# Unreachable account service

def _cerrado(modulo, gestion, gestion_tls):
    modulo.server = puerto_cerrado() + "/"


def _reset(modulo, gestion, gestion_tls):
    gestion.responde_reset()
    modulo.server = gestion.url + "/"


def _tls_no_confiable(modulo, gestion, gestion_tls):
    modulo.server = gestion_tls.url + "/"


@pytest.mark.parametrize("causa", [_cerrado, _reset, _tls_no_confiable])
@pytest.mark.parametrize("funcion, ruta", [
    ("getToken", "o/token/"), ("compruebaToken", "o/introspect/"), ("getUserInfo", "profile"),
])
def test_unreachable_account_service(modulo, gestion, gestion_tls, salida, causa, funcion,
                                     ruta, monkeypatch):
    monkeypatch.delenv("CURL_CA_BUNDLE", raising=False)
    monkeypatch.delenv("SSL_CERT_FILE", raising=False)
    causa(modulo, gestion, gestion_tls)
    r = getattr(modulo, funcion)("t")
    assert r == SIN_CONEXION
    assert list(r) == ["error_description"]
    assert getattr(modulo, funcion)("t") is not r  # a fresh dictionary each time
    assert salida.lineas() == [modulo.server + ruta] * 2


# --------------------------------------------------------------------------
# conexion

def test_form_post(modulo, gestion, dialogos, salida):
    gestion.responde_json({"id": 7, "texto": "ñandú"}, 201)
    dicc = {"nombre": "Edificio Sol & Luz", "referencia": "1234+5=6", "vacio": ""}
    r = modulo.conexion(dicc, gestion.url + "/x/", {"X-Extra": "uno"}, "")
    assert r == {"id": 7, "texto": "ñandú"}
    p = gestion.ultima
    assert (p.metodo, p.ruta, p.tipo) == ("POST", "/x/", "application/x-www-form-urlencoded")
    assert p.campos == list(dicc.items())
    assert p.cabeceras["x-extra"] == "uno"
    assert dialogos == [] and salida.lineas() == []


@pytest.mark.parametrize("fichero", ["", None])
def test_no_file_is_a_form_body(modulo, gestion, fichero):
    modulo.conexion({"a": "1"}, gestion.url + "/", {}, fichero)
    assert gestion.ultima.tipo == "application/x-www-form-urlencoded"
    assert gestion.ultima.ficheros == []


def _como_llego(p):
    """What a service makes of a request: method, target, the headers that
    frame and label its body, the Authorization, the body."""
    c = p.cabeceras
    return (p.metodo, p.ruta, c.get("content-type"), c.get("content-length"),
            c.get("transfer-encoding"), c.get("authorization"), p.cuerpo)


def _post_requests(ruta, dicc, cabeceras):
    import requests  # the client this module stands in for, as the oracle
    return lambda m, g: requests.post(g.url + ruta, data=dicc, headers=cabeceras).json()


def _conexion_vacia(dicc, cabeceras={}, fichero=None):
    return (lambda m, g: m.conexion(dicc, g.url + "/gestion/", cabeceras, fichero),
            _post_requests("/gestion/", dicc, cabeceras))


def _creacion_vacia(dicc):
    return (lambda m, g: m.postCreacionActuacionCae(dicc, "tk"),
            _post_requests("/gestion/" + RUTA_CREACION, dicc, {"Authorization": "Bearer tk"}))


def _introspeccion_sin_token(m, g):
    m.server = g.url + "/c/"
    return m.compruebaToken(None)


# What requests takes for no form at all (a false value: no body, no content
# type, "Content-Length: 0") and for a form all of whose fields it leaves
# out (None values, empty lists: labelled a form, no length, no body).
# Releases differ in the second: requests 2.27 and 2.28 (the host's client
# on Python 2.7, Debian 12's) send no length and no transfer coding, and
# the module sends it so; requests 2.32 (Debian 13) sends it as an empty
# chunked body ("Transfer-Encoding: chunked"), compared here as the earlier
# releases send it.
REQUESTS_232 = tuple(int(x) for x in requests.__version__.split(".")[:2]) >= (2, 32)


def _como_requests_228(llegada):
    metodo, ruta, tipo, longitud, codificacion, autorizacion, cuerpo = llegada
    if REQUESTS_232 and longitud is None and codificacion == "chunked" and cuerpo == b"":
        codificacion = None
    return metodo, ruta, tipo, longitud, codificacion, autorizacion, cuerpo

FORMULARIOS_VACIOS = [
    ("conexion-{}", *_conexion_vacia({})),
    ("conexion-None", *_conexion_vacia(None)),
    ("conexion-[]", *_conexion_vacia([])),
    ("conexion-()", *_conexion_vacia(())),
    ("conexion-{}-cabeceras-sin-fichero", *_conexion_vacia({}, {"Authorization": "Bearer z",
                                                               "X-Extra": "uno"}, "")),
    ("conexion-{}-tipo-propio", *_conexion_vacia({}, {"Content-Type": "application/json"})),
    ("conexion-valor-None", *_conexion_vacia({"a": None})),
    ("conexion-listas-vacias", *_conexion_vacia({"a": [], "b": None}, {"Authorization": "x"})),
    ("conexion-pares-None", *_conexion_vacia([("a", None)])),
    ("conexion-valor-None-tipo-propio", *_conexion_vacia({"a": None}, {"Content-Type": "t/p"})),
    ("creacion-{}", *_creacion_vacia({})),
    ("creacion-valor-None", *_creacion_vacia({"a": None})),
    ("introspeccion-token-None", _introspeccion_sin_token,
     _post_requests("/c/o/introspect/", {"token": None}, {"Authorization": "Bearer fijo"})),
]


@pytest.mark.parametrize("caso", FORMULARIOS_VACIOS, ids=[c[0] for c in FORMULARIOS_VACIOS])
def test_an_empty_form_reaches_the_service_as_from_requests(modulo, gestion, dialogos, caso):
    _, del_modulo, de_requests = caso
    modulo.tokenIntrospeccion = "fijo"
    assert del_modulo(modulo, gestion) == {"ok": True}
    assert de_requests(modulo, gestion) == {"ok": True}
    llegadas = [_como_llego(p) for p in gestion.recibidas]
    assert len(llegadas) == 2 and llegadas[0] == _como_requests_228(llegadas[1])
    assert llegadas[0][-1] == b"" and dialogos == []


@pytest.mark.parametrize("como", [str, os.fsencode, lambda ruta: ruta], ids=["str", "bytes", "Path"])
def test_file_post_is_multipart(modulo, gestion, tmp_path, dialogos, como):
    contenido = bytes(range(256)) + b"\r\n--\r\n\x00fin"
    ruta = tmp_path / "informe final.xml"
    ruta.write_bytes(contenido)
    dicc = {"referenciaCatastral": "9872023VH5797S0001WX", "nota": "a&b=c ñ"}
    r = modulo.conexion(dicc, gestion.url + "/subida/", {"Authorization": "Bearer z"},
                        como(ruta))
    assert r == {"ok": True}
    p = gestion.ultima
    assert p.tipo == "multipart/form-data"
    assert p.campos == list(dicc.items())
    assert p.ficheros == [("upload_file", "informe final.xml", contenido)]
    assert p.cabeceras["authorization"] == "Bearer z"
    assert dialogos == []


def test_a_replaced_os_fspath_never_makes_the_file_a_descriptor(modulo, gestion, tmp_path,
                                                                dialogos, monkeypatch):
    # The host's os.fspath answers the number of a descriptor of the process
    # (the user's open project file): the file is still opened from its path,
    # and that descriptor is neither read nor closed (what follows may fail,
    # as the host's os.path functions do with that answer: a reported error).
    proyecto = os.open(tmp_path / "proyecto.vok", os.O_RDWR | os.O_CREAT, 0o644)
    ruta = tmp_path / "informe.xml"
    ruta.write_bytes(b"<informe/>")
    with monkeypatch.context() as m:
        m.setattr(os, "fspath", lambda *a: proyecto)
        modulo.conexion({"a": "1"}, gestion.url + "/", {}, str(ruta))
    assert os.lseek(proyecto, 0, os.SEEK_CUR) == 0
    os.close(proyecto)


def test_defaults_report_the_missing_url(modulo, gestion, dialogos, salida):
    # direccionUrl "" is no URL: reported like any failure.
    assert modulo.conexion() is None
    texto = salida.lineas()
    assert len(texto) == 1 and texto[0]
    un_dialogo_de_error(dialogos, texto[0])


@pytest.mark.parametrize("estado", [200, 401, 404, 500])
def test_any_status_with_json_is_returned(modulo, gestion, dialogos, estado):
    gestion.responde_json({"detail": "no"}, estado)
    assert modulo.conexion({}, gestion.url + "/", {}) == {"detail": "no"}
    assert dialogos == []


@pytest.mark.parametrize("tipo, datos, esperado", [
    ("application/json", '{"a": "ñ€"}'.encode("utf-8"), "ñ€"),
    ("application/json; charset=iso-8859-1", '{"a": "ñ"}'.encode("latin-1"), "ñ"),
    ('text/plain; Charset="cp1252"', '{"a": "€"}'.encode("cp1252"), "€"),
    # No charset: UTF-8, -16 or -32 as JSON's own detection finds it.
    ("application/json", '{"a": "ñ€"}'.encode("utf-16"), "ñ€"),
    ("", '{"a": "ñ€"}'.encode("utf-32-le"), "ñ€"),
    ("application/json; charset=no-such-charset", '{"a": "ñ€"}'.encode("utf-8"), "ñ€"),
    # Undecodable bytes become U+FFFD instead of failing.
    ("application/json", b'{"a": "\xff"}', "\ufffd"),
])
def test_reply_text_is_decoded_by_its_charset(modulo, gestion, tipo, datos, esperado):
    gestion.responde(200, tipo, datos)
    assert modulo.conexion({}, gestion.url + "/", {}) == {"a": esperado}
    modulo.server = gestion.url + "/"
    assert modulo.getUserInfo("tk") == {"a": esperado}


def _html(gestion, tmp_path):
    gestion.responde_html("<!DOCTYPE html><html><title>Server Error</title></html>", 500)
    return gestion.url + "/", None, "Expecting value: line 1 column 1 (char 0)"


def _vacio(gestion, tmp_path):
    gestion.responde(200, "application/json", b"")
    return gestion.url + "/", None, "Expecting value: line 1 column 1 (char 0)"


def _reset_gestion(gestion, tmp_path):
    gestion.responde_reset()
    return gestion.url + "/", None, None


def _puerto_cerrado(gestion, tmp_path):
    return puerto_cerrado() + "/", None, None


def _sin_fichero(gestion, tmp_path):
    ruta = str(tmp_path / "no-existe.pdf")
    return gestion.url + "/", ruta, str(FileNotFoundError(2, "No such file or directory", ruta))


def _fichero_es_carpeta(gestion, tmp_path):
    return gestion.url + "/", str(tmp_path), None


def _fichero_es_un_numero(gestion, tmp_path):
    # A number is no path (open() would read and close that descriptor).
    return gestion.url + "/", 1, "file must be a path (str, bytes or os.PathLike object), not int"


class ComoEntero:
    def __index__(self):
        return 1


def _fichero_como_un_numero(gestion, tmp_path):
    return gestion.url + "/", ComoEntero(), \
        "file must be a path (str, bytes or os.PathLike object), not ComoEntero"


@pytest.mark.parametrize("caso", [_html, _vacio, _reset_gestion, _puerto_cerrado,
                                  _sin_fichero, _fichero_es_carpeta, _fichero_es_un_numero,
                                  _fichero_como_un_numero])
def test_failures_are_reported_in_a_dialog(modulo, gestion, tmp_path, dialogos, salida, caso):
    url, fichero, texto = caso(gestion, tmp_path)
    antes = len(gestion.recibidas)
    assert modulo.conexion({"a": "b"}, url, {}, fichero) is None
    lineas = salida.lineas()
    assert len(lineas) == 1 and lineas[0].strip()
    if texto is not None:
        assert lineas[0] == texto
    un_dialogo_de_error(dialogos, lineas[0])
    if fichero is not None:
        assert len(gestion.recibidas) == antes  # nothing sent without its file


class ItemsQueFalla(dict):
    """A form whose `items` cannot be read for a reason other than its absence."""
    @property
    def items(self):
        raise RuntimeError("items roto")


def test_a_presence_test_lets_through_what_is_no_attribute_error(modulo, gestion, dialogos,
                                                                 salida):
    # As the interpreter's hasattr: only AttributeError means "absent"; any
    # other error is the call's failure, not a form read some other way.
    antes = len(gestion.recibidas)
    assert modulo.conexion(ItemsQueFalla(a="b"), gestion.url + "/", {}, "") is None
    assert salida.lineas() == ["items roto"]
    un_dialogo_de_error(dialogos, "items roto")
    assert len(gestion.recibidas) == antes


@pytest.mark.parametrize("variable, confiado", [
    ("REQUESTS_CA_BUNDLE", True),   # what requests reads, in this order
    ("CURL_CA_BUNDLE", True),
    ("SSL_CERT_FILE", False),       # and not the interpreter's own variables
    ("SSL_CERT_DIR", False),
])
def test_tls_untrusted_then_trusted_as_requests(modulo, gestion_tls, certificado, dialogos, salida,
                                               variable, confiado, monkeypatch):
    import requests  # the client this module stands in for, as the oracle
    url = gestion_tls.url + "/gestion/"
    for v in ("CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR", "REQUESTS_CA_BUNDLE"):
        monkeypatch.delenv(v, raising=False)
    assert modulo.conexion({"a": "1"}, url, {}) is None
    (linea,) = salida.lineas()
    un_dialogo_de_error(dialogos, linea)
    assert gestion_tls.recibidas == []
    valor = certificado[0] if variable != "SSL_CERT_DIR" else os.path.dirname(certificado[0])
    monkeypatch.setenv(variable, valor)
    modulo.server = gestion_tls.url + "/"
    if confiado:
        assert requests.post(url, data={"a": "1"}).json() == {"ok": True}
        assert modulo.conexion({"a": "1"}, url, {}) == {"ok": True}
        assert gestion_tls.ultima.campos == [("a", "1")]
        assert modulo.getUserInfo("t") == {"ok": True}
    else:
        with pytest.raises(requests.exceptions.SSLError):
            requests.post(url, data={"a": "1"})
        assert modulo.getUserInfo("t") == SIN_CONEXION


def test_a_named_ca_bundle_that_does_not_exist_fails_as_in_requests(modulo, gestion_tls,
                                                                    monkeypatch, tmp_path):
    import requests
    falta = str(tmp_path / "no-existe.pem")
    monkeypatch.setenv("REQUESTS_CA_BUNDLE", falta)
    modulo.server = gestion_tls.url + "/"
    with pytest.raises(OSError) as oraculo:
        requests.get(modulo.server + "profile")
    with pytest.raises(OSError) as e:
        modulo.getUserInfo("t")
    assert str(e.value) == str(oraculo.value)
    assert not isinstance(e.value, ConnectionError)


def test_reporting_that_fails_raises(modulo, gestion, dialogos, monkeypatch):
    class Roto:
        def __init__(self, *args):
            raise RuntimeError("sin pantalla")

    monkeypatch.setattr(wx, "MessageDialog", Roto)
    gestion.responde_html("<p>no</p>")
    with pytest.raises(RuntimeError, match="sin pantalla"):
        modulo.conexion({}, gestion.url + "/", {})


def test_diagnostics_go_to_the_interpreters_stdout(modulo, cuentas, gestion, dialogos,
                                                   monkeypatch, salida):
    destino = io.StringIO()
    monkeypatch.setattr(sys, "stdout", destino)
    modulo.getToken(cuentas.usuario, "mal")
    gestion.responde_html("x")
    modulo.conexion({}, gestion.url + "/", {})
    monkeypatch.undo()
    escrito = destino.getvalue().splitlines()
    assert escrito[:2] == [cuentas.server + "o/token/", "Error: Invalid credentials given."]
    assert len(escrito) == 3 and escrito[2] == dialogos[0]["mensaje"]
    assert salida.lineas() == []


# --------------------------------------------------------------------------
# postCreacionActuacionCae

def test_creation_with_a_token_and_a_file(modulo, gestion, tmp_path, dialogos):
    ruta = tmp_path / "cert.xml"
    ruta.write_bytes(b"<xml/>")
    gestion.responde_json({"actuacion": 12})
    r = modulo.postCreacionActuacionCae({"campo": "valor"}, "tk1", str(ruta))
    assert r == {"actuacion": 12}
    p = gestion.ultima
    assert (p.metodo, p.ruta) == ("POST", "/gestion/" + RUTA_CREACION)
    assert p.cabeceras["authorization"] == "Bearer tk1"
    assert p.campos == [("campo", "valor")]
    assert p.ficheros == [("upload_file", "cert.xml", b"<xml/>")]


def test_creation_with_an_empty_token(modulo, gestion):
    modulo.postCreacionActuacionCae({"a": "b"}, "")
    p = gestion.ultima
    assert p.cabeceras["authorization"] == "Bearer "
    assert p.cuerpo.startswith(b"a=b")
    assert p.tipo == "application/x-www-form-urlencoded"


def test_creation_without_a_token_logs_in_as_the_service_account(modulo, cuentas, gestion,
                                                                  salida):
    from oauth2_provider.models import AccessToken
    gestion.responde_json({"actuacion": 3})
    assert modulo.postCreacionActuacionCae(dicc={"a": "b"}) == {"actuacion": 3}
    cabecera = gestion.ultima.cabeceras["authorization"]
    assert cabecera.startswith("Bearer ")
    token = AccessToken.objects.get(token=cabecera[len("Bearer "):])
    assert token.user.username == "usuarioConsulta"
    assert salida.lineas() == [cuentas.server + "o/token/"]


def test_creation_after_a_failed_service_login(modulo, cuentas, gestion, salida):
    # The login's result is not checked: the request goes out and the
    # management service's refusal is the result.
    modulo.passwordConsulta = "otra"
    gestion.responde_json({"detail": "Token no válido"}, 401)
    assert modulo.postCreacionActuacionCae({"a": "b"}) == {"detail": "Token no válido"}
    assert gestion.ultima.cabeceras["authorization"] == "Bearer " + str(
        {"error": "invalid_grant", "error_description": "Invalid credentials given."})
    assert salida.lineas() == [cuentas.server + "o/token/", "Error: Invalid credentials given."]


def test_creation_after_an_unreachable_account_service(modulo, gestion):
    modulo.server = puerto_cerrado() + "/"
    modulo.postCreacionActuacionCae({"a": "b"})
    assert gestion.ultima.cabeceras["authorization"] == "Bearer " + str(SIN_CONEXION)


@pytest.mark.parametrize("base, ruta", [
    ("/gestion/", "/gestion/" + RUTA_CREACION),
    # Plain concatenation, not resolution.
    ("/gestion", "/gestion" + RUTA_CREACION),
    ("/a/b/", "/a/b/" + RUTA_CREACION),
])
def test_creation_url_is_concatenated(modulo, gestion, base, ruta):
    modulo.serverCaes = gestion.url + base
    modulo.postCreacionActuacionCae({}, "t")
    assert gestion.ultima.ruta == ruta


def test_creation_failure_is_reported(modulo, gestion, dialogos, salida):
    gestion.responde_html("<html>500</html>")
    assert modulo.postCreacionActuacionCae({"a": "b"}, "t") is None
    (linea,) = salida.lineas()
    un_dialogo_de_error(dialogos, linea)


def test_creation_falls_back_when_reporting_fails(modulo, gestion, monkeypatch):
    monkeypatch.setattr(wx, "MessageDialog", None)
    gestion.responde_html("<html>500</html>")
    r = modulo.postCreacionActuacionCae({"a": "b"}, "t")
    assert r == {"error": "error"}
    assert modulo.postCreacionActuacionCae({"a": "b"}, "t") is not r


def test_creation_calls_the_module_functions_the_host_sees(modulo, gestion, monkeypatch):
    llamadas = []
    monkeypatch.setattr(modulo, "getToken",
                        lambda *a, **k: llamadas.append(("getToken", a, k)) or "T")
    monkeypatch.setattr(modulo, "conexion",
                        lambda *a, **k: llamadas.append(("conexion", a, k)) or "R")
    assert modulo.postCreacionActuacionCae({"x": "y"}, None, "f.pdf") == "R"
    assert llamadas == [
        ("getToken", ("usuarioConsulta", modulo.passwordConsulta), {}),
        ("conexion", ({"x": "y"}, gestion.url + "/gestion/" + RUTA_CREACION,
                      {"Authorization": "Bearer T"}, "f.pdf"), {}),
    ]


# --------------------------------------------------------------------------
# Secrets never reach the output

def test_secrets_echoed_by_a_peer_are_not_written(modulo, cuentas, gestion, dialogos, salida):
    token = cuentas.token_de(cuentas.usuario, cuentas.password)
    modulo.server = gestion.url + "/"
    eco = {"token": token, "secreto": cuentas.client_secret,
           "introspeccion": cuentas.tokenIntrospeccion}
    gestion.responde_json(eco)
    # The caller gets the reply unchanged; the lines written hide the secrets.
    assert modulo.compruebaToken(token) == eco
    assert modulo.getUserInfo(token) == eco
    gestion.responde_json({"error": "x", "error_description": "clave " + cuentas.password})
    assert modulo.getToken(cuentas.usuario, cuentas.password)["error"] == "x"
    gestion.responde_json({"error": "x", "error_description": cuentas.passwordConsulta})
    modulo.postCreacionActuacionCae({}, None)
    lineas = salida.lineas()
    assert len(lineas) == 3 + 3 + 2 + 2
    for i in (1, 2, 4, 5, 7, 9):
        assert OCULTO in lineas[i]


def test_demo_section_runs_and_shows_no_secret(tmp_path):
    # The demo starts and stops its own peers; its whole output, the
    # module's diagnostics included, holds none of their secrets.
    codigo = """
        import contextlib, importlib.util, io, os, sys
        raiz = sys.argv[1]
        sys.path.insert(0, os.path.join(raiz, "servicios"))
        from cae_servidor import cuentas
        servicios = []
        arranca = cuentas.arranca
        cuentas.arranca = lambda carpeta: servicios.append(arranca(carpeta)) or servicios[-1]
        spec = importlib.util.spec_from_file_location(
            "seccion", os.path.join(raiz, "demo", "sections", "70_cae.py"))
        seccion = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(seccion)
        salida = io.StringIO()
        with contextlib.redirect_stdout(salida), contextlib.redirect_stderr(salida):
            seccion.run(sys.argv[2])
        from oauth2_provider.models import AccessToken, RefreshToken
        secretos = servicios[0].secretos()
        secretos += AccessToken.objects.values_list("token", flat=True)
        secretos += RefreshToken.objects.values_list("token", flat=True)
        assert len(secretos) >= 4 + 3, secretos
        texto = salida.getvalue()
        assert not [s for s in secretos if s in texto], "a secret reached the output"
        print(texto)
    """
    raiz = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([STAGE, HOST]))
    proc = subprocess.run([sys.executable, "-c", textwrap.dedent(codigo), raiz, str(tmp_path)],
                          capture_output=True, text=True, env=env)
    assert proc.returncode == 0, proc.stdout + proc.stderr
    assert "an access token of 30 characters (not shown)" in proc.stdout
    assert "'Bearer ' and the user's token (not shown): yes" in proc.stdout
    assert "sent with a token of 'usuarioConsulta'" in proc.stdout
    assert "Both services stopped." in proc.stdout


def test_only_the_authorization_header_is_hidden_in_a_reported_failure(modulo, gestion, dialogos,
                                                                      salida, tmp_path):
    # The failure's text names the file; other headers' values are no
    # secret and must not mangle it, the Authorization value is hidden.
    falta = str(tmp_path / "obra b" / "informe.pdf")
    cabeceras = {"X-Obra": "b", "X-Informe": "informe", "authorization": "Bearer pdf"}
    assert modulo.conexion({"a": "1"}, gestion.url + "/gestion/", cabeceras, falta) is None
    (linea,) = salida.lineas()
    assert linea == "[Errno 2] No such file or directory: '%s'" % falta.replace("pdf", OCULTO)
    un_dialogo_de_error(dialogos, linea)
