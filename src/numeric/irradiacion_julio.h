// Solar irradiation of July on each orientation, per climate zone of the
// building code (kWh/m² received over the month; "Techo" is the horizontal
// roof).  This is the one copy of the table: the Python module
// transmisionPersianas exposes it as diccionarioIrradiacionJulio.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "numeric/orientaciones.h"

namespace quirova::num {

struct IrradiacionJulioZona {
  std::string_view zona;                         // climate zone code, e.g. "C3", "A3c", "alpha2"
  std::array<double, kNumOrientaciones> kwh_m2;  // in the order of kOrientaciones
};

inline constexpr std::size_t kNumZonasIrradiacionJulio = 33;

// The zones in table order.  There is no A1c, A2c or B1 row; B2 and B2c
// carry the same values.
extern const std::array<IrradiacionJulioZona, kNumZonasIrradiacionJulio> kIrradiacionJulio;

// Irradiation of July for a zone and orientation (exact, case-sensitive
// names), or nothing when the table has no such zone or orientation.
std::optional<double> irradiacion_julio(std::string_view zona, std::string_view orientacion);

}  // namespace quirova::num
