// ...ISO52016.climasCargados: the host's climate tables, loaded at import
// from "clima.dump" in the folder named by noPyd.rutaActual.
#include "pyutil/binding.h"

#include "datos/pickle_reader_py.h"
#include "pyutil/host.h"
#include "pyutil/module.h"

namespace nb = nanobind;
namespace qp = quirova::py;

namespace {

constexpr const char kDocModulo[] = R"(Climate tables loaded once, at import, from rutaActual/clima.dump.

climas: the climates (first pickled value).
valoresMensuales: the monthly climate values (second pickled value).
rutaActual: the data folder, from the host module noPyd.
null: None, under the name of the JSON literal.)";

}  // namespace

QUIROVA_MODULE(climasCargados, m) {
  m.doc() = kDocModulo;
  nb::object ruta = qp::attr(qp::import_module("noPyd"), "rutaActual");
  m.attr("rutaActual") = ruta;
  m.attr("null") = nb::none();
  // The file name is plain text: joined to the host's byte-text folder on
  // CPython 2 it gives a byte-text path, as the host's os.path.join does.
  nb::tuple v = quirova::datos::load_pickles(qp::path_join({ruta, qp::text("clima.dump")}), 2);
  m.attr("climas") = v[0];
  m.attr("valoresMensuales") = v[1];
}
