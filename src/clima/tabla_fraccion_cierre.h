// The blinds-down time fraction table of the module fraccionCierre, computed
// from the reference climate files: for each climate zone, activation
// threshold (W/m2) and orientation, the twelve monthly fractions of the
// month's irradiation received while the irradiance on the opening exceeds
// the threshold (blinds lowered).
//
// Text layout: a header line with the fifteen column names, then one line
// per row: zone, threshold ("200", "300", "500"), orientation and the twelve
// fractions January to December as short decimals ("0", "0.05", "0.7",
// "1"), fields separated by exactly four spaces, lines ended by a line feed.
// Rows come in three blocks (thresholds 200, 300, 500), each a list of zones
// in a fixed order, each zone with the nine orientations "Techo", "NE",
// "Este", "SE", "Sur", "SO", "Oeste", "NO", "Norte" (846 rows).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "clima/archivo_met.h"

namespace quirova::clima {

inline constexpr std::size_t kFilasFraccionCierre = 846;

// Column names of the header line.
extern const std::array<std::string_view, 15> kColumnasFraccionCierre;

// Orientation labels of each zone's nine rows, in row order.
extern const std::array<std::string_view, 9> kOrientacionesFraccionCierre;

// One block: a threshold and its zones, in row order.
struct BloqueFraccionCierre {
  int umbral;  // W/m2
  std::vector<std::string_view> zonas;
};
const std::vector<BloqueFraccionCierre>& bloques_fraccion_cierre();

// Name of the reference climate file of a zone: "zonaD3.met", "zonaA1c.met";
// the alpha zones are "zonaAlfa1c.met" ... "zonaAlfa4c.met".
std::string archivo_clima_de_zona(std::string_view zona);

// A fraction rounded to two decimals, as the table writes it: "0", "0.05",
// "0.7", "1" (no trailing zeros, no exponent).
std::string texto_fraccion(double fraccion);

// The whole table text, computed from the files of `carpeta` (the folder of
// the zone files) with the published tables' conventions.  Every zone file
// is read once.  Throws what lee_archivo_met throws.
std::string genera_tabla_fraccion_cierre(const std::string& carpeta);

}  // namespace quirova::clima
