"""Version service client (Quirova.enlaceRemoto and
miDjangoModel_v122.enlaceRemoto) against a real loopback server, and the
element database's version check (almacenElementos.OnComprobarVersionBDActual),
which reads its reply as OnComprobarVersionActual does."""
import importlib
import http.client
import json
import logging
import os
import subprocess
import urllib.error
import urllib.parse
import urllib.request

import pytest

from servidor_http import ServidorHttp, contexto_tls, puerto_cerrado

RAIZ = importlib.import_module("Quirova.enlaceRemoto")
REMOTO = importlib.import_module("Quirova.librerias.miDjangoModel_v122.enlaceRemoto")
ALMACEN = importlib.import_module(
    "Quirova.librerias.interfazVok_v23447.libreriaVOKA.almacenElementos")

URL_DESCARGA = "http://descargas.example/Quirova-2.1.exe"


@pytest.fixture(autouse=True)
def sin_proxy(monkeypatch):
    for v in ("http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY", "no_proxy",
              "NO_PROXY"):
        monkeypatch.delenv(v, raising=False)


@pytest.fixture
def srv():
    s = ServidorHttp()
    yield s
    s.cierra()


def ruta_version(nombre, version):
    return "/controlUsoComplemento/comprobarVersion/%s/%s" % (nombre, version)


# -- comprobarVersionActualComplemento (both modules) -----------------------

@pytest.mark.parametrize("modulo", [RAIZ, REMOTO], ids=["raiz", "miDjangoModel"])
@pytest.mark.parametrize("cuerpo, esperado", [
    ({"esVersionActual": True, "urlVersionActual": URL_DESCARGA}, (True, URL_DESCARGA)),
    ({"esVersionActual": False, "urlVersionActual": URL_DESCARGA}, (False, URL_DESCARGA)),
    ({"esVersionActual": "False", "urlVersionActual": URL_DESCARGA}, ("False", URL_DESCARGA)),
    ({"esVersionActual": 0, "urlVersionActual": None, "otro": [1]}, (0, None)),
])
def test_version_reply_members_returned_unchanged(modulo, srv, cuerpo, esperado, caplog):
    srv.responde(ruta_version("Quirova", "2.0"), json.dumps(cuerpo))
    with caplog.at_level(logging.WARNING):
        r = modulo.comprobarVersionActualComplemento("2.0", "Quirova", srv.hostport)
    assert r == esperado and type(r[0]) is type(esperado[0])
    assert srv.rutas() == [ruta_version("Quirova", "2.0")]
    assert srv.recibidas[0][0] == "GET"
    assert caplog.records == []


@pytest.mark.parametrize("modulo", [RAIZ, REMOTO], ids=["raiz", "miDjangoModel"])
@pytest.mark.parametrize("caso, error", [
    ("puerto cerrado", urllib.error.URLError),
    ("404 con JSON", urllib.error.HTTPError),
    ("500 con JSON", urllib.error.HTTPError),
    ("no es JSON", json.JSONDecodeError),
    ("sin miembros", KeyError),
    ("sin urlVersionActual", KeyError),
    ("lista JSON", TypeError),
    ("conexion cortada", urllib.error.URLError),
    ("servidor con esquema", urllib.error.URLError),
    ("espacio en la URL", http.client.InvalidURL),  # refused by the opener before it connects
])
def test_version_check_failures_count_as_current_and_are_logged(modulo, srv, caso, error, caplog):
    ok = json.dumps({"esVersionActual": False, "urlVersionActual": URL_DESCARGA})
    server, version = srv.hostport, "2.0"
    ruta = ruta_version("Quirova", version)
    if caso == "puerto cerrado":
        server = "127.0.0.1:%d" % puerto_cerrado()
    elif caso == "404 con JSON":
        srv.responde(ruta, ok, estado=404)
    elif caso == "500 con JSON":
        srv.responde(ruta, ok, estado=500)
    elif caso == "no es JSON":
        srv.responde(ruta, "<html><body>Error</body></html>")
    elif caso == "sin miembros":
        srv.responde(ruta, "{}")
    elif caso == "sin urlVersionActual":
        srv.responde(ruta, '{"esVersionActual": false}')
    elif caso == "lista JSON":
        srv.responde(ruta, "[false]")
    elif caso == "conexion cortada":
        srv.corta(ruta)
    elif caso == "servidor con esquema":
        server = srv.url  # http://http://127.0.0.1:port/...
        srv.responde(ruta, ok)
    elif caso == "espacio en la URL":
        version = "2.0 beta"
        srv.responde(ruta_version("Quirova", version), ok)
    with caplog.at_level(logging.WARNING):
        r = modulo.comprobarVersionActualComplemento(version, "Quirova", server)
    assert r == (True, "")
    assert [(rec.levelname, rec.getMessage()) for rec in caplog.records] == [("WARNING", "Exception")]
    exc_type, exc, _ = caplog.records[0].exc_info
    assert isinstance(exc, error)
    assert "Traceback" in caplog.text
    if isinstance(exc, urllib.error.HTTPError):
        assert exc.code in (404, 500)


def test_version_check_defaults_are_empty_text_and_fail_as_current(caplog):
    with caplog.at_level(logging.WARNING):
        assert RAIZ.comprobarVersionActualComplemento() == (True, "")
    assert caplog.records[0].getMessage() == "Exception"


def test_version_check_inserts_arguments_verbatim(srv):
    # Slashes are not escaped: they add path segments.
    srv.responde("/controlUsoComplemento/comprobarVersion/a/b/c", json.dumps(
        {"esVersionActual": True, "urlVersionActual": ""}))
    assert REMOTO.comprobarVersionActualComplemento("c", "a/b", srv.hostport) == (True, "")
    assert srv.rutas() == ["/controlUsoComplemento/comprobarVersion/a/b/c"]


def test_non_ascii_arguments_are_sent_as_the_opener_encodes_them(srv):
    r = REMOTO.comprobarVersionActualComplemento("1.0", "Cañón", srv.hostport)
    assert r == (True, "")  # 404 from the server
    (ruta,) = srv.rutas()
    assert urllib.parse.unquote(ruta) == ruta_version("Cañón", "1.0")


# -- OnComprobarVersionActual and almacenElementos.OnComprobarVersionBDActual --
# The body "True" means current; any other body means not current; a failure
# (error status, closed port, cut connection, a URL the client refuses)
# counts as current and nothing is logged.

# (name, the check called with a server and a version, its request path for
# that version)
COMPROBACIONES = [
    ("componente", lambda server, version: REMOTO.OnComprobarVersionActual(server, "acme", version),
     "/esLaVersionActual/acme/%s"),
    ("baseDeDatos",
     lambda server, version: ALMACEN.OnComprobarVersionBDActual(server, "versionBD", "acme",
                                                               version),
     "/versionBD/acme/%s"),
]


@pytest.mark.parametrize("comprueba, ruta", [c[1:] for c in COMPROBACIONES],
                         ids=[c[0] for c in COMPROBACIONES])
@pytest.mark.parametrize("caso, esperado", [
    ("True", True),
    ("True\n", False),
    ("true", False),
    ("TRUE", False),
    ("False", False),
    ("", False),
    ("{}", False),
    (" True", False),
    ('"True"', False),
    ("<html>True</html>", False),
    ("estado 404 con True", True),
    ("estado 500 con True", True),
    ("estado 500 con False", True),
    ("estado 401 con True", True),
    ("puerto cerrado", True),
    ("conexion cortada", True),
    ("espacio en la URL", True),
])
def test_bare_true_version_checks(srv, comprueba, ruta, caso, esperado, caplog):
    server, version = srv.url, "1.0"
    if caso.startswith("estado"):
        _, estado, _, cuerpo = caso.split()
        srv.responde(ruta % version, cuerpo, estado=int(estado))
    elif caso == "puerto cerrado":
        server = "http://127.0.0.1:%d" % puerto_cerrado()
    elif caso == "conexion cortada":
        srv.corta(ruta % version)
    elif caso == "espacio en la URL":
        version = "1 .0"
    else:
        srv.responde(ruta % version, caso)
    with caplog.at_level(logging.DEBUG):
        r = comprueba(server, version)
    assert r is esperado
    assert caplog.records == []  # nothing is logged
    if caso in ("True", "true"):
        assert srv.rutas() == [ruta % version]


def test_component_version_check_url_and_keywords(srv):
    srv.responde("/base/esLaVersionActual/acme/3", "True")
    assert REMOTO.OnComprobarVersionActual(versionActual="3", fabricante="acme",
                                           server=srv.url + "/base") is True
    assert srv.rutas() == ["/base/esLaVersionActual/acme/3"]


# -- descargaDatosEnJSONDelServidor -------------------------------------------

def test_download_decodes_any_json_value(srv):
    for ruta, valor in [("/lista", [1, "ñ", None]), ("/objeto", {"a": {"b": 1.5}}),
                        ("/falso", False), ("/texto", "False")]:
        srv.responde(ruta, json.dumps(valor, ensure_ascii=False))
        assert REMOTO.descargaDatosEnJSONDelServidor(srv.url, ruta[1:]) == valor


def test_download_of_several_megabytes(srv):
    valor = [{"nombre": "elemento %d" % i, "lambda": i * 0.01} for i in range(120000)]
    cuerpo = json.dumps(valor)
    assert len(cuerpo) > 4 * 1024 * 1024
    srv.responde("/grande", cuerpo)
    assert REMOTO.descargaDatosEnJSONDelServidor(srv.url, "grande") == valor


@pytest.mark.parametrize("cuerpo", ["<html>no</html>", "", "{'a': 1}", b"\xff\xfe\x00["])
def test_download_of_a_body_that_is_not_json_gives_a_new_empty_list(srv, cuerpo):
    srv.responde("/x", cuerpo)
    r1 = REMOTO.descargaDatosEnJSONDelServidor(srv.url, "x")
    r2 = REMOTO.descargaDatosEnJSONDelServidor(srv.url, "x")
    assert r1 == [] and r1 is not r2


def test_download_with_empty_function_requests_base_and_one_slash(srv):
    srv.responde("/api/", "[1]")
    assert REMOTO.descargaDatosEnJSONDelServidor(srv.url + "/api") == [1]
    assert srv.rutas() == ["/api/"]


@pytest.mark.parametrize("estado", [400, 401, 404, 500, 503])
def test_download_http_error_status_reaches_the_caller(srv, estado):
    srv.responde("/datos", '{"detail": "no"}', estado=estado)
    with pytest.raises(urllib.error.HTTPError) as e:
        REMOTO.descargaDatosEnJSONDelServidor(srv.url, "datos")
    assert e.value.code == estado
    assert e.value.read() == b'{"detail": "no"}'
    assert e.value.headers["Content-Length"] == "16"


def test_download_with_a_space_raises_the_openers_invalid_url(srv):
    # The opener refuses a request target with a space before it connects.
    with pytest.raises(http.client.InvalidURL) as referencia:
        urllib.request.build_opener().open(srv.url + "/mis datos")
    with pytest.raises(http.client.InvalidURL) as e:
        REMOTO.descargaDatosEnJSONDelServidor(srv.url, "mis datos")
    assert str(e.value) == str(referencia.value)
    assert srv.rutas() == []


@pytest.mark.parametrize("caso", ["puerto cerrado", "conexion cortada", "sin esquema"])
def test_download_without_a_reply_raises_url_error_with_libcurls_text(srv, caso):
    server, funcion = srv.url, "datos"
    if caso == "puerto cerrado":
        server = "http://127.0.0.1:%d" % puerto_cerrado()
    elif caso == "conexion cortada":
        srv.corta("/datos")
    elif caso == "sin esquema":
        server = srv.hostport
    with pytest.raises(urllib.error.URLError) as e:
        REMOTO.descargaDatosEnJSONDelServidor(server, funcion)
    assert not isinstance(e.value, urllib.error.HTTPError)
    assert isinstance(e.value.reason, str) and e.value.reason
    if caso == "puerto cerrado":
        assert "connect" in e.value.reason.lower()


def test_download_follows_redirects(srv):
    srv.responde("/viejo", "", estado=302, cabeceras={"Location": "/nuevo"})
    srv.responde("/nuevo", "[2]")
    assert REMOTO.descargaDatosEnJSONDelServidor(srv.url, "viejo") == [2]


def test_download_goes_through_the_proxy_of_the_environment(srv, monkeypatch):
    srv.responde("http://elementos.invalid/datos", "[3]")
    monkeypatch.setenv("http_proxy", srv.url)
    assert REMOTO.descargaDatosEnJSONDelServidor("http://elementos.invalid", "datos") == [3]
    assert srv.rutas() == ["http://elementos.invalid/datos"]


# -- a host that replaced the URL opener's error classes -----------------------

class NoEsExcepcion:
    pass


class PropioError(OSError):
    pass


# What urllib.error.URLError or HTTPError became, and what is raised then: a
# name that is no longer an exception class gives the interpreter's OSError
# with the real class's text; an exception class of the host is used.
REEMPLAZOS = {
    "a number": (5, OSError),
    "a function giving text": (lambda *a: "x", OSError),
    "a function giving the real error": (lambda *a: urllib.error.URLError("y"), OSError),
    "a class that is no exception": (NoEsExcepcion, OSError),
    "a class giving no exception": (type("Falsa", (), {"__new__": lambda cls, *a: 5}), OSError),
    "an exception class of the host": (PropioError, PropioError),
}


@pytest.mark.parametrize("nombre", sorted(REEMPLAZOS))
@pytest.mark.parametrize("caso, clase, texto", [
    ("puerto cerrado", "URLError", "<urlopen error "),
    ("estado 500", "HTTPError", "HTTP Error 500: "),
])
def test_an_error_class_the_host_replaced_still_raises_an_os_error(srv, monkeypatch, caplog, nombre,
                                                                  caso, clase, texto):
    reemplazo, esperado = REEMPLAZOS[nombre]
    server = srv.url
    if caso == "puerto cerrado":
        server = "http://127.0.0.1:%d" % puerto_cerrado()
    else:
        srv.responde("/datos", "{}", estado=500)
        srv.responde(ruta_version("Quirova", "datos"), "{}", estado=500)
    monkeypatch.setattr(urllib.error, clase, reemplazo)
    with pytest.raises(OSError) as e:
        REMOTO.descargaDatosEnJSONDelServidor(server, "datos")
    assert type(e.value) is esperado
    if esperado is OSError:
        assert str(e.value).startswith(texto)
    # The checks count it as current and log it as what it is.
    assert REMOTO.OnComprobarVersionActual(server, "a", "datos") is True
    for modulo in (RAIZ, REMOTO):
        caplog.clear()
        with caplog.at_level(logging.WARNING):
            assert modulo.comprobarVersionActualComplemento("datos", "Quirova", server.split("//")[1]) \
                == (True, "")
        assert type(caplog.records[0].exc_info[1]) is esperado


@pytest.mark.parametrize("reemplazo", [lambda *a: 5, lambda *a: 1 / 0, None], ids=["number", "raises", "None"])
def test_an_http_error_keeps_its_body_whatever_the_host_made_of_io(srv, monkeypatch, reemplazo):
    srv.responde("/datos", '{"detail": "no"}', estado=404)
    import io
    monkeypatch.setattr(io, "BytesIO", reemplazo)
    with pytest.raises(urllib.error.HTTPError) as e:
        REMOTO.descargaDatosEnJSONDelServidor(srv.url, "datos")
    monkeypatch.undo()
    assert e.value.code == 404 and e.value.read() == b'{"detail": "no"}'


# -- TLS ------------------------------------------------------------------------

@pytest.fixture(scope="module")
def certificado(tmp_path_factory):
    d = tmp_path_factory.mktemp("tls")
    crt, key = str(d / "srv.crt"), str(d / "srv.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", crt], check=True, capture_output=True)
    return crt, key


@pytest.mark.parametrize("variable, confiado", [
    (None, False),
    ("SSL_CERT_FILE", True),        # the interpreter's default TLS context reads these two
    ("SSL_CERT_DIR", True),
    ("CURL_CA_BUNDLE", False),      # and not those of other clients
    ("REQUESTS_CA_BUNDLE", False),
])
def test_tls_peer_is_verified_against_what_the_url_opener_trusts(certificado, variable, confiado,
                                                                 monkeypatch, tmp_path):
    s = ServidorHttp(contexto_tls(*certificado))
    try:
        s.responde("/datos", "[4]")
        for v in ("CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR", "REQUESTS_CA_BUNDLE"):
            monkeypatch.delenv(v, raising=False)
        if variable == "SSL_CERT_DIR":
            carpeta = tmp_path / "ca"
            carpeta.mkdir()
            subprocess.run(["openssl", "rehash", str(carpeta)], check=True)
            (carpeta / "ca.pem").write_bytes(open(certificado[0], "rb").read())
            subprocess.run(["openssl", "rehash", str(carpeta)], check=True)
            monkeypatch.setenv(variable, str(carpeta))
        elif variable:
            monkeypatch.setenv(variable, certificado[0])
        # The oracle: the URL opener as a fresh interpreter's first urlopen
        # builds it (urlopen's shared opener keeps the trust of its first use).
        abre = urllib.request.build_opener().open
        if confiado:
            assert abre(s.url + "/datos").read() == b"[4]"
            assert REMOTO.descargaDatosEnJSONDelServidor(s.url, "datos") == [4]
        else:
            with pytest.raises(urllib.error.URLError):
                abre(s.url + "/datos")
            with pytest.raises(urllib.error.URLError) as e:
                REMOTO.descargaDatosEnJSONDelServidor(s.url, "datos")
            assert "certificate" in e.value.reason.lower()
            assert REMOTO.OnComprobarVersionActual(s.url, "a", "1") is True
    finally:
        s.cierra()
