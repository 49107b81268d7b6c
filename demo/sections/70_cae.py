"""CAE platform client: login, token check, profile and an action created with a file

The account service (Django OAuth Toolkit, the same project the tests use)
and a recording management service run on loopback ports for this section
alone; the client's settings are pointed at them.  Lines starting with
"  |" are the module's own diagnostics (sys.stdout); tokens, secrets and
passwords never appear in them."""
import contextlib
import io
import os

from cae_servidor import cuentas  # servicios/, put on the path by demo.py
from cae_servidor.gestion import ServidorGestion, puerto_cerrado

from Quirova.librerias.interfazVok_v23447.caes import enlaceRemoto


@contextlib.contextmanager
def diagnosticos():
    """Shows the module's diagnostic lines indented under the demo's own."""
    buf = io.StringIO()
    with contextlib.redirect_stdout(buf):
        yield
    for linea in buf.getvalue().splitlines():
        print("  | " + linea)


def run(workdir):
    carpeta = os.path.join(workdir, "cae")
    os.makedirs(carpeta, exist_ok=True)
    servicio = cuentas.arranca(carpeta)
    gestion = ServidorGestion()
    try:
        enlaceRemoto.server = servicio.server
        enlaceRemoto.serverCaes = gestion.url + "/gestion/"
        enlaceRemoto.client_id = servicio.client_id
        enlaceRemoto.client_secret = servicio.client_secret
        enlaceRemoto.tokenIntrospeccion = servicio.tokenIntrospeccion
        enlaceRemoto.passwordConsulta = servicio.passwordConsulta
        print("Account service:    %s" % servicio.server)
        print("Management service: %s" % enlaceRemoto.serverCaes)

        print("\nLogin of %r with a password holding '&', '=', '+', '%%' and a space:"
              % servicio.usuario)
        with diagnosticos():
            token = enlaceRemoto.getToken(servicio.usuario, servicio.password)
        print("-> an access token of %d characters (not shown)" % len(token))

        print("\nLogin with a wrong password:")
        with diagnosticos():
            r = enlaceRemoto.getToken(servicio.usuario, "no es esta")
        print("-> %r" % (r,))

        print("\nToken check (introspection):")
        with diagnosticos():
            r = enlaceRemoto.compruebaToken(token)
        print("-> active=%s, user=%s, scope=%r" % (r["active"], r["username"], r["scope"]))
        with diagnosticos():
            r = enlaceRemoto.compruebaToken("token-inventado")
        print("-> an unknown token: %r" % (r,))

        print("\nProfile:")
        with diagnosticos():
            r = enlaceRemoto.getUserInfo(token)
        print("-> %s %s <%s>" % (r["first_name"], r["last_name"], r["email"]))

        print("\nAction created with a file:")
        fichero = os.path.join(carpeta, "certificado energetico.xml")
        with open(fichero, "wb") as f:
            f.write(b"<?xml version='1.0'?><DatosEnergeticosDelEdificio/>\n")
        gestion.responde_json({"id": 4711, "estado": "creada"}, 201)
        dicc = {"referenciaCatastral": "9872023VH5797S0001WX", "ahorro": "12345.67",
                "descripcion": "Sustitución de caldera & aislamiento"}
        with diagnosticos():
            r = enlaceRemoto.postCreacionActuacionCae(dicc, token, fichero)
        print("-> reply: %r" % (r,))
        p = gestion.ultima
        print("   the service received %s %s, %s" % (p.metodo, p.ruta, p.tipo))
        for nombre, valor in p.campos:
            print("     field %-20s %r" % (nombre, valor))
        for nombre, base, datos in p.ficheros:
            print("     file  %-20s %r, %d bytes" % (nombre, base, len(datos)))
        print("     Authorization: 'Bearer ' and the user's token (not shown): %s"
              % ("yes" if p.cabeceras["authorization"] == "Bearer " + token else "NO"))

        print("\nAction without a token (the service account logs in first):")
        gestion.responde_json({"id": 4712, "estado": "creada"}, 201)
        with diagnosticos():
            r = enlaceRemoto.postCreacionActuacionCae({"referenciaCatastral": "X"})
        print("-> reply: %r" % (r,))
        from oauth2_provider.models import AccessToken
        usado = gestion.ultima.cabeceras["authorization"][len("Bearer "):]
        print("   sent with a token of %r" % AccessToken.objects.get(token=usado).user.username)

        print("\nAccount service unreachable (a closed port):")
        enlaceRemoto.server = puerto_cerrado() + "/"
        with diagnosticos():
            r = enlaceRemoto.getToken(servicio.usuario, servicio.password)
        print("-> %r" % (r,))
    finally:
        gestion.para()
        servicio.para()
    print("\nBoth services stopped.")
