// Quirova.librerias.interfazVok_v23447.listasCombustible: fuel names by the
// host's fuel identifier, from the certificate's fuel table
// (certificado/combustibles.h).
#include "pyutil/binding.h"

#include "certificado/combustibles.h"
#include "pyutil/module.h"

namespace nb = nanobind;

QUIROVA_MODULE(listasCombustible, m) {
  m.doc() =
      "diccCombustibles: dict from the host's fuel identifier to the fuel name\n"
      "written in the certificate (both str).";
  nb::dict d;
  for (const auto& c : quirova::certificado::kCombustibles)
    d[nb::str(c.identificador)] = nb::str(c.nombre);
  m.attr("diccCombustibles") = d;
}
