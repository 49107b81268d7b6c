#include "numeric/persianas.h"

namespace quirova::num::persianas {

namespace {

// Rows in TipoVidrio order, columns in kColores order.
constexpr double kTabla[4][kNumColores] = {
    {0.06, 0.11, 0.15, 0.19},  // Vidrio sencillo
    {0.05, 0.08, 0.11, 0.14},  // Vidrio doble
    {0.04, 0.06, 0.09, 0.11},  // Vidrio triple
    {0.03, 0.05, 0.08, 0.10},  // Vidrio doble bajo emisivo
};

}  // namespace

TipoVidrio tipo_de_vidrio(double U) {
  if (U > 5.0) return TipoVidrio::Sencillo;
  if (U > 2.5) return TipoVidrio::Doble;
  if (U > 1.8) return TipoVidrio::Triple;
  return TipoVidrio::DobleBajoEmisivo;
}

std::optional<double> transmitancia(TipoVidrio tipo, std::string_view color) {
  for (std::size_t c = 0; c < kNumColores; ++c)
    if (kColores[c] == color) return kTabla[static_cast<int>(tipo)][c];
  return std::nullopt;
}

}  // namespace quirova::num::persianas
