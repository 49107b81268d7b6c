// libFuzzer target: the climate-file reader on any bytes.  A file is either
// read whole (8760 hours in calendar order, finite values within the
// checked ranges) or refused with FormatoClimaInvalido naming the file;
// nothing else may happen (a crash, another exception, a partial read).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "clima/archivo_met.h"

namespace qc = quirova::clima;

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
    check(qc::horas_radiacion(a).size() == a.horas.size());
  } catch (const qc::FormatoClimaInvalido& e) {
    check(std::string_view(e.what()).substr(0, origen.size() + 2) == origen + ": ");
    check(e.ruta() == origen);
  }
  return 0;
}
