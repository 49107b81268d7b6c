// Quirova.estadoComun: two global slots that belong to the host.
#include "pyutil/binding.h"

#include "pyutil/module.h"

namespace nb = nanobind;

QUIROVA_MODULE(estadoComun, m) {
  m.doc() =
      "Global state slots owned by the host; both start as None.\n\n"
      "proyecto: the current project, as the host sets it.\n"
      "esVersionActualComplemento: whether the add-on is the current version,\n"
      "as the host last determined it.";
  m.attr("proyecto") = nb::none();
  m.attr("esVersionActualComplemento") = nb::none();
}
