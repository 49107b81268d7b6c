// Quirova.librerias.interfazVok_v23447.listasCombustible: fuel names by the
// host's fuel identifier.
#include <nanobind/nanobind.h>

#include "pyutil/module.h"

namespace nb = nanobind;

QUIROVA_MODULE(listasCombustible, m) {
  m.doc() =
      "diccCombustibles: dict from the host's fuel identifier to the fuel name\n"
      "written in the certificate (both str).";
  static const char* const pares[][2] = {
      {"Gas Natural", "Gas Natural"},
      {"Gas\xc3\xb3leo-C", "Gas\xc3\xb3leo-C"},
      {"Electricidad", "Electricidad"},
      {"GLP", "GLP"},
      {"Carb\xc3\xb3n", "Carb\xc3\xb3n"},
      {"Biocarburante", "Biocarburante"},
      {"Biomasa/Renovable", "Biomasa no densificada"},
      {"BiomasaDens", "Biomasa densificada (pelets)"},
  };
  nb::dict d;
  for (const auto& p : pares) d[nb::str(p[0])] = nb::str(p[1]);
  m.attr("diccCombustibles") = d;
}
