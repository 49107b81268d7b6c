"""Element database and version service against a loopback server

The demo starts a small HTTP server on a loopback port standing in for the
version and element services, asks it whether the add-on and the element
database are current, downloads element records, loads them into the host's
model classes on a real SQLite file, keeps them in a data file, deletes a
group, and stops the server."""
import http.server
import json
import logging
import os
import sqlite3
import threading

from Quirova import enlaceRemoto as raiz
from Quirova.librerias.interfazVok_v23447.libreriaVOKA import almacenElementos as almacen
from Quirova.librerias.miDjangoModel_v122 import enlaceRemoto, models

RESPUESTAS = {
    "/controlUsoComplemento/comprobarVersion/Quirova/2.0":
        {"esVersionActual": False, "urlVersionActual": "http://descargas.example/Quirova-2.1.exe"},
    "/elementos/versionBD/acme/2024.1": "True",
    "/elementos/acme/grupos": [{"pk": 1, "fields": {"nombre": "Muros"}},
                               {"pk": 2, "fields": {"nombre": "Cubiertas"}}],
    "/elementos/acme/materiales": [
        {"pk": 10, "fields": {"nombre": "Ladrillo perforado", "grupo": 1,
                              "imagen": "C:\\VOK\\imagenes\\ladrillo.png"}},
        {"pk": 11, "fields": {"nombre": "Bloque de hormigón", "grupo": 1, "imagen": ""}},
        {"pk": 12, "fields": {"nombre": "Teja cerámica", "grupo": 2, "imagen": "img/teja.png"}}],
}


class Servicio(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        valor = RESPUESTAS.get(self.path)
        cuerpo = (valor if isinstance(valor, str) else json.dumps(valor)).encode()
        self.send_response(200 if valor is not None else 404)
        self.send_header("Content-Length", str(len(cuerpo)))
        self.end_headers()
        self.wfile.write(cuerpo)

    def log_message(self, *args):
        pass


class GrupoMaterial(models.Model):
    nombre = models.CharField(verbose_name="Nombre")


class Material(models.Model):
    nombre = models.CharField(verbose_name="Nombre")
    grupo = models.ForeignKey(GrupoMaterial)
    imagen = models.CharField(verbose_name="Imagen")


def run(workdir):
    for v in ("http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"):
        os.environ.pop(v, None)
    raiz_log = logging.getLogger()
    nivel = raiz_log.level
    raiz_log.setLevel(logging.CRITICAL)  # the failed check below logs a warning with its traceback
    servidor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Servicio)
    hilo = threading.Thread(target=servidor.serve_forever, args=(0.05,), daemon=True)
    hilo.start()
    host = "127.0.0.1:%d" % servidor.server_address[1]
    base = "http://" + host + "/elementos"
    try:
        print("Add-on 2.0 current?     ", raiz.comprobarVersionActualComplemento("2.0", "Quirova", host))
        print("Unknown add-on (404):   ", raiz.comprobarVersionActualComplemento("9", "Otro", host),
              "(a failure counts as current)")
        print("Element database current?", almacen.OnComprobarVersionBDActual(base, "versionBD", "acme",
                                                                              "2024.1"))
        grupos = almacen.descargaDatosDelServidor(base, "acme", "grupos")
        materiales = enlaceRemoto.descargaDatosEnJSONDelServidor(base + "/acme", "materiales")
        print("Downloaded: %d groups, %d materials" % (len(grupos), len(materiales)))
    finally:
        servidor.shutdown()
        servidor.server_close()
        raiz_log.setLevel(nivel)
    print("Server stopped; a check now counts as current:",
          almacen.OnComprobarVersionBDActual(base, "versionBD", "acme", "2024.1"))

    print("Database file:", almacen.ruta)
    almacen.cargarElementosBD(GrupoMaterial, grupos)
    for m in materiales:  # the server sends the group's key
        m["fields"]["grupo"] = GrupoMaterial.objects.get(nombre="Muros" if m["fields"]["grupo"] == 1
                                                         else "Cubiertas")
    almacen.cargarElementosBD(Material, materiales)
    print("Images reduced to file names:", [m["fields"]["imagen"] for m in materiales])

    carpeta = os.path.join(workdir, "complemento")
    almacen.guardaInformacionJsonDB(carpeta, "materiales.dat",
                                    [{"pk": m["pk"], "nombre": m["fields"]["nombre"]} for m in materiales])
    print("Data file:", os.path.join(carpeta, "bd", "materiales.dat"), "->",
          almacen.extraeInformacionJsonDB(carpeta, "materiales.dat"))

    del Material._tabla[:]  # as a fresh host session: loaded again from the file
    almacen.eliminarTodosElementosDeGrupo("Muros", GrupoMaterial, Material)
    con = sqlite3.connect(almacen.ruta)
    print("Materials left after deleting the group 'Muros':",
          con.execute('SELECT id, nombre FROM "Material" ORDER BY id').fetchall())
    con.close()
    try:
        almacen.eliminarTodosElementosConPalabra("", Material, "nombre")
    except ValueError as exc:
        print("An empty word is refused:", exc)
