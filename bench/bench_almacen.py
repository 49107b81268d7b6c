"""Element data files and downloads, time per call against the plain-Python
way of doing the same work: pickle.dump/pickle.load on an open file, and
urllib.request.urlopen + json.loads against a loopback server."""
import http.server
import json
import os
import pickle
import tempfile
import threading
import urllib.request

import benchlib  # noqa: E402  (puts the stage and the host on the path)
from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as almacen  # noqa: E402

REGISTROS = [{"pk": i, "fields": {"nombre": "Material %d" % i, "conductividad": 0.5 + i * 1e-4,
                                  "imagen": "C:\\img\\m%d.png" % i, "grupo": i % 20}}
             for i in range(5000)]
CUERPO = json.dumps(REGISTROS).encode()


class Servicio(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", str(len(CUERPO)))
        self.end_headers()
        self.wfile.write(CUERPO)

    def log_message(self, *a):
        pass


def rows():
    for v in ("http_proxy", "all_proxy"):
        os.environ.pop(v, None)
    with tempfile.TemporaryDirectory() as d:
        ruta = os.path.join(d, "bd", "x.dat")
        almacen.guardaInformacionJsonDB(d, "x.dat", REGISTROS)

        def py_guarda():
            with open(ruta, "wb") as f:
                pickle.dump(REGISTROS, f, 0)

        def py_lee():
            with open(ruta, "rb") as f:
                return pickle.load(f)

        t, b = benchlib.compare(lambda: almacen.guardaInformacionJsonDB(d, "x.dat", REGISTROS),
                                py_guarda, repeat=3)
        benchlib.row("almacenElementos.guardaInformacionJsonDB", "5000 element records", t, b, 1,
                     "the module also flushes to disk")
        t, b = benchlib.compare(lambda: almacen.extraeInformacionJsonDB(d, "x.dat"), py_lee,
                                repeat=3)
        benchlib.row("almacenElementos.extraeInformacionJsonDB", "5000 element records", t, b, 1,
                     "the module checks every class named")

    srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Servicio)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % srv.server_address[1]
    try:
        t, b = benchlib.compare(
            lambda: almacen.descargaDatosDelServidor(base, "acme", "materiales"),
            lambda: json.loads(urllib.request.urlopen(base + "/acme/materiales").read()),
            repeat=3)
        benchlib.row("almacenElementos.descargaDatosDelServidor",
                     "%d kB JSON, loopback server" % (len(CUERPO) // 1024), t, b, 1,
                     "processor time of the whole process, server thread included")
    finally:
        srv.shutdown()
        srv.server_close()


if __name__ == "__main__":
    benchlib.run(rows)
