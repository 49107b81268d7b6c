# -*- coding: utf-8 -*-
"""A loopback peer answering badly: garbage, resets, trickles, huge bodies
and error statuses, chosen by the last component of the request's path."""
from __future__ import absolute_import, division, print_function

import json
import socket
import threading
import time

from .comun import BaseHTTPServer, socketserver

# Reply bodies by the last path component of the request.
_BODIES = {
    "json": json.dumps({"access_token": "t", "token_type": "Bearer", "active": True,
                        "esVersionActual": "True", "version": "1", "error": "e",
                        "listado": [], "resultado": "ok"}).encode(),
    "list": b"[1, 2, 3]",
    "html": b"<html><body>no</body></html>",
    "true": b"True\n",
    "huge": b"[" + b"0," * (3 << 20) + b"0]",
    "trickle": b'{"a": 1}',
    "bad": b"\xff\xfe{",
}


class _Malo(BaseHTTPServer.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def _answer(self):
        n = int(self.headers.get("Content-Length") or 0)
        if n:
            self.rfile.read(n)
        kind = self.path.rsplit("/", 1)[-1] or "json"
        if kind.startswith("reset"):
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       b"\x01\x00\x00\x00\x00\x00\x00\x00")
            self.connection.close()
            self.close_connection = True
            return
        if kind.startswith("garbage"):
            self.wfile.write(b"\x00\xffHTTP/9 nonsense\r\n\r\n\xfe")
            self.close_connection = True
            return
        body = _BODIES.get(kind.split("?")[0], _BODIES["json"])
        status = 500 if kind.startswith("err") else 200
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if kind.startswith("trickle"):
            for i in range(0, len(body), 2):
                self.wfile.write(body[i:i + 2])
                self.wfile.flush()
                time.sleep(0.01)
        else:
            self.wfile.write(body)

    do_GET = do_POST = do_PUT = _answer


class _Servidor(socketserver.ThreadingMixIn, BaseHTTPServer.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def start_peer():
    """The running server and the addresses of its replies (the last one its
    bare base)."""
    srv = _Servidor(("127.0.0.1", 0), _Malo)
    hilo = threading.Thread(target=srv.serve_forever)
    hilo.daemon = True
    hilo.start()
    base = "http://127.0.0.1:%d/" % srv.server_address[1]
    kinds = ["json", "list", "html", "true", "huge", "trickle", "bad", "reset", "garbage",
             "err500"]
    return srv, [base + k for k in kinds] + [base]

