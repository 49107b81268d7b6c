/*
 * Builds the text table of blinds-down fractions from the zones' climate files. The block list
 * fixes which zones are computed and the order of the rows. genera_tabla_fraccion_cierre first
 * stores the monthly sums of each zone for all thresholds, then writes the rows from them.
 * Orientations and thresholds are matched to the sums by position, so their order must be the same
 * in both passes.
 */
#include "clima/tabla_fraccion_cierre.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "numeric/irradiacion_solar.h"

namespace quirova::clima {

namespace ir = num::irradiacion;

const std::array<std::string_view, 15> kColumnasFraccionCierre = {
    "zonaClimatica", "umbralActivacionProteccionSolar", "orientacion", "enero", "febrero",
    "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre", "octubre", "noviembre",
    "diciembre"};

const std::array<std::string_view, 9> kOrientacionesFraccionCierre = {
    "Techo", "NE", "Este", "SE", "Sur", "SO", "Oeste", "NO", "Norte"};

const std::vector<BloqueFraccionCierre>& bloques_fraccion_cierre() {
  static const std::vector<std::string_view> k300 = {
      "E1c", "E1", "D3c", "D3", "D2c", "D2", "D1c", "D1", "C4c", "C4", "C3c",
      "C3", "C2c", "C2", "C1c", "C1", "B4c", "B4", "B3c", "B3", "B2c", "B1c",
      "alpha4", "alpha3", "alpha2", "alpha1", "A4c", "A4", "A3c", "A3", "A2c"};
  static const std::vector<BloqueFraccionCierre> kBloques = [] {
    std::vector<BloqueFraccionCierre> b;
    b.push_back({200, {"D3", "D2c", "D2", "D1c", "D1", "C4c", "C4", "C3c", "C3", "C2c", "C2",
                       "C1c", "C1", "B4c", "B4", "B3c", "B3", "B2c", "B1c", "alpha4", "alpha3",
                       "alpha2", "alpha1", "A4c", "A4", "D3c", "E1c", "E1", "A3c", "A3", "A1c"}});
    b.push_back({300, k300});
    b.push_back({500, k300});
    // The 500 block alone has both A1c and A2c: 32 zones against 31 in each other block, and 94
    // zones by nine orientations give the 846 rows.
    b.back().zonas.push_back("A1c");
    return b;
  }();
  return kBloques;
}

std::string archivo_clima_de_zona(std::string_view zona) {
  if (zona.substr(0, 5) == "alpha") return "zonaAlfa" + std::string(zona.substr(5)) + "c.met";
  return "zona" + std::string(zona) + ".met";
}

std::string texto_fraccion(double fraccion) {
  // Working in whole hundredths lets zeros be dropped exactly: 0.7 gives 70 and "0.7", 0.05 gives
  // 5 and "0.05", 0.996 gives 100 and "1". A tiny negative such as -0.004 gives 0, so no "-0"
  // appears.
  const long long c = std::llround(fraccion * 100.0);  // hundredths, halves away from zero
  std::string r = c < 0 ? "-" : "";
  const long long a = c < 0 ? -c : c;
  r += std::to_string(a / 100);
  const long long resto = a % 100;
  if (resto != 0) {
    r += '.';
    r += static_cast<char>('0' + resto / 10);
    if (resto % 10 != 0) r += static_cast<char>('0' + resto % 10);
  }
  return r;
}

std::string genera_tabla_fraccion_cierre(const std::string& carpeta) {
  const auto& conv = ir::kTablasPublicadas;
  const std::vector<double> umbrales = {200.0, 300.0, 500.0};
  std::vector<ir::Superficie> superficies;
  for (auto o : kOrientacionesFraccionCierre) superficies.push_back(*ir::superficie_de_etiqueta(o, conv));

  // Every zone of the table, computed once for the three thresholds.
  std::map<std::string_view, std::vector<ir::SumasMensuales>> sumas;
  // An empty folder must not gain a slash, which would turn the relative file names into paths
  // from the root.
  const std::string base = carpeta.empty() || carpeta.back() == '/' ? carpeta : carpeta + "/";
  for (const auto& bloque : bloques_fraccion_cierre())
    for (auto zona : bloque.zonas) {
      // Most zones recur in several blocks; their file is read only the first time.
      if (sumas.count(zona)) continue;
      const ArchivoMet a = lee_archivo_met(base + archivo_clima_de_zona(zona));
      sumas[zona] = ir::sumas_mensuales(horas_radiacion(a), a.latitud, superficies, umbrales, conv);
    }

  const std::string sep = "    ";
  std::string r;
  r.reserve(100 * (kFilasFraccionCierre + 1));
  for (std::size_t i = 0; i < kColumnasFraccionCierre.size(); ++i) {
    if (i) r += sep;
    r += kColumnasFraccionCierre[i];
  }
  r += '\n';
  for (const auto& bloque : bloques_fraccion_cierre()) {
    // Position of the block's threshold in umbrales. A threshold missing there would give 3, past
    // the last one computed, so a new block needs its value added to umbrales too.
    const auto u = static_cast<std::size_t>(
        std::find(umbrales.begin(), umbrales.end(), bloque.umbral) - umbrales.begin());
    for (auto zona : bloque.zonas)
      for (std::size_t o = 0; o < kOrientacionesFraccionCierre.size(); ++o) {
        r += zona;
        r += sep + std::to_string(bloque.umbral) + sep;
        r += kOrientacionesFraccionCierre[o];
        for (int m = 0; m < ir::kMeses; ++m) r += sep + texto_fraccion(sumas[zona][o].fraccion(u, m));
        r += '\n';
      }
  }
  return r;
}

}  // namespace quirova::clima
