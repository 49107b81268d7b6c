// Quirova.estadoComun: two global slots that belong to the host.
#include "pyutil/binding.h"

#include "pyutil/module.h"

namespace nb = nanobind;

namespace {

constexpr const char kDocModulo[] = R"(Global state slots owned by the host; both start as None.

proyecto: the current project, as the host sets it.
esVersionActualComplemento: whether the add-on is the current version,
as the host last determined it.)";

}  // namespace

QUIROVA_MODULE(estadoComun, m) {
  m.doc() = kDocModulo;
  // The slots exist as None from import on, so code that reads one before the host has set it gets
  // None, not an AttributeError.
  m.attr("proyecto") = nb::none();
  m.attr("esVersionActualComplemento") = nb::none();
}
