// Quirova.enlaceRemoto: the add-on's version check against the version
// service (the same check as miDjangoModel_v122.enlaceRemoto offers).
#include <nanobind/nanobind.h>

#include "pyutil/module.h"
#include "pyutil/remoto.h"

namespace nb = nanobind;
namespace qp = quirova::py;

QUIROVA_MODULE(enlaceRemoto, m) {
  m.doc() =
      "Version check of the add-on against the version service\n"
      "(comprobarVersionActualComplemento).  One blocking GET per call, no time\n"
      "limit; every failure counts as 'current'.";
  m.def(
      "comprobarVersionActualComplemento",
      [](nb::handle versionActual, nb::handle nombreComplemento, nb::handle server) {
        return qp::check_addon_version(versionActual, nombreComplemento, server);
      },
      nb::arg("versionActual").none() = nb::str(""), nb::arg("nombreComplemento").none() = nb::str(""),
      nb::arg("server").none() = nb::str(""),
      nb::sig("def comprobarVersionActualComplemento(versionActual: str = '', "
              "nombreComplemento: str = '', server: str = '') -> tuple"),
      qp::kDocComprobarVersionActualComplemento);
}
