// Quirova.librerias.interfazVok_v23447.caes.enlaceRemoto: the add-on's client
// of the CAE (energy-savings certificate) platform.  Login, token check and
// profile against the platform's OAuth2 account service; creation of an
// action, with an optional file, on its management service.
//
// The transfers are done by the shared HTTP layer (http/http.h) with the
// interpreter's lock released, routed and trusted by the rules of the
// requests library that this client stands in for; everything that touches host values (form
// values, file reading, URL resolution, JSON, the dialog, the diagnostic
// lines) goes through the interpreter's own functions.  The settings are
// module attributes read at every call, so the host may replace them.
#include "pyutil/binding.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datos/files_py.h"
#include "http/http.h"
#include "http/http_py.h"
#include "pyutil/errors.h"
#include "pyutil/module.h"
#include "pyutil/host.h"

namespace nb = nanobind;
namespace qh = quirova::http;
namespace qp = quirova::py;

namespace {

// Settings: attribute name and the environment variable of its initial value.
constexpr std::pair<const char*, const char*> kAjustes[] = {
    {"server", "QUIROVA_CAE_SERVER"},
    {"serverCaes", "QUIROVA_CAE_SERVER_CAES"},
    {"client_id", "QUIROVA_CAE_CLIENT_ID"},
    {"client_secret", "QUIROVA_CAE_CLIENT_SECRET"},
    {"tokenIntrospeccion", "QUIROVA_CAE_TOKEN_INTROSPECCION"},
    {"passwordConsulta", "QUIROVA_CAE_PASSWORD_CONSULTA"},
};

constexpr char kUsuarioConsulta[] = "usuarioConsulta";
constexpr char kRutaCreacion[] = "creacionActuacionCaeDesdeVok/";
constexpr const char* kSinConexion = "Problema con la conexi\xc3\xb3n con el servidor";
// Written in place of a secret in every line and dialog.
constexpr char kOculto[] = "********";

// ---------------------------------------------------------------------------
// Host values to wire bytes

bool es_texto(nb::handle v) { return PyUnicode_Check(v.ptr()) || PyBytes_Check(v.ptr()); }

// str(v), as the interpreter makes it (byte text on CPython 2).
nb::object texto_de(nb::handle v) {
  nb::object r = nb::steal(PyObject_Str(v.ptr()));
  if (!r.ptr()) throw nb::python_error();
  return r;
}

// Text as UTF-8 (bytes kept as they are); the interpreter's errors otherwise.
std::string utf8(nb::handle v) {
  if (PyBytes_Check(v.ptr())) return std::string(qp::bytes_of(v));
  nb::str s = PyUnicode_Check(v.ptr()) ? nb::borrow<nb::str>(v) : nb::str(v);
  std::string store;
  return std::string(qp::unicode_utf8(s, store));
}

// Form fields from a mapping (or a sequence of pairs), as the usual Python
// clients read a form dictionary: entries in the mapping's order, a value
// None leaves its field out, a list or tuple gives one field per element,
// text is sent as UTF-8 and anything else as its str().
std::vector<qh::Field> campos_formulario(nb::handle dicc) {
  std::vector<qh::Field> campos;
  if (dicc.is_none()) return campos;
  nb::object pares = qp::has_attr(dicc, "items") ? qp::call_method(dicc, "items") : nb::borrow(dicc);
  for (nb::handle par : qp::iterate(pares)) {
    nb::object clave = qp::item(par, 0), valor = qp::item(par, 1);
    const std::string nombre = utf8(clave);
    if (valor.is_none()) continue;
    if (PyList_Check(valor.ptr()) || PyTuple_Check(valor.ptr())) {
      for (nb::handle v : qp::iterate(valor))
        if (!v.is_none()) campos.emplace_back(nombre, utf8(v));
    } else {
      campos.emplace_back(nombre, utf8(valor));
    }
  }
  return campos;
}

// The form of a POST, as requests takes its data: a false `dicc` (None,
// {}, [] ...) is no form at all, sent with no body and no content type; a
// true one is a form even when every field is left out.
void pon_formulario(qh::Request& req, nb::handle dicc) {
  req.empty_form = qp::truth(dicc);
  if (req.empty_form) req.form = campos_formulario(dicc);
}

// One header part (name or value) as the interpreter's HTTP client sends
// it: text as Latin-1 (CPython 2's httplib: as str(), ASCII), bytes as they
// are, nothing else.
std::string parte_cabecera(nb::handle v, const char* que) {
  if (PyBytes_Check(v.ptr())) return utf8(v);
  if (!PyUnicode_Check(v.ptr())) {
    nb::str tipo = nb::str(qp::attr(nb::handle((PyObject*)Py_TYPE(v.ptr())), "__name__"));
    PyErr_Format(PyExc_TypeError, "header %s must be str or bytes, not %s", que,
                 qp::utf8_text(tipo).c_str());
    throw nb::python_error();
  }
#if PY_MAJOR_VERSION >= 3
  nb::object b = nb::steal(PyUnicode_AsLatin1String(v.ptr()));
#else
  nb::object b = nb::steal(PyUnicode_AsASCIIString(v.ptr()));
#endif
  if (!b.ptr()) throw nb::python_error();
  return utf8(b);
}

std::vector<qh::Field> cabeceras(nb::handle headers) {
  std::vector<qh::Field> r;
  if (headers.is_none()) return r;
  for (nb::handle par : qp::iterate(qp::call_method(headers, "items")))
    r.emplace_back(parte_cabecera(qp::item(par, 0), "name"), parte_cabecera(qp::item(par, 1), "value"));
  return r;
}

// "Bearer " followed by the token's text: the kind of the token (a plain
// literal joined to it), str() of anything that is no text.
nb::object portador(nb::handle token) {
  if (PyBytes_Check(token.ptr())) return nb::bytes("Bearer ") + nb::borrow(token);
  nb::object texto = PyUnicode_Check(token.ptr()) ? nb::borrow(token) : texto_de(token);
  nb::object r = nb::steal(PyNumber_Add(qp::text("Bearer ").ptr(), texto.ptr()));
  if (!r.ptr()) throw nb::python_error();
  return r;
}

// ---------------------------------------------------------------------------
// Transfers

// A transfer error as the interpreter's exception (a URL requests refuses is
// refused before, as ValueError, by route_as_requests): ValueError for a request
// that cannot be sent (bad URL or header), ConnectionError when the peer
// cannot be reached or the connection breaks, OSError otherwise; the
// message is libcurl's own text.
[[noreturn]] void lanza(const qh::Error& e) {
#if PY_MAJOR_VERSION >= 3
  PyObject* tipo = PyExc_OSError;
#else
  PyObject* tipo = PyExc_IOError;  // requests' own errors are IOErrors there
#endif
  switch (e.kind) {
    case qh::Error::Kind::bad_request: tipo = PyExc_ValueError; break;
    case qh::Error::Kind::resolve:
    case qh::Error::Kind::connect:
    case qh::Error::Kind::tls:
#if PY_MAJOR_VERSION >= 3
    case qh::Error::Kind::transfer: tipo = PyExc_ConnectionError; break;
#else
    case qh::Error::Kind::transfer: tipo = PyExc_IOError; break;  // CPython 2 has no ConnectionError
#endif
    default: break;
  }
  PyErr_SetString(tipo, e.what());
  throw nb::python_error();
}

// Whether the error means the service could not be reached (name
// resolution, refused or broken connection, failed TLS handshake).
bool inalcanzable(const qh::Error& e) {
  switch (e.kind) {
    case qh::Error::Kind::resolve:
    case qh::Error::Kind::connect:
    case qh::Error::Kind::tls:
    case qh::Error::Kind::transfer: return true;
    default: return false;
  }
}

// Runs the request as requests would send it (the URL requoted, its proxy,
// CA bundle and content codings), with the interpreter's lock released.
qh::Response envia(qh::Request req) {
  qh::route_as_requests(req);
  return qh::perform_released(req);
}

// The reply's text, decoded as the usual Python clients decode it: with the
// charset of its Content-Type, else with the encoding JSON detects (UTF-8,
// -16 or -32); undecodable bytes become U+FFFD.
nb::object texto_respuesta(const qh::Response& r) {
  nb::bytes cuerpo(r.body.data(), r.body.size());
  // The charset parameter, read by the interpreter's own header parser.
  nb::object cabecera = qp::call(qp::from_import("email.message", "Message"));
  const std::string tipo = r.header("content-type");
  nb::object valor = nb::steal(PyUnicode_DecodeLatin1(tipo.data(), (Py_ssize_t)tipo.size(), nullptr));
  if (!valor.ptr()) throw nb::python_error();
  qp::set_item(cabecera, qp::text("content-type"), valor);
  nb::object codificacion = qp::call_method(cabecera, "get_content_charset");
  if (!codificacion.is_none()) {
    try {
      qp::call(qp::from_import("codecs", "lookup"), {codificacion});
    } catch (nb::python_error& e) {
      if (!e.matches(PyExc_LookupError)) throw;
      codificacion = nb::none();  // an unknown charset counts as none
    }
  }
#if PY_MAJOR_VERSION >= 3
  if (codificacion.is_none())
    codificacion = qp::call(qp::from_import("json", "detect_encoding"), {cuerpo});
#else
  if (codificacion.is_none())
    codificacion = qp::plain_text(json_detect_encoding(r.body.data(), r.body.size()));
#endif
  return qp::call_method(cuerpo, "decode", {codificacion, qp::text("replace")});
}

nb::object json_loads(nb::handle texto) {
  return qp::call(qp::from_import("json", "loads"), {texto});
}

// ---------------------------------------------------------------------------
// Diagnostics

// Text with every non-empty secret replaced by kOculto.  On CPython 2 the
// text may be byte text (str() of an error, a plain literal's URL): the
// secrets are then looked for in their UTF-8 form.
nb::object oculta(nb::object texto, const std::vector<nb::object>& secretos) {
  for (const nb::object& s : secretos) {
    if (!es_texto(s) || nb::len(s) == 0) continue;
#if PY_MAJOR_VERSION >= 3
    if (!PyUnicode_Check(s.ptr()) || !PyUnicode_Check(texto.ptr())) continue;
    nb::object secreto = s, marca = nb::str(kOculto);
#else
    nb::object secreto = s, marca = nb::str(kOculto);
    if (PyBytes_Check(texto.ptr())) {
      if (PyUnicode_Check(s.ptr())) secreto = qp::call_method(s, "encode", {qp::text("utf-8")});
      marca = qp::text(kOculto);
    } else if (PyBytes_Check(s.ptr())) {
      secreto = qp::call_method(s, "decode", {qp::text("utf-8"), qp::text("replace")});
    }
#endif
    texto = qp::call_method(texto, "replace", {secreto, marca});
  }
  return texto;
}

// Writes one line to the interpreter's sys.stdout (the host may redirect
// it), with the secrets hidden: text as it is, anything else as str().
void escribe(nb::handle linea, const std::vector<nb::object>& secretos) {
  nb::object texto = es_texto(linea) ? nb::borrow(linea) : texto_de(linea);
  qp::call(qp::builtin("print"), {oculta(texto, secretos)});
}

class Modulo {
 public:
  explicit Modulo(nb::handle modulo) : globales_(modulo) {}

  // A setting or function of the module, as the host sees it now.
  nb::object ajuste(qp::Literal nombre) const { return globales_[nombre]; }

  // The settings' secrets plus `extra` (text forms of them, for hiding).
  std::vector<nb::object> secretos(std::initializer_list<nb::handle> extra = {}) const {
    std::vector<nb::object> r;
    r.push_back(como_texto(ajuste("client_secret")));
    r.push_back(como_texto(ajuste("tokenIntrospeccion")));
    r.push_back(como_texto(ajuste("passwordConsulta")));
    for (nb::handle h : extra) r.push_back(como_texto(h));
    return r;
  }

  // An account-service URL: `ruta` resolved against `server` (RFC 3986),
  // by the interpreter's urljoin (of the kind of `server` on CPython 2).
  nb::object url_cuentas(qp::Literal ruta) const {
#if PY_MAJOR_VERSION >= 3
    nb::object urljoin = qp::from_import("urllib.parse", "urljoin");
#else
    nb::object urljoin = qp::from_import("urlparse", "urljoin");
#endif
    return qp::call(urljoin, {ajuste("server"), qp::text(ruta)});
  }


  static nb::object como_texto(nb::handle v) {
    if (PyUnicode_Check(v.ptr())) return nb::borrow(v);
#if PY_MAJOR_VERSION < 3
    if (PyBytes_Check(v.ptr())) return nb::borrow(v);  // str, as the host's own text
#endif
    if (PyBytes_Check(v.ptr())) {
      const std::string_view bytes = qp::bytes_of(v);
      return nb::steal(PyUnicode_DecodeLatin1(bytes.data(), (Py_ssize_t)bytes.size(), nullptr));
    }
    if (v.is_none()) return qp::text("");
    return texto_de(v);
  }

 private:
  qp::ModuleGlobals globales_;
};

// `clave in datos`, as the interpreter evaluates it.
bool contiene(nb::handle datos, qp::Literal clave) { return qp::contains(datos, qp::text(clave)); }

// The connection-error dictionary, made afresh: its key and text as plain
// literals (byte text, UTF-8, on CPython 2).
nb::dict sin_conexion() {
  nb::dict d;
  qp::set_item(d, qp::text("error_description"), qp::plain_text(kSinConexion));
  return d;
}

// An account-service request to `ruta`, its URL written first (it comes
// from the settings, not a secret).
qh::Request peticion_cuentas(const Modulo& mod, qp::Literal ruta, qh::Method metodo) {
  nb::object url = mod.url_cuentas(ruta);
  escribe(url, {});
  qh::Request req;
  req.method = metodo;
  req.url = qh::url_text(url);
  return req;
}

// Sends an account-service request: no reply when the service cannot be
// reached (the caller answers sin_conexion()), the interpreter's exception
// for any other transfer error.
std::optional<qh::Response> envia_a_cuentas(const qh::Request& req) {
  try {
    return envia(req);
  } catch (const qh::Error& e) {
    if (!inalcanzable(e)) lanza(e);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The five functions

nb::object get_token(const Modulo& mod, nb::handle user, nb::handle password) {
  const std::vector<nb::object> secretos = mod.secretos({password});
  qh::Request req = peticion_cuentas(mod, "o/token/", qh::Method::post);
  // In this order on both interpreters (a CPython 2 dict has none).
  const nb::object grant = qp::text("password");
  const std::pair<const char*, nb::handle> campos[] = {
      {"client_id", mod.ajuste("client_id")}, {"client_secret", mod.ajuste("client_secret")},
      {"grant_type", grant}, {"username", user}, {"password", password}};
  nb::list pares;
  for (const auto& [nombre, valor] : campos) pares.append(nb::make_tuple(qp::plain_text(nombre), valor));
  pon_formulario(req, pares);
  req.headers = {{"content-type", "application/x-www-form-urlencoded"},
                 {"cache-control", "no-cache"}};
  const std::optional<qh::Response> r = envia_a_cuentas(req);
  if (!r) return sin_conexion();
  nb::object datos = json_loads(texto_respuesta(*r));
  if (contiene(datos, "access_token")) return qp::item(datos, qp::text("access_token"));
  // An OAuth2 error reply may come without a description (RFC 6749, 5.2):
  // then the error code stands in for it.
  nb::object motivo = !contiene(datos, "error_description") && contiene(datos, "error")
                          ? qp::item(datos, qp::text("error"))
                          : qp::item(datos, qp::text("error_description"));
  escribe(qp::call_method(nb::str("Error: {}"), "format", {motivo}), secretos);
  return datos;
}

constexpr const char kDocGetToken[] = R"(Logs `user` in on the account service (OAuth2 password grant) and
returns the access token (str).

POSTs to server + 'o/token/' (resolved as a relative reference, RFC 3986)
the form client_id, client_secret, grant_type=password, username,
password, in this order and form-encoded, with the headers content-type
application/x-www-form-urlencoded and cache-control no-cache.  Writes the
URL to sys.stdout; on a refusal also 'Error: ' and the reply's
error_description, or its error code when it has none.  No time limit.

Arguments:
  user      user name (text), default ''.
  password  the user's password (text), sent exactly as given, default ''.
Returns: the reply's access_token; the decoded reply (dict) when it has
none, whatever the HTTP status; {'error_description': 'Problema con la
conexión con el servidor'} when the service cannot be reached (name
resolution, refused or broken connection, failed TLS handshake).
Raises: json.JSONDecodeError for a reply that is not JSON; KeyError for one
with neither access_token nor error_description nor error; ValueError, with
requests' text and nothing sent, for a URL requests refuses (server unset or
without a scheme, no host as in 'http:///', a port that is no port, a
scheme other than http or https) or a value that cannot be sent.
Reference: RFC 6749 (OAuth 2.0), sections 4.3 and 5.2; RFC 3986, 5.2.)";

// A request to the account service whose raw reply and decoded object are
// written; the decoded object is returned.
nb::object consulta(const qh::Request& req, const std::vector<nb::object>& secretos) {
  const std::optional<qh::Response> r = envia_a_cuentas(req);
  if (!r) return sin_conexion();
  nb::object texto = texto_respuesta(*r);
  escribe(texto, secretos);
  nb::object datos = json_loads(texto);
  escribe(datos, secretos);
  return datos;
}

nb::object comprueba_token(const Modulo& mod, nb::handle token) {
  const std::vector<nb::object> secretos = mod.secretos({token});
  qh::Request req = peticion_cuentas(mod, "o/introspect/", qh::Method::post);
  nb::dict form;
  qp::set_item(form, qp::text("token"), token);
  pon_formulario(req, form);
  req.headers = {{"Authorization", parte_cabecera(portador(mod.ajuste("tokenIntrospeccion")),
                                                  "value")}};
  return consulta(req, secretos);
}

constexpr const char kDocCompruebaToken[] = R"(Asks the account service about an access token (token introspection)
and returns its decoded reply (dict), such as {'active': True, 'scope':
..., 'username': ...} or {'active': False}.

POSTs the form token=<token> to server + 'o/introspect/', authorised with
'Bearer ' + tokenIntrospeccion (the add-on's own token, not the one under
test).  Writes the URL, the raw reply and the decoded object to
sys.stdout.  No time limit.

Arguments:
  token  the access token to check (text), default ''.
Returns: the decoded reply whatever the HTTP status, or the
connection-error dict {'error_description': 'Problema con la conexión con
el servidor'} when the service cannot be reached.
Raises: json.JSONDecodeError for a reply that is not JSON (the service
answers 403 with no body when tokenIntrospeccion is refused); ValueError,
with requests' text and nothing sent, for a URL requests refuses (no
scheme, no host, a port that is no port, ...) or a value that cannot be
sent.
Reference: RFC 7662 (OAuth 2.0 Token Introspection), section 2.)";

nb::object get_user_info(const Modulo& mod, nb::handle token) {
  const std::vector<nb::object> secretos = mod.secretos({token});
  qh::Request req = peticion_cuentas(mod, "profile", qh::Method::get);
  req.headers = {{"Authorization", parte_cabecera(portador(token), "value")}};
  return consulta(req, secretos);
}

constexpr const char kDocGetUserInfo[] = R"(Returns the decoded profile (dict) of the user logged in with `token`.

GETs server + 'profile' with the header Authorization 'Bearer ' + token.
Writes the URL, the raw reply and the decoded object to sys.stdout.  No
time limit.

Arguments:
  token  the user's access token (text), default ''.
Returns: the decoded reply whatever the HTTP status, or the
connection-error dict {'error_description': 'Problema con la conexión con
el servidor'} when the service cannot be reached.
Raises: json.JSONDecodeError for a reply that is not JSON; ValueError, with
requests' text and nothing sent, for a URL requests refuses (no scheme, no
host, a port that is no port, ...) or a token that cannot be sent.
Reference: RFC 6750 (OAuth 2.0 Bearer Token Usage), section 2.1.)";

// Steps 1 to 3 of conexion: the request and its decoded reply.
nb::object envia_formulario(nb::handle dicc, nb::handle direccionUrl, nb::handle headers,
                            nb::handle file) {
  qh::Request req;
  req.method = qh::Method::post;
  pon_formulario(req, dicc);
  if (qp::truth(file)) {
    // A path (str, bytes, os.PathLike), never a file descriptor: open()
    // would take a number as one and close it afterwards.
    nb::object ruta = quirova::datos::file_path(file, "file");
    nb::object datos = quirova::datos::read_file(ruta, "file");
    nb::object os = qp::import_module("os");
    nb::object base = qp::call_method(qp::attr(os, "path"), "basename", {ruta});
#if PY_MAJOR_VERSION >= 3
    nb::object nombre = qp::call_method(os, "fsdecode", {base});
#else
    nb::object nombre = base;  // a str path's bytes go as they are, unicode as UTF-8
#endif
    req.files.push_back({"upload_file", utf8(nombre), utf8(datos), ""});
  }
  req.url = qh::url_text(direccionUrl);
  req.headers = cabeceras(headers);
  qh::Response r;
  try {
    r = envia(req);
  } catch (const qh::Error& e) {
    lanza(e);
  }
  return json_loads(texto_respuesta(r));
}

// The failure's text: str() of the error (byte text on CPython 2; its
// unicode() when str() cannot encode it).
nb::object texto_fallo(nb::handle error) {
  PyObject* r = PyObject_Str(error.ptr());
#if PY_MAJOR_VERSION < 3
  if (!r && PyErr_ExceptionMatches(PyExc_UnicodeError)) {
    PyErr_Clear();
    r = PyObject_Unicode(error.ptr());
  }
#endif
  if (!r) throw nb::python_error();
  return nb::steal(r);
}

// Shows the failure to the user: a modal error dialog with no parent.
void informa(nb::handle texto) {
  nb::object wx = qp::import_module("wx");
  nb::object ok = qp::attr(wx, "OK");
  nb::object estilo = nb::steal(PyNumber_Or(ok.ptr(), qp::attr(wx, "ICON_ERROR").ptr()));
  if (!estilo.ptr()) throw nb::python_error();
  nb::object dialogo =
      qp::call(qp::attr(wx, "MessageDialog"), {nb::none(), texto, qp::text("Error"), estilo});
  try {
    qp::call_method(dialogo, "ShowModal");
  } catch (...) {
    qp::call_method(dialogo, "Destroy");
    throw;
  }
  qp::call_method(dialogo, "Destroy");
}

nb::object conexion(const Modulo& mod, nb::handle dicc, nb::handle direccionUrl,
                    nb::handle headers, nb::handle file) {
  nb::object fallo;
  try {
    return envia_formulario(dicc, direccionUrl, headers, file);
  } catch (nb::python_error& e) {
    if (!e.matches(PyExc_Exception)) throw;
    fallo = texto_fallo(e.value());
  } catch (...) {
    // A C++ failure, as the interpreter's exception it stands for (no C++
    // text reaches the user).
    fallo = texto_fallo(qp::caught_exception());
  }
  // The Authorization value is as secret as the settings.
  std::vector<nb::object> secretos = mod.secretos();
  if (!headers.is_none() && qp::has_attr(headers, "items")) {
    for (nb::handle par : qp::iterate(qp::call_method(headers, "items"))) {
      nb::object nombre = Modulo::como_texto(qp::item(par, 0));
      if (!qp::equal(qp::call_method(nombre, "lower"), qp::text("authorization"))) continue;
      nb::object valor = Modulo::como_texto(qp::item(par, 1));
      secretos.push_back(valor);
      nb::object partes = qp::call_method(valor, "split", {nb::none(), nb::int_(1)});
      if (nb::len(partes) == 2) secretos.push_back(qp::item(partes, 1));
    }
  }
  fallo = oculta(fallo, secretos);
  escribe(fallo, {});
  informa(fallo);
  return nb::none();
}

constexpr const char kDocConexion[] = R"(POSTs a form to `direccionUrl` and returns the decoded JSON reply.

Without a file the body is `dicc` form-encoded (an empty `dicc` sends no
body and no content type, as requests does); with one it is
multipart/form-data: one part per entry of `dicc`, then the part
'upload_file' with the file's bytes under its base name.  No time limit.
On any failure (no connection, TLS, a file that cannot be read, a reply
that is not JSON, a URL requests refuses, which is then not sent, ...)
writes the failure's text to sys.stdout, shows it
in a modal wx.MessageDialog(None, text, 'Error', wx.OK | wx.ICON_ERROR)
until the user closes it, and returns None.  Call it from the GUI thread.

Arguments:
  dicc          form fields (mapping), sent in their order, default {}.
  direccionUrl  absolute http:// or https:// URL (text), default ''.
  headers       extra headers (mapping of str or bytes), default {}.
  file          path of the file to attach (str, bytes, os.PathLike);
                None or '' for none, default None.
Returns: the decoded reply whatever the HTTP status; None after a failure
shown to the user.
Raises: what showing the dialog raises (no wx.App, ...).
Reference: RFC 7578 (multipart/form-data); WHATWG URL standard,
application/x-www-form-urlencoded.)";

nb::object post_creacion(const Modulo& mod, nb::handle dicc, nb::handle token, nb::handle file) {
  nb::object url = nb::steal(
      PyNumber_Add(mod.ajuste("serverCaes").ptr(), qp::text(kRutaCreacion).ptr()));
  if (!url.ptr()) throw nb::python_error();
  nb::object t = nb::borrow(token);
  if (t.is_none()) {
    nb::object getToken = mod.ajuste("getToken");
    t = qp::call(getToken, {qp::text(kUsuarioConsulta), mod.ajuste("passwordConsulta")});
  }
  nb::dict headers;
  qp::set_item(headers, qp::text("Authorization"), portador(t));
  try {
    nb::object conexion = mod.ajuste("conexion");
    return qp::call(conexion, {dicc, url, headers, file});
  } catch (nb::python_error& e) {
    if (!e.matches(PyExc_Exception)) throw;
    nb::dict d;
    qp::set_item(d, qp::text("error"), qp::text("error"));
    return d;
  }
}

constexpr const char kDocPostCreacionActuacionCae[] = R"(Creates an action on the CAE management service from the form `dicc`,
with an optional file, and returns the result of conexion.

POSTs through conexion to serverCaes + 'creacionActuacionCaeDesdeVok/'
(plain concatenation) with the header Authorization 'Bearer ' + token.
With token None it first logs in as 'usuarioConsulta' with
passwordConsulta (getToken) and uses whatever that returns; '' is a token
like any other.

Arguments:
  dicc   form fields of the action (mapping), default {}.
  token  the user's access token (text), default None: the service
         account logs in.
  file   path of a file to attach, default None.
Returns: the decoded reply; None after a failure shown to the user;
{'error': 'error'} when showing it failed.
Raises: what the service-account login raises.
Reference: RFC 6750 (OAuth 2.0 Bearer Token Usage), section 2.1.)";

constexpr const char kDocModulo[] = R"(Client of the CAE (energy-savings certificate) platform.

Account service (an OAuth2 server): getToken (password-grant login),
compruebaToken (token introspection), getUserInfo (profile).
Management service: postCreacionActuacionCae (an action created from the
building, with an optional file), through conexion (form POST whose
failures are shown to the user in an error dialog).

Settings, module attributes read at every call (the host may replace
them); their initial values come from the environment, "" when unset:
  server              base URL of the account service, ending in '/'
                      (QUIROVA_CAE_SERVER)
  serverCaes          base URL of the management service, path '/gestion/'
                      (QUIROVA_CAE_SERVER_CAES)
  client_id           OAuth2 client identifier (QUIROVA_CAE_CLIENT_ID)
  client_secret       OAuth2 client secret (QUIROVA_CAE_CLIENT_SECRET)
  tokenIntrospeccion  bearer token of the introspection calls
                      (QUIROVA_CAE_TOKEN_INTROSPECCION)
  passwordConsulta    password of the service account 'usuarioConsulta'
                      (QUIROVA_CAE_PASSWORD_CONSULTA)

Diagnostic lines go to sys.stdout; tokens, the client secret and
passwords are written as '********'.  No request has a time limit and
no HTTP status is checked: any body is decoded as JSON.)";

}  // namespace

QUIROVA_MODULE(enlaceRemoto, m) {
  m.doc() = kDocModulo;

  for (const auto& [nombre, variable] : kAjustes) {
    const char* valor = std::getenv(variable);
    m.attr(nombre) = qp::plain_text(valor ? valor : "");  // as a plain literal
  }

  const Modulo mod(m);

  m.def(
      "getToken",
      [mod](nb::handle user, nb::handle password) { return get_token(mod, user, password); },
      nb::arg("user").none() = "", nb::arg("password").none() = "",
      nb::sig("def getToken(user: str = '', password: str = '') -> str | dict"),
      kDocGetToken);

  m.def(
      "compruebaToken",
      [mod](nb::handle token) { return comprueba_token(mod, token); },
      nb::arg("token").none() = "",
      nb::sig("def compruebaToken(token: str = '') -> dict"),
      kDocCompruebaToken);

  m.def(
      "getUserInfo",
      [mod](nb::handle token) { return get_user_info(mod, token); },
      nb::arg("token").none() = "",
      nb::sig("def getUserInfo(token: str = '') -> dict"),
      kDocGetUserInfo);

  m.def(
      "conexion",
      [mod](nb::handle dicc, nb::handle direccionUrl, nb::handle headers, nb::handle file) {
        return conexion(mod, dicc, direccionUrl, headers, file);
      },
      nb::arg("dicc").none() = nb::dict(), nb::arg("direccionUrl").none() = "",
      nb::arg("headers").none() = nb::dict(), nb::arg("file").none() = nb::none(),
      nb::sig("def conexion(dicc: dict = {}, direccionUrl: str = '', headers: dict = {}, "
              "file: str | None = None) -> object | None"),
      kDocConexion);

  m.def(
      "postCreacionActuacionCae",
      [mod](nb::handle dicc, nb::handle token, nb::handle file) {
        return post_creacion(mod, dicc, token, file);
      },
      nb::arg("dicc").none() = nb::dict(), nb::arg("token").none() = nb::none(),
      nb::arg("file").none() = nb::none(),
      nb::sig("def postCreacionActuacionCae(dicc: dict = {}, token: str | None = None, "
              "file: str | None = None) -> object | None"),
      kDocPostCreacionActuacionCae);
}
