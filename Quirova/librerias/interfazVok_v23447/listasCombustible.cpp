// Quirova.librerias.interfazVok_v23447.listasCombustible: fuel names by the
// host's fuel identifier, from the certificate's fuel table
// (certificado/combustibles.h).
#include "pyutil/binding.h"

#include "certificado/combustibles.h"
#include "pyutil/module.h"

namespace nb = nanobind;

namespace {

// {fuel identifier: fuel name} of the certificate's fuel table.
nb::dict dicc_combustibles() {
  nb::dict d;
  for (const auto& c : quirova::certificado::kCombustibles)
    d[nb::str(c.identificador)] = nb::str(c.nombre);
  return d;
}

constexpr const char kDocModulo[] = R"(diccCombustibles: dict from the host's fuel identifier to the fuel name
written in the certificate (both str).)";

}  // namespace

QUIROVA_MODULE(listasCombustible, m) {
  m.doc() = kDocModulo;
  m.attr("diccCombustibles") = dicc_combustibles();
}
