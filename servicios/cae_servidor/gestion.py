"""The management service of the CAE platform for the tests and the demo: a
loopback HTTP (or HTTPS) server that records every request it receives and
answers as it is told."""
import json
import os
import socket
import ssl
import struct
import subprocess
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl


class Peticion:
    """One request as received: ``metodo``, ``ruta``, ``cabeceras`` (names in
    lower case), ``cuerpo`` (bytes), ``campos`` (list of (name, value) of a
    form-encoded or multipart body, in order) and ``ficheros`` (list of
    (field name, file name, bytes) of the multipart file parts)."""

    def __init__(self, metodo, ruta, cabeceras, cuerpo):
        self.metodo = metodo
        self.ruta = ruta
        self.cabeceras = cabeceras
        self.cuerpo = cuerpo
        self.campos = []
        self.ficheros = []
        tipo = cabeceras.get("content-type", "")
        if tipo.startswith("application/x-www-form-urlencoded"):
            self.campos = parse_qsl(cuerpo.decode("ascii"), keep_blank_values=True,
                                    strict_parsing=bool(cuerpo))
        elif tipo.startswith("multipart/form-data"):
            self._lee_multipart(tipo)

    @property
    def tipo(self):
        return self.cabeceras.get("content-type", "").split(";")[0]

    def _lee_multipart(self, tipo):
        limite = None
        for p in tipo.split(";")[1:]:
            k, _, v = p.strip().partition("=")
            if k.lower() == "boundary":
                limite = v.strip('"').encode("ascii")
        trozos = self.cuerpo.split(b"--" + limite)
        assert trozos[0] == b"" and trozos[-1] in (b"--\r\n", b"--"), "malformed multipart"
        for trozo in trozos[1:-1]:
            assert trozo.startswith(b"\r\n") and trozo.endswith(b"\r\n")
            cabeza, _, contenido = trozo[2:-2].partition(b"\r\n\r\n")
            disp = {}
            for linea in cabeza.decode("utf-8").split("\r\n"):
                nombre, _, valor = linea.partition(":")
                if nombre.lower() == "content-disposition":
                    for p in valor.split(";")[1:]:
                        k, _, v = p.strip().partition("=")
                        disp[k] = v.strip('"')
            if "filename" in disp:
                self.ficheros.append((disp["name"], disp["filename"], contenido))
            else:
                self.campos.append((disp["name"], contenido.decode("utf-8")))


class _Manejador(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):  # no request log on stderr
        pass

    def _atiende(self):
        largo = int(self.headers.get("Content-Length") or 0)
        cuerpo = self.rfile.read(largo) if largo else b""
        cabeceras = {k.lower(): v for k, v in self.headers.items()}
        srv = self.server.dueno
        with srv._cerrojo:
            srv.recibidas.append(Peticion(self.command, self.path, cabeceras, cuerpo))
            estado, tipo, datos = srv._respuesta
        if tipo is None:  # reset the connection without an answer
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
            self.close_connection = True
            self.connection.close()
            return
        self.send_response(estado)
        self.send_header("Content-Type", tipo)
        self.send_header("Content-Length", str(len(datos)))
        self.end_headers()
        self.wfile.write(datos)

    do_GET = do_POST = _atiende


class _Servidor(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, dueno, contexto):
        self.dueno = dueno
        self._contexto = contexto
        super().__init__(("127.0.0.1", 0), _Manejador)

    def get_request(self):
        sock, addr = super().get_request()
        if self._contexto is not None:
            sock = self._contexto.wrap_socket(sock, server_side=True,
                                              do_handshake_on_connect=False)
        return sock, addr

    def handle_error(self, request, client_address):
        pass  # a refused TLS handshake is what some tests want


class ServidorGestion:
    """Records requests in ``recibidas`` (a list of Peticion) and answers
    with what the last ``responde_*`` call set (JSON {"ok": true} with 200
    at first).  With ``certificado`` (a (cert file, key file) pair) it
    speaks HTTPS.  ``url`` has no trailing slash."""

    def __init__(self, certificado=None):
        contexto = None
        if certificado:
            contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            contexto.load_cert_chain(*certificado)
        self.recibidas = []
        self._cerrojo = threading.Lock()
        self.responde_json({"ok": True})
        self._servidor = _Servidor(self, contexto)
        self.url = "%s://127.0.0.1:%d" % ("https" if certificado else "http",
                                          self._servidor.server_address[1])
        self._hilo = threading.Thread(target=self._servidor.serve_forever,
                                      name="gestion", daemon=True)
        self._hilo.start()

    def responde(self, estado, tipo, datos):
        """Answers `datos` (bytes) with status `estado` and Content-Type `tipo`."""
        self._respuesta = (estado, tipo, datos)

    def responde_json(self, objeto, estado=200):
        self.responde(estado, "application/json",
                      json.dumps(objeto, ensure_ascii=False).encode("utf-8"))

    def responde_html(self, html, estado=500):
        self.responde(estado, "text/html; charset=utf-8", html.encode("utf-8"))

    def responde_reset(self):
        """Resets the connection once the request is read, with no answer."""
        self._respuesta = (0, None, b"")

    @property
    def ultima(self):
        return self.recibidas[-1]

    def para(self):
        self._servidor.shutdown()
        self._servidor.server_close()
        self._hilo.join()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.para()


def puerto_cerrado():
    """A loopback URL on which nothing listens (a port just freed)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return "http://127.0.0.1:%d" % s.getsockname()[1]


def certificado_propio(carpeta):
    """A self-signed certificate for 127.0.0.1 and localhost made with the
    openssl command in `carpeta`: returns (certificate file, key file); the
    certificate file is also the CA bundle that trusts it."""
    cert = os.path.join(carpeta, "servidor.crt")
    clave = os.path.join(carpeta, "servidor.key")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-keyout", clave, "-out", cert,
         "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
        check=True, capture_output=True)
    return cert, clave
