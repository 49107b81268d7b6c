// The fuels of the host's installations and the energy vectors the
// certificate writes for them: one table for the certificate writer
// (generators, conversion factors, final energy) and for listasCombustible.
// Plain C++ data, no Python.  Each text is a char array of static storage,
// so the modules can use it as a constant text of their own.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace quirova::certificado {

// The host's identifier of electricity, the one fuel whose energy vector
// is not fixed: it is the electricity system of the building's location.
inline constexpr char kElectricidad[] = "Electricidad";

struct Combustible {
  char identificador[20];  // as the host names it (installations, factor functions)
  char nombre[32];         // its name in listasCombustible.diccCombustibles
  char vector[16];         // the certificate's energy vector; "" for electricity
};

// In the order of listasCombustible.diccCombustibles.
inline constexpr Combustible kCombustibles[] = {
    {"Gas Natural", "Gas Natural", "GasNatural"},
    {"Gasóleo-C", "Gasóleo-C", "GasoleoC"},
    {"Electricidad", "Electricidad", ""},
    {"GLP", "GLP", "GLP"},
    {"Carbón", "Carbón", "Carbon"},
    {"Biocarburante", "Biocarburante", "Biocarburante"},
    {"Biomasa/Renovable", "Biomasa no densificada", "BiomasaOtros"},
    {"BiomasaDens", "Biomasa densificada (pelets)", "BiomasaPellet"},
};

// The fuel whose energy vector is `vector` ("" for electricity).  The throw
// sits behind an if: GCC 10 refuses one that ends a constexpr function.
constexpr const Combustible& de_vector(std::string_view vector) {
  std::size_t i = 0;
  while (i < std::size(kCombustibles) && std::string_view(kCombustibles[i].vector) != vector) ++i;
  if (i == std::size(kCombustibles))
    throw "no fuel has this energy vector";  // a compile-time error in constant expressions
  return kCombustibles[i];
}

// The electricity systems: the energy vector of each and the province
// whose conversion factors the certificate gives for it.
struct SistemaElectrico {
  char vector[28];
  char provincia[16];
};

inline constexpr SistemaElectrico kPeninsular{"ElectricidadPeninsular", "Navarra"};
inline constexpr SistemaElectrico kBaleares{"ElectricidadBaleares", "Illes Balears"};
inline constexpr SistemaElectrico kCanarias{"ElectricidadCanarias", "Las Palmas"};
inline constexpr SistemaElectrico kCeutaYMelilla{"ElectricidadCeutayMelilla", "Ceuta"};

// The province of the Canaries that is not kCanarias.provincia.
inline constexpr char kSantaCruzDeTenerife[] = "Santa Cruz de Tenerife";

}  // namespace quirova::certificado
