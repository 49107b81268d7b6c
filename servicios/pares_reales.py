# -*- coding: utf-8 -*-
"""Real server software on loopback for the network modules' tests: a
private certificate authority made with the openssl command, nginx as the web
server (plain HTTP, HTTPS with good and bad certificates, compressed
replies) and tinyproxy as the forward proxy.  Both servers are Debian's own
programs, run as processes of the test run with their configuration, logs
and files in a temporary folder; their logs tell the tests which requests
reached them.

    autoridad   session fixture: the CA (``ca``: its certificate file,
                ``carpeta_hash``: a folder made by ``openssl rehash`` for
                SSL_CERT_DIR) and the server certificates
    nginx       session fixture (Nginx): ``puertos`` (role -> port),
                ``url(rol, host)``, ``peticiones()``
    tinyproxy   session fixture (Tinyproxy): ``url``, ``peticiones(puerto)``
    entorno     function fixture: every proxy and CA variable of the
                environment removed (upper and lower case); ``pon(**vars)``
    nombres_invalidos  session fixture: None, or why names under .invalid
                cannot be used (the system resolver answers them, or slowly)

Each server's ``peticiones()`` returns the requests it logged since the last
call.  Both logs are written by the servers themselves, so before reading
them a marker request is sent to each (directly to nginx, and through
tinyproxy): a server handles its requests in order, so once the marker is in
its log, every earlier request is too.

The module runs on CPython 3 (tests/python) and on the host's CPython 2.7
(tests/py27) alike.
"""
import contextlib
import errno
import gzip
import io
import itertools
import json
import os
import grp
import pwd
import shutil
import socket
import subprocess
import tempfile
import time
import zlib

import pytest

# What CPython 2.7 lacks, or names otherwise.
monotonic = getattr(time, "monotonic", time.time)
ERRORES_SO = (OSError, IOError, socket.error)

NGINX = "/usr/sbin/nginx"
TINYPROXY = "/usr/bin/tinyproxy"
OPENSSL = "openssl"

ESPERA_ARRANQUE = 20.0   # seconds a server may take to accept connections
MARCA = "/__marca__/"    # request target prefix of the marker requests

# Fixed answers of the web server: request target -> body (JSON or "True"),
# the same on every HTTP and HTTPS port, for GET and POST alike.  Any other
# target gets 404 with a JSON body.
RUTA_VERSION = "/controlUsoComplemento/comprobarVersion/Quirova/2.0"
URL_DESCARGA = "http://descargas.example/Quirova-2.1.exe"
RESPUESTAS = {
    RUTA_VERSION: json.dumps({"esVersionActual": False, "urlVersionActual": URL_DESCARGA}),
    "/esLaVersionActual/acme/1.0": "True",
    "/versionBD/acme/2024.1": "True",
    "/acme/materiales": json.dumps([{"pk": 1, "fields": {"nombre": u"ladrillo perforado"}},
                                    {"pk": 2, "fields": {"nombre": u"hormigón armado"}}],
                                   ensure_ascii=False),
    "/datos": json.dumps({"elementos": [1, 2, 3], "catalogo": u"año 2024"}, ensure_ascii=False),
    "/o/token/": json.dumps({"access_token": "tk-nginx-123", "token_type": "Bearer",
                             "expires_in": 36000}),
    "/o/introspect/": json.dumps({"active": True, "username": "ana", "scope": "read write"}),
    "/profile": json.dumps({"username": "ana", "email": "ana@example.org"}),
    "/gestion/": json.dumps({"gestion": "recibido"}),
    "/gestion/creacionActuacionCaeDesdeVok/": json.dumps({"actuacion": 7}),
}
NO_ENCONTRADO = json.dumps({"detail": "Not found"})

# nginx ports by role.  "http_otro" answers as "http" (a second port for
# no_proxy entries with a port); "gzip" compresses whatever the client
# accepts; "siempre_gzip" / "siempre_deflate" serve precompressed files
# with Content-Encoding gzip / deflate whatever the client asked (GET only).
PUERTOS_HTTP = ("http", "http_otro", "gzip", "siempre_gzip", "siempre_deflate")
PUERTOS_HTTPS = ("https", "caducado", "otro_host")

# Environment variables that choose a proxy or the trusted CAs for urllib,
# requests or libcurl; `entorno` removes them all before each test.
VARIABLES_RED = ("http_proxy", "https_proxy", "all_proxy", "no_proxy", "ftp_proxy",
                 "SSL_CERT_FILE", "SSL_CERT_DIR", "REQUESTS_CA_BUNDLE", "CURL_CA_BUNDLE",
                 "REQUEST_METHOD")


def entorno_programa(**extra):
    """Environment for the server programs and openssl: the test process's,
    without what the sanitizer run preloads into it (they are not the code
    under test)."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")}
    env.update(extra)
    return env


def _subproceso(args, env):
    """Runs a program to its end: (return code, stdout, stderr) as text."""
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    salida, errores = proc.communicate()
    return proc.returncode, salida.decode("utf-8", "replace"), errores.decode("utf-8", "replace")


def _gzip(datos):
    caja = io.BytesIO()
    with gzip.GzipFile(fileobj=caja, mode="wb") as f:
        f.write(datos)
    return caja.getvalue()


def _crea_carpeta(ruta):
    try:
        os.makedirs(ruta)
    except OSError as e:
        if e.errno != errno.EEXIST:
            raise


def puerto_libre():
    """A loopback port nothing listens on now."""
    with contextlib.closing(socket.socket()) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _acepta(puerto):
    try:
        with contextlib.closing(socket.create_connection(("127.0.0.1", puerto), timeout=1)):
            return True
    except ERRORES_SO:
        return False


def _espera_puertos(proceso, puertos, diagnostico):
    """Waits until every port accepts a connection; fails with the server's
    own messages when it exits or does not get there in time."""
    limite = monotonic() + ESPERA_ARRANQUE
    pendientes = list(puertos)
    while pendientes:
        if proceso.poll() is not None:
            pytest.fail("the server exited with status %s at start-up:\n%s"
                        % (proceso.returncode, diagnostico()), pytrace=False)
        if monotonic() > limite:
            proceso.kill()
            proceso.wait()
            pytest.fail("the server did not accept connections on ports %s:\n%s"
                        % (pendientes, diagnostico()), pytrace=False)
        if _acepta(pendientes[0]):
            pendientes.pop(0)
        else:
            time.sleep(0.02)


def _termina(proceso):
    if proceso.poll() is None:
        proceso.terminate()
        limite = monotonic() + 10
        while proceso.poll() is None and monotonic() < limite:
            time.sleep(0.02)
        if proceso.poll() is None:
            proceso.kill()
            proceso.wait()


def _lee(ruta):
    try:
        with open(ruta, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except ERRORES_SO as e:
        return "(%s)" % e


def _pide(puerto, peticion):
    """Sends one raw HTTP/1.0 request to a loopback port and reads the reply
    to its end."""
    with contextlib.closing(socket.create_connection(("127.0.0.1", puerto), timeout=10)) as s:
        s.sendall(peticion.encode("ascii"))
        while s.recv(65536):
            pass


class _Registro(object):
    """New lines of a log file that a server appends to."""

    def __init__(self, ruta):
        self.ruta = ruta
        self.posicion = 0
        self.pendiente = b""  # a line not yet ended
        self.cola = []        # complete lines read but not yet handed out

    def _lee(self):
        try:
            with open(self.ruta, "rb") as f:
                f.seek(self.posicion)
                datos = f.read()
        except ERRORES_SO as e:
            if e.errno == errno.ENOENT:
                return
            raise
        self.posicion += len(datos)
        lineas = (self.pendiente + datos).split(b"\n")
        self.pendiente = lineas.pop()
        self.cola += lineas

    def hasta(self, contiene, que):
        """Lines up to the first one holding `contiene` (bytes), which is
        left out; fails after a few seconds without it."""
        vistas = []
        limite = monotonic() + 10
        while True:
            self._lee()
            while self.cola:
                linea = self.cola.pop(0)
                if contiene in linea:
                    return vistas
                vistas.append(linea)
            if monotonic() > limite:
                pytest.fail("the marker request never reached the %s log (%s)"
                            % (que, self.ruta), pytrace=False)
            time.sleep(0.005)


# --------------------------------------------------------------------------
# Certificates

class Autoridad(object):
    """A private CA and server certificates signed by it, made with the
    openssl command in `carpeta`:

    ``ca``            the CA certificate (PEM), for SSL_CERT_FILE,
                      REQUESTS_CA_BUNDLE, CURL_CA_BUNDLE
    ``carpeta_hash``  a folder holding it under its subject hash
                      (``openssl rehash``), for SSL_CERT_DIR
    ``certificados``  name -> (certificate, key): "valido" for 127.0.0.1 and
                      localhost (subjectAltName IP and DNS), "caducado" (the
                      same names, valid only in January 2020) and
                      "otro_host" (valid now, for otro.quirova.invalid only)
    """

    _CONFIG = """\
[ req ]
distinguished_name = dn
prompt = no
[ dn ]
CN = Quirova tests CA
[ v3_ca ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ ca ]
default_ca = ca_local
[ ca_local ]
database = {d}/index.txt
new_certs_dir = {d}/emitidos
serial = {d}/serial
default_md = sha256
policy = politica
unique_subject = no
copy_extensions = none
[ politica ]
commonName = supplied
[ servidor ]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = $ENV::NOMBRES_SERVIDOR
"""

    def __init__(self, carpeta):
        self.carpeta = carpeta = str(carpeta)
        os.makedirs(os.path.join(carpeta, "emitidos"))
        with open(os.path.join(carpeta, "index.txt"), "w"):
            pass
        with open(os.path.join(carpeta, "serial"), "w") as f:
            f.write("1000\n")
        self.config = os.path.join(carpeta, "ca.cnf")
        with open(self.config, "w") as f:
            f.write(self._CONFIG.format(d=carpeta))
        self.ca = os.path.join(carpeta, "ca.crt")
        self.ca_clave = os.path.join(carpeta, "ca.key")
        self._openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                      "-nodes", "-days", "30", "-extensions", "v3_ca",
                      "-keyout", self.ca_clave, "-out", self.ca)
        self.carpeta_hash = os.path.join(carpeta, "ca-hash")
        os.makedirs(self.carpeta_hash)
        shutil.copy(self.ca, os.path.join(self.carpeta_hash, "quirova-ca.pem"))
        self._openssl("rehash", self.carpeta_hash)
        hoy = time.gmtime()
        desde = time.strftime("%Y%m%d000000Z", time.gmtime(time.time() - 86400))
        hasta = "%04d%02d%02d000000Z" % (hoy.tm_year + 1, hoy.tm_mon, min(hoy.tm_mday, 28))
        self.certificados = {
            "valido": self._servidor("valido", "127.0.0.1", "IP:127.0.0.1,DNS:localhost",
                                     desde, hasta),
            "caducado": self._servidor("caducado", "127.0.0.1", "IP:127.0.0.1,DNS:localhost",
                                       "20200101000000Z", "20200131000000Z"),
            "otro_host": self._servidor("otro_host", "otro.quirova.invalid",
                                        "DNS:otro.quirova.invalid", desde, hasta),
        }

    def _openssl(self, *args, **opciones):
        env = opciones.get("env")
        codigo, salida, errores = _subproceso(
            (OPENSSL,) + args + (() if args[0] == "rehash" else ("-config", self.config)),
            entorno_programa(**dict({"NOMBRES_SERVIDOR": "DNS:localhost"}, **(env or {}))))
        if codigo != 0 or (args[0] == "rehash" and "warning" in errores.lower()):
            pytest.fail("openssl %s failed:\n%s%s" % (" ".join(args), salida, errores),
                        pytrace=False)

    def _servidor(self, nombre, cn, nombres, desde, hasta):
        base = os.path.join(self.carpeta, nombre)
        self._openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                      "-nodes", "-subj", "/CN=" + cn, "-keyout", base + ".key",
                      "-out", base + ".csr")
        self._openssl("ca", "-batch", "-notext", "-extensions", "servidor",
                      "-cert", self.ca, "-keyfile", self.ca_clave,
                      "-startdate", desde, "-enddate", hasta,
                      "-in", base + ".csr", "-out", base + ".crt",
                      env={"NOMBRES_SERVIDOR": nombres})
        return base + ".crt", base + ".key"


# --------------------------------------------------------------------------
# nginx

class Peticion(object):
    """One request in nginx's access log."""

    def __init__(self, campos):
        self.puerto = int(campos["puerto"])
        self.linea = campos["peticion"]            # request line; raw bytes read as latin-1
        partes = self.linea.split(" ")
        self.metodo = partes[0]
        self.destino = partes[1] if len(partes) > 1 else ""
        self.agente = campos["agente"]             # User-Agent, "" when absent
        self.codificacion = campos["codificacion"]  # Accept-Encoding, "" when absent
        self.via = campos["via"]                   # Via, set by the proxy
        self.tipo = campos["tipo"]                 # Content-Type, "" when absent
        self.largo = campos["largo"]               # Content-Length, "" when absent
        self.estado = int(campos["estado"])
        self.comprimido = campos["gzip"] not in ("", "-")  # nginx gzipped the reply

    def __repr__(self):
        return "<%s UA=%r AE=%r via=%r>" % (self.linea, self.agente, self.codificacion, self.via)


class Nginx(object):
    """nginx (master_process off, daemon off) with one server block per role
    in PUERTOS_HTTP and PUERTOS_HTTPS, each on its own loopback port.  The
    access log holds, per request, the port, the request line, User-Agent,
    Accept-Encoding, Via, Content-Type, Content-Length, the status and
    nginx's gzip ratio."""

    def __init__(self, carpeta, autoridad):
        self.carpeta = carpeta = str(carpeta)
        for d in ("tmp", "logs", "gz", "deflate"):
            _crea_carpeta(os.path.join(carpeta, d))
        self.puertos = {nombre: puerto_libre() for nombre in PUERTOS_HTTP + PUERTOS_HTTPS}
        self._nombres = {p: n for n, p in self.puertos.items()}
        self._escribe_ficheros()
        self.config = os.path.join(carpeta, "nginx.conf")
        with open(self.config, "w") as f:
            f.write(self._config(autoridad))
        self.salida = os.path.join(carpeta, "logs", "salida.txt")
        self.error_log = os.path.join(carpeta, "logs", "error.log")
        self.access_log = os.path.join(carpeta, "logs", "access.log")
        # nginx checks its configuration before serving: a bad one is told here.
        codigo, _, errores = _subproceso([NGINX, "-t", "-p", carpeta + "/", "-c", self.config],
                                         entorno_programa())
        if codigo != 0:
            pytest.fail("nginx refused its configuration:\n" + errores, pytrace=False)
        with open(self.salida, "wb") as salida, open(os.devnull, "rb") as nada:
            self.proceso = subprocess.Popen(
                [NGINX, "-p", carpeta + "/", "-c", self.config], env=entorno_programa(),
                stdin=nada, stdout=salida, stderr=subprocess.STDOUT)
        _espera_puertos(self.proceso, list(self.puertos.values()), self._diagnostico)
        self._registro = _Registro(self.access_log)
        self._marcas = itertools.count()
        try:
            self.peticiones()  # nginx itself answers (not a program that took its port)
        except ERRORES_SO + (pytest.fail.Exception,) as e:
            self.para()
            pytest.fail("nginx did not answer a first request (%s):\n%s"
                        % (e, self._diagnostico()), pytrace=False)

    def _diagnostico(self):
        return "nginx output:\n%s\nerror log:\n%s" % (_lee(self.salida), _lee(self.error_log))

    def _escribe_ficheros(self):
        """The precompressed copies of the answers served by "siempre_gzip"
        (name.gz, gzip_static always) and "siempre_deflate" (zlib data under
        the plain name)."""
        for ruta, cuerpo in RESPUESTAS.items():
            if ruta.endswith("/"):
                continue  # a folder, not a file: POST-only targets
            datos = cuerpo if isinstance(cuerpo, bytes) else cuerpo.encode("utf-8")
            for sub, contenido, sufijo in (("gz", _gzip(datos), ".gz"),
                                           ("deflate", zlib.compress(datos), "")):
                destino = os.path.join(self.carpeta, sub, ruta.lstrip("/") + sufijo)
                _crea_carpeta(os.path.dirname(destino))
                with open(destino, "wb") as f:
                    f.write(contenido)

    def _config(self, autoridad):
        p = self.carpeta
        rutas = os.path.join(p, "rutas.conf")
        with io.open(rutas, "w", encoding="utf-8") as f:
            for ruta, cuerpo in RESPUESTAS.items():
                if isinstance(cuerpo, bytes):
                    cuerpo = cuerpo.decode("utf-8")
                assert "'" not in cuerpo and "$" not in cuerpo and "\\" not in cuerpo
                f.write(u"location = %s { return 200 '%s'; }\n" % (ruta, cuerpo))
            f.write(u"location / { return 404 '%s'; }\n" % NO_ENCONTRADO)
        servidores = []
        for nombre in ("http", "http_otro"):
            servidores.append("listen 127.0.0.1:%d; include %s;" % (self.puertos[nombre], rutas))
        servidores.append("listen 127.0.0.1:%d; gzip on; gzip_types *; gzip_min_length 0; "
                          "gzip_proxied any; include %s;" % (self.puertos["gzip"], rutas))
        servidores.append("listen 127.0.0.1:%d; root %s/gz; gzip_static always;"
                          % (self.puertos["siempre_gzip"], p))
        servidores.append("listen 127.0.0.1:%d; root %s/deflate; "
                          "add_header Content-Encoding deflate always;"
                          % (self.puertos["siempre_deflate"], p))
        for nombre, cert in (("https", "valido"), ("caducado", "caducado"),
                             ("otro_host", "otro_host")):
            crt, key = autoridad.certificados[cert]
            servidores.append("listen 127.0.0.1:%d ssl; ssl_certificate %s; "
                              "ssl_certificate_key %s; include %s;"
                              % (self.puertos[nombre], crt, key, rutas))
        formato = ('{"puerto":"$server_port","peticion":"$request","agente":"$http_user_agent",'
                   '"codificacion":"$http_accept_encoding","via":"$http_via",'
                   '"tipo":"$content_type","largo":"$content_length",'
                   '"estado":"$status","gzip":"$gzip_ratio"}')
        return """\
daemon off;
master_process off;
pid {p}/logs/nginx.pid;
error_log {p}/logs/error.log info;
events {{ worker_connections 512; }}
http {{
    client_body_temp_path {p}/tmp/body;
    proxy_temp_path {p}/tmp/proxy;
    fastcgi_temp_path {p}/tmp/fastcgi;
    uwsgi_temp_path {p}/tmp/uwsgi;
    scgi_temp_path {p}/tmp/scgi;
    log_format pares escape=json '{formato}';
    access_log {p}/logs/access.log pares;
    types {{ }}
    default_type application/json;
    charset off;
    server_tokens off;
    keepalive_timeout 5s;
{servidores}
}}
""".format(p=p, formato=formato,
           servidores="\n".join("    server { %s }" % s for s in servidores))

    def url(self, nombre, host="127.0.0.1"):
        """Base URL (scheme, host, port, no final "/") of a role's port."""
        esquema = "https" if nombre in PUERTOS_HTTPS else "http"
        return "%s://%s:%d" % (esquema, host, self.puertos[nombre])

    def nombre_puerto(self, puerto):
        return self._nombres.get(puerto, str(puerto))

    def peticiones(self):
        """The requests logged since the last call (marker requests left out)."""
        marca = "%s%d" % (MARCA, next(self._marcas))
        _pide(self.puertos["http"], "GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n" % marca)
        vistas = []
        for linea in self._registro.hasta(marca.encode("ascii") + b" ", "nginx"):
            campos = json.loads(linea.decode("latin-1"))
            if MARCA not in campos["peticion"]:
                vistas.append(Peticion(campos))
        return vistas

    def para(self):
        _termina(self.proceso)


# --------------------------------------------------------------------------
# tinyproxy

def _procesos_tinyproxy():
    """Before 1.11 (Debian 11's 1.10) tinyproxy serves from a pool of
    processes that its configuration must size; 1.11 has threads and no
    such settings."""
    _, salida, errores = _subproceso([TINYPROXY, "-v"], entorno_programa())
    version = (salida + errores).split()[-1].split(".")
    if tuple(int(n) for n in version[:2] if n.isdigit()) < (1, 11):
        return "StartServers 4\nMinSpareServers 2\nMaxSpareServers 16\n"
    return ""


class Tinyproxy(object):
    """tinyproxy in the foreground with its own configuration, listening on a
    loopback port; every request it takes is logged (request line, CONNECT
    host:port included).  As root it runs as nobody/nogroup, so its folder
    is outside pytest's private one and its log is that user's."""

    def __init__(self):
        self.carpeta = tempfile.mkdtemp(prefix="quirova-tinyproxy-")
        os.chmod(self.carpeta, 0o755)
        self.puerto = puerto_libre()
        self.url = "http://127.0.0.1:%d" % self.puerto
        self.log = os.path.join(self.carpeta, "tinyproxy.log")
        with open(self.log, "w"):
            pass
        usuario = ""
        if os.geteuid() == 0:
            nombre_grupo = "nogroup"
            try:
                grp.getgrnam(nombre_grupo)
            except KeyError:
                nombre_grupo = "nobody"
            os.chown(self.log, pwd.getpwnam("nobody").pw_uid, grp.getgrnam(nombre_grupo).gr_gid)
            usuario = "User nobody\nGroup %s\n" % nombre_grupo
        self.config = os.path.join(self.carpeta, "tinyproxy.conf")
        with open(self.config, "w") as f:
            f.write(usuario + _procesos_tinyproxy() +
                    "Port %d\nListen 127.0.0.1\nTimeout 120\nMaxClients 64\n"
                    "LogFile \"%s\"\nLogLevel Info\nPidFile \"%s/tinyproxy.pid\"\n"
                    "Allow 127.0.0.1\n" % (self.puerto, self.log, self.carpeta))
        self.salida = os.path.join(self.carpeta, "salida.txt")
        with open(self.salida, "wb") as salida, open(os.devnull, "rb") as nada:
            self.proceso = subprocess.Popen([TINYPROXY, "-d", "-c", self.config],
                                            env=entorno_programa(), stdin=nada,
                                            stdout=salida, stderr=subprocess.STDOUT)
        _espera_puertos(self.proceso, [self.puerto], self._diagnostico)
        self._registro = _Registro(self.log)
        self._marcas = itertools.count()

    def _diagnostico(self):
        return "tinyproxy output:\n%s\nlog:\n%s" % (_lee(self.salida), _lee(self.log))

    def peticiones(self, puerto_marca):
        """Request lines (method, target) the proxy took since the last call,
        marker requests left out.  The marker goes through the proxy to the
        loopback port `puerto_marca` (an nginx port)."""
        marca = "%sproxy-%d" % (MARCA, next(self._marcas))
        _pide(self.puerto, "GET http://127.0.0.1:%d%s HTTP/1.0\r\n\r\n" % (puerto_marca, marca))
        vistas = []
        for linea in self._registro.hasta(marca.encode("ascii") + b" ", "tinyproxy"):
            texto = linea.decode("latin-1")
            _, encontrado, peticion = texto.partition("]: Request (file descriptor ")
            if encontrado:
                partes = peticion.split(": ", 1)[1].split(" ")
                if MARCA not in partes[1]:
                    vistas.append((partes[0], partes[1]))
        return vistas

    def para(self):
        _termina(self.proceso)
        shutil.rmtree(self.carpeta, ignore_errors=True)


# --------------------------------------------------------------------------
# Fixtures (import them into the test module)

@pytest.fixture(scope="session")
def autoridad(tmp_path_factory):
    return Autoridad(tmp_path_factory.mktemp("autoridad"))


@pytest.fixture(scope="session")
def nginx(tmp_path_factory, autoridad):
    servidor = Nginx(tmp_path_factory.mktemp("nginx"), autoridad)
    yield servidor
    servidor.para()


@pytest.fixture(scope="session")
def tinyproxy():
    proxy = Tinyproxy()
    yield proxy
    proxy.para()


@pytest.fixture(scope="session")
def nombres_invalidos():
    """Names under .invalid (RFC 6761) that the system resolver must refuse:
    the cases that send a request to one ask the resolver.  When it
    resolves such a name, or takes seconds to refuse it (no reachable name
    server), those cases are skipped with the reason."""
    inicio = monotonic()
    try:
        socket.getaddrinfo("sonda.quirova.invalid", 80, 0, socket.SOCK_STREAM)
    except socket.gaierror:
        tarda = monotonic() - inicio
        if tarda > 2.0:
            return "the system resolver took %.1f s to refuse a .invalid name" % tarda
        return None
    return "the system resolver resolves names under .invalid"


class Entorno(object):
    def __init__(self, monkeypatch):
        self._mp = monkeypatch

    def pon(self, **variables):
        for nombre, valor in variables.items():
            self._mp.setenv(nombre, valor)


@pytest.fixture
def entorno(monkeypatch):
    """The process environment without any proxy or CA variable (every
    *_proxy name in any case, SSL_CERT_FILE/DIR, REQUESTS_CA_BUNDLE,
    CURL_CA_BUNDLE, REQUEST_METHOD); restored after the test."""
    for nombre in list(os.environ):
        if nombre.lower().endswith("_proxy") or nombre.upper() in (
                v.upper() for v in VARIABLES_RED):
            monkeypatch.delenv(nombre)
    return Entorno(monkeypatch)
