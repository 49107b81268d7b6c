#include "http/remoto_py.h"

#include <exception>

#include "http/http_py.h"
#include "pyutil/errors.h"
#include "pyutil/host.h"

namespace quirova::http {

namespace qp = quirova::py;

nb::str format_url(const char* pattern, std::initializer_list<nb::handle> args) {
  nb::tuple values = nb::steal<nb::tuple>(PyTuple_New((Py_ssize_t)args.size()));
  Py_ssize_t i = 0;
  for (nb::handle h : args) PyTuple_SET_ITEM(values.ptr(), i++, nb::borrow(h).release().ptr());
#if PY_MAJOR_VERSION >= 3
  PyObject* r = PyUnicode_Format(nb::str(pattern).ptr(), values.ptr());
#else
  // A plain literal's `%`: byte str when every value is one, unicode as
  // soon as one value is (byte values then decoded as ASCII).
  nb::object byte_pattern = nb::steal(PyString_FromString(pattern));
  if (!byte_pattern) throw nb::python_error();
  PyObject* r = PyString_Format(byte_pattern.ptr(), values.ptr());
#endif
  if (!r) throw nb::python_error();
  return nb::steal<nb::str>(r);
}

nb::bytes get_body(nb::handle url) { return urlopen_read(url_text(url), url); }

nb::object json_or_empty_list(nb::handle body) {
  nb::object loads = qp::from_import("json", "loads");
  try {
    return qp::call(loads, {body});
  } catch (nb::python_error& e) {
    if (!e.matches(PyExc_ValueError)) throw;
    return nb::list();
  }
}

namespace {

// Inside a catch block: true for a failure the version checks absorb (any
// Exception or C++ error); KeyboardInterrupt, SystemExit and the like go on.
// An error still set is the one judged (pybind11 on CPython 2 leaves set an
// error whose text it could not write: pyutil/errors.h).
bool absorbable() {
  try {
    throw;
  } catch (nb::python_error& e) {
    if (PyErr_Occurred()) return PyErr_ExceptionMatches(PyExc_Exception) != 0;
    return e.matches(PyExc_Exception);
  } catch (std::exception&) {
    return true;
  }
}

}  // namespace

bool is_current_or_unknown(nb::handle url) {
  try {
    nb::bytes body = get_body(url);
    return qp::bytes_of(body) == "True";
  } catch (...) {
    if (!absorbable()) throw;
    PyErr_Clear();  // (an error left set, absorbed with the failure)
    return true;
  }
}

namespace {

// The add-on version check (pair is-current, download URL) of the version
// service at host `server`; (True, "") after any failure, which is logged
// as the warning "Exception" with its traceback.
nb::object check_addon_version(nb::handle versionActual, nb::handle nombreComplemento,
                               nb::handle server) {
  nb::str url = format_url("http://%s/controlUsoComplemento/comprobarVersion/%s/%s",
                           {server, nombreComplemento, versionActual});
  try {
    nb::object reply = qp::call(qp::from_import("json", "loads"), {get_body(url)});
    nb::object es = qp::item(reply, qp::text("esVersionActual"));
    nb::object direccion = qp::item(reply, qp::text("urlVersionActual"));
    return nb::make_tuple(es, direccion);
  } catch (...) {
    if (!absorbable()) throw;
    nb::object exc = qp::caught_exception(__FILE__, "comprobarVersionActualComplemento", __LINE__);
    qp::HandledException active(exc);
    qp::call(qp::from_import("logging", "warning"), {qp::text("Exception")},
             {{"exc_info", Py_True}});
    return nb::make_tuple(true, nb::str(""));
  }
}

constexpr const char kDocComprobarVersionActualComplemento[] = R"(Asks the version service whether a component is at its current version;
returns the pair (esVersionActual, urlVersionActual) of the reply.

GET http://<server>/controlUsoComplemento/comprobarVersion/<nombreComplemento>/<versionActual>
(arguments inserted verbatim, nothing escaped), decode the body as JSON and
read its members "esVersionActual" and "urlVersionActual", returned
unchanged (a JSON false stays False, a text "False" stays text).

Arguments:
  versionActual  version to check (text), default "".
  nombreComplemento  component name (text), default "".
  server  host name with optional port, no scheme (text), default "".
Returns: tuple (is-current, download URL).  Any failure (server unreachable,
HTTP error status, body not JSON, a member missing, a URL the URL opener
refuses before connecting, such as a server with a nonnumeric port, which
is then not sent) counts as current:
(True, ""), after logging the warning "Exception" with the failure's
traceback through the logging module.
Raises: nothing for network or reply problems; TypeError for arguments whose
text form cannot be taken.
Reference: the version service's interface (controlUsoComplemento).)";

}  // namespace

void registra_comprobar_version_actual(nb::module_& m) {
  m.def(
      "comprobarVersionActualComplemento", &check_addon_version,
      nb::arg("versionActual").none() = nb::str(""), nb::arg("nombreComplemento").none() = nb::str(""),
      nb::arg("server").none() = nb::str(""),
      nb::sig("def comprobarVersionActualComplemento(versionActual: str = '', "
              "nombreComplemento: str = '', server: str = '') -> tuple"),
      kDocComprobarVersionActualComplemento);
}

}  // namespace quirova::http
