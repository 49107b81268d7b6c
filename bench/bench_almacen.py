"""Element data files and downloads, time per call against the plain-Python
way of doing the same work: pickle.dump/pickle.load on an open file, and
urllib.request.urlopen + json.loads against a loopback server."""
import http.server
import json
import os
import pickle
import sys
import tempfile
import threading
import timeit
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage")),
                os.path.join(ROOT, "host")]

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


def per_call(f):
    t = timeit.Timer(f)
    n, _ = t.autorange()
    return min(t.repeat(repeat=3, number=n)) / n


def main():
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

        print("5000 element records, time per call (module / plain Python)")
        print("  save      %8.2f ms / %8.2f ms (the module also flushes to disk)" % (
            1e3 * per_call(lambda: almacen.guardaInformacionJsonDB(d, "x.dat", REGISTROS)),
            1e3 * per_call(py_guarda)))
        print("  read      %8.2f ms / %8.2f ms (the module checks every class named)" % (
            1e3 * per_call(lambda: almacen.extraeInformacionJsonDB(d, "x.dat")), 1e3 * per_call(py_lee)))

    srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Servicio)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % srv.server_address[1]
    try:
        print("  download  %8.2f ms / %8.2f ms (%d kB JSON)" % (
            1e3 * per_call(lambda: almacen.descargaDatosDelServidor(base, "acme", "materiales")),
            1e3 * per_call(lambda: json.loads(urllib.request.urlopen(base + "/acme/materiales").read())),
            len(CUERPO) // 1024))
    finally:
        srv.shutdown()
        srv.server_close()


if __name__ == "__main__":
    main()
