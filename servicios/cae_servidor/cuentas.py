"""The account service of the CAE platform for the tests and the demo: a
minimal Django project with Django OAuth Toolkit, served by a WSGI server on
a loopback port in a thread, its SQLite database in a given folder.

Django configures itself once per process, so ``arranca`` may be called once
per process (the tests keep one server for the session)."""
import datetime
import logging
import secrets
import string
import threading
from socketserver import ThreadingMixIn
from wsgiref.simple_server import WSGIRequestHandler, WSGIServer, make_server

# Prefix of the service's paths: the client's `server` setting is
# url + "/cuentas/".
PREFIJO = "cuentas/"

# A user of the platform whose password holds the characters a form body
# must encode.
USUARIO = "tecnica.certificadora"
PASSWORD_USUARIO = "Ab &=+% cd"
USUARIO_CONSULTA = "usuarioConsulta"


def _aleatorio(n, alfabeto=string.ascii_letters + string.digits):
    return "".join(secrets.choice(alfabeto) for _ in range(n))


class _Silencioso(WSGIRequestHandler):
    def log_message(self, *args):  # no request log on stderr
        pass


class _Servidor(ThreadingMixIn, WSGIServer):
    daemon_threads = True


class ServicioCuentas:
    """The running account service: ``url`` (no trailing slash), the
    credentials the client needs (``client_id``, ``client_secret``,
    ``tokenIntrospeccion``, ``passwordConsulta``), the platform user
    (``usuario``, ``password``) and ``para()``."""

    def __init__(self, servidor, hilo, credenciales):
        self._servidor = servidor
        self._hilo = hilo
        host, port = servidor.server_address[:2]
        self.url = "http://%s:%d" % (host, port)
        self.server = self.url + "/" + PREFIJO
        self.__dict__.update(credenciales)
        self.usuario = USUARIO
        self.password = PASSWORD_USUARIO

    def secretos(self):
        """Every credential of the service: none may appear in any output."""
        return [self.client_secret, self.tokenIntrospeccion, self.passwordConsulta,
                self.password]

    def token_de(self, usuario, password):
        """A fresh access token of `usuario` (the password grant, done by
        Django's test client in this process, not by the module under test)."""
        from django.test import Client
        r = Client().post("/" + PREFIJO + "o/token/", {
            "grant_type": "password", "username": usuario, "password": password,
            "client_id": self.client_id, "client_secret": self.client_secret})
        return r.json()["access_token"]

    def para(self):
        self._servidor.shutdown()
        self._servidor.server_close()
        self._hilo.join()


def _configura(carpeta):
    import django
    from django.conf import settings

    settings.configure(
        DEBUG=False,
        SECRET_KEY=_aleatorio(50),
        ALLOWED_HOSTS=["127.0.0.1", "localhost", "testserver"],
        INSTALLED_APPS=[
            "django.contrib.auth",
            "django.contrib.contenttypes",
            "oauth2_provider",
            "cae_servidor.perfil",
        ],
        MIDDLEWARE=[],
        ROOT_URLCONF="cae_servidor.urls",
        DATABASES={"default": {"ENGINE": "django.db.backends.sqlite3",
                               "NAME": "%s/cuentas.sqlite3" % carpeta}},
        PASSWORD_HASHERS=["django.contrib.auth.hashers.MD5PasswordHasher"],
        DEFAULT_AUTO_FIELD="django.db.models.AutoField",
        USE_TZ=True,
        OAUTH2_PROVIDER={
            "SCOPES": {"read": "Lectura", "write": "Escritura",
                       "introspection": "Introspección de tokens"},
            # A login never receives the introspection scope.
            "DEFAULT_SCOPES": ["read", "write"],
        },
        # Tables straight from the models: much faster than the migrations.
        MIGRATION_MODULES={a: None for a in ("auth", "contenttypes", "oauth2_provider", "perfil")},
        LOGGING_CONFIG=None,
    )
    django.setup()
    # Refused requests are what the tests ask for: no warning per request.
    logging.getLogger("django.request").setLevel(logging.ERROR)


def _prepara_datos():
    from django.contrib.auth.models import User
    from django.core.management import call_command
    from django.utils import timezone
    from oauth2_provider.models import AccessToken, Application

    call_command("migrate", run_syncdb=True, verbosity=0, interactive=False)

    credenciales = {
        "client_id": _aleatorio(40),
        "client_secret": _aleatorio(128),
        "tokenIntrospeccion": _aleatorio(30),
        "passwordConsulta": _aleatorio(11, string.ascii_lowercase + string.digits + "_"),
    }
    User.objects.create_user(USUARIO, "tecnica@example.org", PASSWORD_USUARIO,
                             first_name="Tecnica", last_name="Certificadora")
    User.objects.create_user(USUARIO_CONSULTA, "", credenciales["passwordConsulta"])
    Application.objects.create(
        name="Quirova", client_id=credenciales["client_id"],
        client_secret=credenciales["client_secret"],
        client_type=Application.CLIENT_CONFIDENTIAL,
        authorization_grant_type=Application.GRANT_PASSWORD)
    introspector = Application.objects.create(
        name="Introspeccion", client_type=Application.CLIENT_CONFIDENTIAL,
        authorization_grant_type=Application.GRANT_CLIENT_CREDENTIALS)
    AccessToken.objects.create(
        token=credenciales["tokenIntrospeccion"], application=introspector,
        scope="introspection", expires=timezone.now() + datetime.timedelta(days=1))
    return credenciales


def arranca(carpeta):
    """Starts the account service with its database in `carpeta`; returns
    a ServicioCuentas."""
    _configura(carpeta)
    credenciales = _prepara_datos()
    from django.core.wsgi import get_wsgi_application
    servidor = make_server("127.0.0.1", 0, get_wsgi_application(),
                           server_class=_Servidor, handler_class=_Silencioso)
    hilo = threading.Thread(target=servidor.serve_forever, name="cuentas", daemon=True)
    hilo.start()
    return ServicioCuentas(servidor, hilo, credenciales)
