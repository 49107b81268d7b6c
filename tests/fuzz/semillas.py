"""Writes the seed corpora of the fuzz targets: semillas.py <out> [<shared>]

<out>/<target>/ gets a few small inputs of each target's format, made
here; with <shared> (the reference data folder) the climate target also
gets a real climate file and shortened copies of it, read from there at
run time (they stay in the build folder, never in the repository).
"""
import os
import pickle
import sys


def met_sintetico(crlf=True):
    """A whole year in the climate-file layout, with made-up values."""
    dias = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
    fin = "\r\n" if crlf else "\n"
    lineas = ["zonaX9.met", "40.683331 -4.133333 667.000000 15.000000"]
    for mes, n in enumerate(dias, 1):
        for dia in range(1, n + 1):
            for hora in range(1, 25):
                sol = max(0, 12 - abs(hora - 12.5)) * 40
                lineas.append("\t".join([
                    "%3d" % mes, "%3d" % dia, "%3d" % hora, "%6.1f" % (10 + hora / 3.0),
                    "%6.1f" % -2.5, "%6d" % sol, "%6d" % (sol // 3), "0.00889", "%6d" % 73,
                    "%6.1f" % 0.8, "%6d" % 218, "%6.1f" % (hora * 7.5 - 90), "%6.1f" % 90.0]))
    return (fin.join(lineas) + fin).encode("ascii")


def semillas(shared):
    met = met_sintetico()
    cabeza = met[:met.index(b"\n", met.index(b"\n", met.index(b"\n") + 1) + 1) + 1]
    yield "fuzz_archivo_met", "sintetico.met", met
    yield "fuzz_archivo_met", "sintetico_lf.met", met_sintetico(crlf=False)
    yield "fuzz_archivo_met", "cabeza.met", cabeza
    yield "fuzz_archivo_met", "corto.met", met[:4000]
    if shared:
        carpeta = os.path.join(shared, "climate", "cte2019")
        nombres = sorted(n for n in os.listdir(carpeta) if n.endswith(".met")) \
            if os.path.isdir(carpeta) else []
        if nombres:
            with open(os.path.join(carpeta, nombres[0]), "rb") as f:
                real = f.read()
            yield "fuzz_archivo_met", "real_" + nombres[0], real
            yield "fuzz_archivo_met", "real_corto.met", real[:3000]

    for nombre, cabeza in (
            ("ok", b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4\r\n\r\n"),
            ("redireccion", b"HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\nHTTP/1.1 404 Not Found\r\n"
                            b"X-Uno:  a b \r\n\r\n"),
            ("plegada", b"HTTP/1.0 500 Internal Server Error\r\nX-L: a\r\n\t b\r\n \r\n\r\n"),
            ("rara", b"HTTP/ \n:\nsin dos puntos\r\nHTTP/1.1  \xff\xfe\x00 \r\n")):
        yield "fuzz_reply_head", nombre, cabeza

    for nombre, texto in (
            ("simple", "localhost,.example.org\nexample.org\nhttp://h/a b"),
            ("cidr", "127.0.0.0/8, 10.0.0.1:8080\n127.0.0.1\nhttps://h:8443/ca\u00f1a?x=%41%zz#f r"),
            ("idn", "*\nespa\u00f1a.example\nhttps://u:p%40@espa\u00f1a.example/%%41"),
            ("sin_host", "\n\nhttp:///o/token/"),
            ("puerto_no_numerico", "\nh\nhttp://h:8o/x"),
            ("ipv6_zona", "\n\nhttp://[fe80::1%25eth0]:065535/"),
            ("ipv6_sin_cerrar", "\n\nhttp://u@[::1:80/x")):
        yield "fuzz_url_http", nombre, texto.encode("utf-8")

    valor = [{"pk": 1, "fields": {"nombre": "Ladrillo \xf1", "imagen": "C:\\img\\a.png"}},
             (1.5, None, True, 2 ** 70), {"a": b"\x00\r\n", "b": bytearray(b"xy"), "c": {1, 2}}]
    p0 = pickle.dumps(valor, protocol=0)
    yield "fuzz_pickle_reader", "protocolo0", p0
    yield "fuzz_pickle_reader", "protocolo0_crlf", p0.replace(b"\n", b"\r\n")
    yield "fuzz_pickle_reader", "dos_protocolo0", p0 + pickle.dumps("otro", protocol=0)
    for protocolo in (1, 2, 4, 5):
        yield "fuzz_pickle_reader", "protocolo%d" % protocolo, pickle.dumps(valor, protocol=protocolo)
    yield "fuzz_pickle_reader", "protocolo2_crlf", pickle.dumps(valor, protocol=2).replace(b"\n", b"\r\n")
    yield "fuzz_pickle_reader", "mezcla", b"\r\r\n\n\r"


def main(argv):
    out = argv[1]
    shared = argv[2] if len(argv) > 2 else None
    for target, nombre, datos in semillas(shared):
        carpeta = os.path.join(out, target)
        os.makedirs(carpeta, exist_ok=True)
        with open(os.path.join(carpeta, nombre), "wb") as f:
            f.write(datos)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
