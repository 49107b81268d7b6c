"""Time per request of the CAE client as the host sees it, against a
loopback server: a form POST and a POST with a 1 MB file (conexion), next to
the same requests made with the interpreter's own urllib, for scale."""
import json
import os
import sys
import tempfile
import timeit
import urllib.parse
import urllib.request
import uuid

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage")))
sys.path.insert(0, os.path.join(ROOT, "servicios"))

from cae_servidor.gestion import ServidorGestion  # noqa: E402

from Quirova.librerias.interfazVok_v23447.caes import enlaceRemoto  # noqa: E402

DICC = {"referenciaCatastral": "9872023VH5797S0001WX", "ahorro": "12345.67",
        "descripcion": "Sustitución de caldera & aislamiento"}


def py_formulario(url):
    cuerpo = urllib.parse.urlencode(DICC).encode()
    with urllib.request.urlopen(urllib.request.Request(url, cuerpo)) as r:
        return json.loads(r.read())


def py_fichero(url, ruta):
    limite = uuid.uuid4().hex
    partes = []
    for k, v in DICC.items():
        partes.append(('--%s\r\nContent-Disposition: form-data; name="%s"\r\n\r\n%s\r\n'
                       % (limite, k, v)).encode())
    with open(ruta, "rb") as f:
        datos = f.read()
    partes.append(('--%s\r\nContent-Disposition: form-data; name="upload_file"; '
                   'filename="%s"\r\n\r\n' % (limite, os.path.basename(ruta))).encode()
                  + datos + b"\r\n")
    partes.append(("--%s--\r\n" % limite).encode())
    req = urllib.request.Request(url, b"".join(partes), {
        "Content-Type": "multipart/form-data; boundary=" + limite})
    with urllib.request.urlopen(req) as r:
        return json.loads(r.read())


def per_call(f):
    timer = timeit.Timer(f)
    number, _ = timer.autorange()
    return min(timer.repeat(repeat=3, number=number)) / number


def main():
    with ServidorGestion() as servidor, tempfile.TemporaryDirectory() as carpeta:
        url = servidor.url + "/gestion/"
        ruta = os.path.join(carpeta, "certificado.xml")
        with open(ruta, "wb") as f:
            f.write(os.urandom(1 << 20))
        casos = [
            ("form POST", lambda: enlaceRemoto.conexion(DICC, url, {}),
             lambda: py_formulario(url)),
            ("POST with a 1 MB file", lambda: enlaceRemoto.conexion(DICC, url, {}, ruta),
             lambda: py_fichero(url, ruta)),
        ]
        protocolo = bool(os.environ.get("QUIROVA_BENCH_PROTOCOL"))  # make bench (bench/README.md)
        if not protocolo:
            print("%-24s %14s %14s" % ("request", "module (ms)", "urllib (ms)"))
        for nombre, modulo, python in casos:
            assert modulo() == python() == {"ok": True}
            del servidor.recibidas[:]
            t_mod, t_py = per_call(modulo), per_call(python)
            if protocolo:
                import benchlib
                benchlib.row("caes.enlaceRemoto.conexion", nombre + ", loopback server", t_mod,
                             t_py, 1, "wall time; plain Python is urllib")
            else:
                print("%-24s %14.3f %14.3f" % (nombre, 1e3 * t_mod, 1e3 * t_py))
            del servidor.recibidas[:]


if __name__ == "__main__":
    main()
