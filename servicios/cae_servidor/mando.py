"""The CAE platform's peers for a test run of another interpreter (the host's
CPython 2.7, tests/py27): ``python3 -m cae_servidor.mando CARPETA`` starts the
account service (cuentas) with its database in CARPETA and then takes one
order a line on standard input, a JSON object, and answers each with one
JSON line on standard output:

    {"orden": "cuentas"}         -> the service's url, server and credentials
    {"orden": "token_de", "usuario": u, "password": p} -> {"token": ...}
    {"orden": "tokens"}          -> {"tokens": [every access and refresh token]}
    {"orden": "usuario_de", "token": t} -> {"usuario": name or null}
    {"orden": "gestion", "tls": bool} -> {"id": n, "url": ..., "ca": file or null}
    {"orden": "responde", "id": n, "estado": s, "tipo": t, "datos": base64}
    {"orden": "reset", "id": n}  -> the next requests get a reset connection
    {"orden": "recibidas", "id": n} -> {"recibidas": [request, ...]}, each
        with metodo, ruta, cabeceras, cuerpo (base64), campos, ficheros
        (file contents in base64)
    {"orden": "para"}            -> everything stopped, the process ends

An error answers {"error": text}.  Needs Django and Django OAuth Toolkit."""
import base64
import json
import sys
import tempfile

from cae_servidor import cuentas
from cae_servidor.gestion import ServidorGestion, certificado_propio


def _b64(datos):
    return base64.b64encode(datos).decode("ascii")


def _peticion(p):
    return {"metodo": p.metodo, "ruta": p.ruta, "cabeceras": p.cabeceras,
            "cuerpo": _b64(p.cuerpo), "campos": p.campos,
            "ficheros": [(campo, nombre, _b64(datos)) for campo, nombre, datos in p.ficheros]}


def main(carpeta):
    servicio = cuentas.arranca(carpeta)
    servidores = []
    certificado = None
    salida = sys.stdout
    sys.stdout = sys.stderr  # nothing else may reach the answers' channel
    try:
        for linea in sys.stdin:
            orden = json.loads(linea)
            que = orden["orden"]
            try:
                if que == "para":
                    break
                if que == "cuentas":
                    r = {"url": servicio.url, "server": servicio.server,
                         "usuario": servicio.usuario, "password": servicio.password,
                         "client_id": servicio.client_id,
                         "client_secret": servicio.client_secret,
                         "tokenIntrospeccion": servicio.tokenIntrospeccion,
                         "passwordConsulta": servicio.passwordConsulta}
                elif que == "token_de":
                    r = {"token": servicio.token_de(orden["usuario"], orden["password"])}
                elif que == "tokens":
                    from oauth2_provider.models import AccessToken, RefreshToken
                    r = {"tokens": list(AccessToken.objects.values_list("token", flat=True))
                         + list(RefreshToken.objects.values_list("token", flat=True))}
                elif que == "usuario_de":
                    from oauth2_provider.models import AccessToken
                    t = AccessToken.objects.filter(token=orden["token"]).first()
                    r = {"usuario": t.user.username if t else None,
                         "scope": t.scope if t else None}
                elif que == "gestion":
                    if orden.get("tls") and certificado is None:
                        certificado = certificado_propio(tempfile.mkdtemp(dir=carpeta))
                    s = ServidorGestion(certificado if orden.get("tls") else None)
                    servidores.append(s)
                    r = {"id": len(servidores) - 1, "url": s.url,
                         "ca": certificado[0] if orden.get("tls") else None}
                elif que == "responde":
                    servidores[orden["id"]].responde(
                        orden["estado"], orden["tipo"], base64.b64decode(orden["datos"]))
                    r = {}
                elif que == "reset":
                    servidores[orden["id"]].responde_reset()
                    r = {}
                elif que == "recibidas":
                    s = servidores[orden["id"]]
                    with s._cerrojo:
                        r = {"recibidas": [_peticion(p) for p in s.recibidas]}
                        del s.recibidas[:]
                else:
                    r = {"error": "unknown order %r" % que}
            except Exception as e:  # the answer carries it
                r = {"error": "%s: %s" % (type(e).__name__, e)}
            salida.write(json.dumps(r) + "\n")
            salida.flush()
    finally:
        for s in servidores:
            s.para()
        servicio.para()


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp())
