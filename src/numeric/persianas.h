// Total solar energy transmittance of a glazing with its blind lowered, from
// the glazing's U-value and the blind's colour (table 12 of the building
// code's support document DA DB-HE/1, 2018 edition).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quirova::num::persianas {

// "Vidrio sencillo", "Vidrio doble", "Vidrio triple", "Vidrio doble bajo emisivo".
enum class TipoVidrio { Sencillo, Doble, Triple, DobleBajoEmisivo };

// Glazing type for a thermal transmittance U in W/(m²·K): U > 5.0 single,
// else U > 2.5 double, else U > 1.8 triple, else low-emissivity double.
// All bounds are strict (U = 5.0 is double glazing).  A NaN U fails every
// test and lands in the last band; callers reject it first.
TipoVidrio tipo_de_vidrio(double U);

inline constexpr std::size_t kNumColores = 4;
// Blind colours: white, pastel, dark, black.
inline constexpr std::array<std::string_view, kNumColores> kColores = {"blanco", "pastel", "oscuro",
                                                                      "negro"};

// Transmittance (fraction) of a glazing type with a blind of the given
// colour (exact, case-sensitive), or nothing for an unknown colour.
std::optional<double> transmitancia(TipoVidrio tipo, std::string_view color);

}  // namespace quirova::num::persianas
