"""Real peers of the CAE platform client, shared by the tests and the demo:

- ``cuentas.arranca``: the account service, a Django project with Django
  OAuth Toolkit (password-grant login "o/token/", introspection
  "o/introspect/" and a "profile" view) on a loopback port;
- ``gestion.ServidorGestion``: the management service, a loopback HTTP (or
  HTTPS) server that records every request and answers as it is told;
- ``gestion.certificado_propio``: a self-signed certificate made with the
  ``openssl`` command, for the HTTPS server.
"""
