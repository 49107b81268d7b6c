// Orientations of an opening, as the host names them: the eight compass
// directions of a vertical surface and "Techo" for horizontal roof glazing.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace quirova::num {

inline constexpr std::size_t kNumOrientaciones = 9;

// In the order the climate tables list them.
inline constexpr std::array<std::string_view, kNumOrientaciones> kOrientaciones = {
    "Norte", "NE", "Este", "SE", "Sur", "SO", "Oeste", "NO", "Techo"};

// Position of `nombre` in kOrientaciones (exact, case-sensitive match).
inline std::optional<std::size_t> indice_orientacion(std::string_view nombre) {
  for (std::size_t i = 0; i < kNumOrientaciones; ++i)
    if (kOrientaciones[i] == nombre) return i;
  return std::nullopt;
}

}  // namespace quirova::num
