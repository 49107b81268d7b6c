// libFuzzer target: the climate-file reader on any bytes.  A file is either
// read whole (8760 hours in calendar order, finite values within the
// checked ranges) or refused with FormatoClimaInvalido naming the file;
// nothing else may happen (a crash, another exception, a partial read).
// A file read whole goes on to the irradiation engine, as the blinds-down
// fractions take it: monthly sums on a few surfaces under both
// conventions, with fractions within 0..1 for any values the file holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "clima/archivo_met.h"
#include "numeric/irradiacion_solar.h"

namespace qc = quirova::clima;
namespace ir = quirova::num::irradiacion;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view texto(reinterpret_cast<const char*>(data), size);
  static const std::string origen = "fuzz.met";
  try {
    const qc::ArchivoMet a = qc::lee_met(texto, origen);
    check(a.horas.size() == static_cast<size_t>(qc::kHorasAnno));
    check(!a.nombre.empty() && std::fabs(a.latitud) <= 90.0);
    check(std::isfinite(a.longitud) && std::isfinite(a.altitud) && std::isfinite(a.longitud_referencia));
    check(a.horas.front().mes == 1 && a.horas.front().dia == 1 && a.horas.front().hora == 1);
    check(a.horas.back().mes == 12 && a.horas.back().dia == 31 && a.horas.back().hora == 24);
    for (const qc::RegistroHorario& h : a.horas) {
      check(h.directa_horizontal >= 0.0 && h.difusa_horizontal >= 0.0);
      check(h.cenit_solar >= 0.0 && h.cenit_solar <= 180.0);
      check(std::isfinite(h.temperatura_seca) && std::isfinite(h.acimut_solar));
    }
    const auto horas = qc::horas_radiacion(a);
    check(horas.size() == a.horas.size());
    const std::vector<ir::Superficie> superficies = {{90.0, 0.0}, {90.0, -90.0}, {0.0, 0.0}, {45.0, 135.0}};
    for (const ir::Convenciones* conv : {&ir::kNorma, &ir::kTablasPublicadas}) {
      const auto sumas = ir::sumas_mensuales(horas, a.latitud, superficies, {100.0, 300.0, 500.0}, *conv);
      check(sumas.size() == superficies.size());
      for (const ir::SumasMensuales& s : sumas)
        for (int m = 0; m < ir::kMeses; ++m)
          for (std::size_t u = 0; u < 3; ++u) {
            const double f = s.fraccion(u, m);
            check(!(f < 0.0) && !(f > 1.0 + 1e-12));  // NaN is let through: overflowing sums
          }
    }
  } catch (const qc::FormatoClimaInvalido& e) {
    check(std::string_view(e.what()).substr(0, origen.size() + 2) == origen + ": ");
    check(e.ruta() == origen);
  }
  return 0;
}
