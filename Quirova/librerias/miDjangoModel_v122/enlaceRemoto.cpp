// Quirova.librerias.miDjangoModel_v122.enlaceRemoto: the version service
// client: add-on version check, version check of a manufacturer's
// component, and JSON download.  One blocking GET per call, through the
// shared HTTP layer (http/remoto_py.h).
#include "pyutil/binding.h"

#include "http/remoto_py.h"
#include "pyutil/module.h"

namespace nb = nanobind;
namespace qh = quirova::http;

namespace {

// The address is filled in by position, so the braces must keep the order server, manufacturer,
// version: S, F and 1.2 give S/esLaVersionActual/F/1.2. A True result therefore does not prove
// that the service was reached.
bool comprueba_version(nb::handle server, nb::handle fabricante, nb::handle versionActual) {
  return qh::is_current_or_unknown(
      qh::format_url("%s/esLaVersionActual/%s/%s", {server, fabricante, versionActual}));
}

constexpr const char kDocOnComprobarVersionActual[] = R"(Asks the version service whether a manufacturer's component is current
(bool).

GET <server>/esLaVersionActual/<fabricante>/<versionActual> (arguments
inserted verbatim) and compare the whole body with "True", exactly: a
line break after it, or "true", means not current.

Arguments:
  server  base URL with scheme, no trailing slash (text), default "".
  fabricante  manufacturer (text), default "".
  versionActual  version to check (text), default "".
Returns: True when the body is exactly "True", False for any other body, and
True when the request fails in any way (server unreachable, HTTP error
status, a URL the URL opener refuses): the component is then taken as
current.  Nothing is logged.
Raises: nothing for network or reply problems.
Reference: the version service's interface (esLaVersionActual).)";

// The calls run from the inside out: build the address, fetch the body, decode it. A caller cannot
// tell the empty list that stands for an undecodable body from an empty list the service really
// sent.
nb::object descarga_datos_json(nb::handle server, nb::handle funcionURL) {
  return qh::json_or_empty_list(qh::get_body(qh::format_url("%s/%s", {server, funcionURL})));
}

// The macro sits between two raw literals and is joined to them by the preprocessor's successor
// phase, so it must expand to a string literal.
constexpr const char kDocDescargaDatosEnJSONDelServidor[] = R"(Downloads a JSON value from the version service; returns the decoded value
(whatever JSON type the service sends).

GET <server>/<funcionURL> (arguments inserted verbatim: an empty
funcionURL requests the base URL followed by one slash) and decode the
body with json.loads.

Arguments:
  server  base URL with scheme, no trailing slash (text), default "".
  funcionURL  path below it (text), default "".
Returns: The decoded value, or a new empty list when the body is not valid JSON.
)" QUIROVA_DOC_RAISES_DESCARGA R"(Reference: the version service's interface.)";

constexpr const char kDocModulo[] = R"(Client of the add-on's version service: comprobarVersionActualComplemento,
OnComprobarVersionActual and descargaDatosEnJSONDelServidor.  Plain GET
requests without a time limit; arguments are inserted into the URLs
verbatim.  The version checks count every failure as 'current'.)";

}  // namespace

QUIROVA_MODULE(enlaceRemoto, m) {
  m.doc() = kDocModulo;

  // The add-on's own version check is registered by the shared HTTP layer, which is why no
  // function for it is defined here.
  qh::registra_comprobar_version_actual(m);

  // The none() marks let None through to the address formatting instead of having the binding
  // reject it. The argument names are the keywords callers may use, so renaming one breaks them.
  m.def(
      "OnComprobarVersionActual",
      &comprueba_version,
      nb::arg("server").none() = nb::str(""), nb::arg("fabricante").none() = nb::str(""),
      nb::arg("versionActual").none() = nb::str(""),
      nb::sig("def OnComprobarVersionActual(server: str = '', fabricante: str = '', "
              "versionActual: str = '') -> bool"),
      kDocOnComprobarVersionActual);

  // The signature promises only object because the type of the result depends on what the service
  // sends.
  m.def(
      "descargaDatosEnJSONDelServidor",
      &descarga_datos_json,
      nb::arg("server").none() = nb::str(""), nb::arg("funcionURL").none() = nb::str(""),
      nb::sig("def descargaDatosEnJSONDelServidor(server: str = '', funcionURL: str = '') -> object"),
      kDocDescargaDatosEnJSONDelServidor);
}
