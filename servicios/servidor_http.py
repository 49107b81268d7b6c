"""A real loopback HTTP(S) server for the network modules' tests.

It answers each request target (exactly as sent, e.g. "/a/b?c") from a
table, records every request it receives, and injects the faults a real
network shows: error statuses, bodies that are not JSON, a reset connection.
A target not in the table gets 404 with a JSON body.

    srv = ServidorHttp()
    srv.responde("/esLaVersionActual/acme/1.0", "True")
    srv.corta("/reset")                   # connection reset by peer
    ... srv.url, srv.hostport, srv.recibidas ...
    srv.cierra()
"""
import http.server
import socket
import ssl
import struct
import threading

CORTE = object()


class _Servidor(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # resets and refused handshakes are part of the tests


class ServidorHttp(object):
    def __init__(self, contexto_tls=None):
        self.respuestas = {}
        self.recibidas = []
        servidor = self

        class Manejador(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _responde(self):
                servidor.recibidas.append((self.command, self.path, dict(self.headers.items())))
                r = servidor.respuestas.get(self.path)
                if r is None:
                    r = (404, b'{"detail": "Not found"}', {"Content-Type": "application/json"})
                if r is CORTE:
                    self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                               struct.pack("ii", 1, 0))
                    self.connection.close()
                    self.close_connection = True
                    return
                estado, cuerpo, cabeceras = r
                self.send_response(estado)
                for k, v in cabeceras.items():
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(cuerpo)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(cuerpo)

            do_GET = do_POST = _responde

        self._httpd = _Servidor(("127.0.0.1", 0), Manejador)
        if contexto_tls is not None:
            self._httpd.socket = contexto_tls.wrap_socket(self._httpd.socket, server_side=True)
        self.port = self._httpd.server_address[1]
        self.hostport = "127.0.0.1:%d" % self.port
        self.url = "%s://%s" % ("https" if contexto_tls else "http", self.hostport)
        self._hilo = threading.Thread(target=self._httpd.serve_forever, args=(0.02,), daemon=True)
        self._hilo.start()

    def responde(self, ruta, cuerpo=b"", estado=200, cabeceras=None):
        if isinstance(cuerpo, str):
            cuerpo = cuerpo.encode("utf-8")
        self.respuestas[ruta] = (estado, cuerpo, dict(cabeceras or {}))

    def corta(self, ruta):
        self.respuestas[ruta] = CORTE

    def rutas(self):
        return [r[1] for r in self.recibidas]

    def cierra(self):
        self._httpd.shutdown()
        self._httpd.server_close()


def puerto_cerrado():
    """A loopback port on which nothing listens."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def contexto_tls(certificado, clave):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(certificado, clave)
    return ctx
