// ...ISO52016.horariosCargados: the host's calendars, loaded at import
// from "calendarios.dump" in the folder named by noPyd.rutaActual.
#include "pyutil/binding.h"

#include "datos/pickle_reader_py.h"
#include "pyutil/host.h"
#include "pyutil/module.h"

namespace nb = nanobind;
namespace qp = quirova::py;

namespace {

constexpr const char kDocModulo[] = R"(Calendar tables loaded once, at import, from rutaActual/calendarios.dump.

calendarios, periodosAnuales, periodosDiarios: the three pickled values
in file order.
null, false, true: None, False, True, under the names of the JSON literals.
rutaActual: the data folder, from the host module noPyd.)";

}  // namespace

QUIROVA_MODULE(horariosCargados, m) {
  m.doc() = kDocModulo;
  nb::object ruta = qp::attr(qp::import_module("noPyd"), "rutaActual");
  m.attr("rutaActual") = ruta;
  m.attr("null") = nb::none();
  m.attr("false") = nb::bool_(false);
  m.attr("true") = nb::bool_(true);
  // The file name is plain text: joined to the host's byte-text folder on
  // CPython 2 it gives a byte-text path, as the host's os.path.join does.
  nb::tuple v = quirova::datos::load_pickles(qp::path_join({ruta, qp::text("calendarios.dump")}), 3);
  m.attr("calendarios") = v[0];
  m.attr("periodosAnuales") = v[1];
  m.attr("periodosDiarios") = v[2];
}
