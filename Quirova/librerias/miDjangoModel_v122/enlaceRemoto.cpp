// Quirova.librerias.miDjangoModel_v122.enlaceRemoto: the version service
// client: add-on version check, version check of a manufacturer's
// component, and JSON download.  One blocking GET per call, through the
// shared HTTP layer (http/remoto_py.h).
#include "pyutil/binding.h"

#include "http/remoto_py.h"
#include "pyutil/module.h"

namespace nb = nanobind;
namespace qh = quirova::http;

QUIROVA_MODULE(enlaceRemoto, m) {
  m.doc() =
      "Client of the add-on's version service: comprobarVersionActualComplemento,\n"
      "OnComprobarVersionActual and descargaDatosEnJSONDelServidor.  Plain GET\n"
      "requests without a time limit; arguments are inserted into the URLs\n"
      "verbatim.  The version checks count every failure as 'current'.";

  qh::registra_comprobar_version_actual(m);

  m.def(
      "OnComprobarVersionActual",
      [](nb::handle server, nb::handle fabricante, nb::handle versionActual) {
        return qh::is_current_or_unknown(
            qh::format_url("%s/esLaVersionActual/%s/%s", {server, fabricante, versionActual}));
      },
      nb::arg("server").none() = nb::str(""), nb::arg("fabricante").none() = nb::str(""),
      nb::arg("versionActual").none() = nb::str(""),
      nb::sig("def OnComprobarVersionActual(server: str = '', fabricante: str = '', "
              "versionActual: str = '') -> bool"),
      "Asks the version service whether a manufacturer's component is current\n"
      "(bool).\n\n"
      "GET <server>/esLaVersionActual/<fabricante>/<versionActual> (arguments\n"
      "inserted verbatim) and compare the whole body with \"True\", exactly: a\n"
      "line break after it, or \"true\", means not current.\n\n"
      "Arguments:\n"
      "  server  base URL with scheme, no trailing slash (text), default \"\".\n"
      "  fabricante  manufacturer (text), default \"\".\n"
      "  versionActual  version to check (text), default \"\".\n"
      "Returns: True when the body is exactly \"True\", False for any other body, and\n"
      "True when the request fails in any way (server unreachable, HTTP error\n"
      "status, a URL the URL opener refuses): the component is then taken as\n"
      "current.  Nothing is logged.\n"
      "Raises: nothing for network or reply problems.\n"
      "Reference: the version service's interface (esLaVersionActual).");

  m.def(
      "descargaDatosEnJSONDelServidor",
      [](nb::handle server, nb::handle funcionURL) {
        return qh::json_or_empty_list(qh::get_body(qh::format_url("%s/%s", {server, funcionURL})));
      },
      nb::arg("server").none() = nb::str(""), nb::arg("funcionURL").none() = nb::str(""),
      nb::sig("def descargaDatosEnJSONDelServidor(server: str = '', funcionURL: str = '') -> object"),
      "Downloads a JSON value from the version service; returns the decoded value\n"
      "(whatever JSON type the service sends).\n\n"
      "GET <server>/<funcionURL> (arguments inserted verbatim: an empty\n"
      "funcionURL requests the base URL followed by one slash) and decode the\n"
      "body with json.loads.\n\n"
      "Arguments:\n"
      "  server  base URL with scheme, no trailing slash (text), default \"\".\n"
      "  funcionURL  path below it (text), default \"\".\n"
      "Returns: The decoded value, or a new empty list when the body is not valid JSON.\n"
      "Raises: urllib.error.HTTPError for an HTTP error status (status in .code),\n"
      "urllib.error.URLError (libcurl's text as .reason) when no reply came\n"
      "(server unreachable, connection reset); OSError with the same text when\n"
      "the host replaced either by no exception class.  A URL the interpreter's\n"
      "URL opener refuses before connecting raises its error, and nothing is\n"
      "sent: ValueError \"unknown url type: '...'\" (no scheme), URLError\n"
      "\"unknown url type: <scheme>\" (not http or https) or \"no host given\",\n"
      "http.client.InvalidURL (nonnumeric port; control character or space in\n"
      "the host or path), UnicodeError (a host name with an empty label).\n"
      "Reference: the version service's interface.");
}
