// What the certificate decides from the host's data, each rule once: the
// building's use, the electricity system of its location, the energy
// vector of a fuel, the obtaining mode of a value and the global demand.
// Each compares with the interpreter's == (qp::equal), so host texts of
// any kind behave as they would in Python.
#pragma once

#include "pyutil/binding.h"

#include "certificado/combustibles.h"
#include "pyutil/host.h"

namespace quirova::emisor {

namespace nb = nanobind;
namespace qp = quirova::py;

// Whether a building's use (its `programa`) is housing: equal to
// "Residencial".  Any other value, another letter case included, is a
// tertiary use.
bool es_residencial(nb::handle programa);

// The electricity system of a location off the peninsula, by its
// province: Baleares for "Illes Balears", Canarias for "Las Palmas" and
// "Santa Cruz de Tenerife", Ceuta y Melilla for any other.
nb::str sistema_extrapeninsular(nb::handle provincia);

// The electricity system of a building's location, the energy vector of
// its electricity (Unicode text, u"ElectricidadPeninsular" ...):
// peninsular when `extrapeninsular` == False, else that of the province.  `provincia()` is read only when the flag does not
// decide.
template <class LeeProvincia>
nb::str sistema_electrico(nb::handle extrapeninsular, LeeProvincia&& provincia) {
  if (qp::equal(extrapeninsular, Py_False))
    return qp::unicode_text(certificado::kPeninsular.vector);
  return sistema_extrapeninsular(provincia());
}

// The energy vector of a fuel of the host (certificado/combustibles.h):
// for "Electricidad" the system `sistema()` gives, for any other fuel the
// table's vector (plain text, "GasoleoC"), the table's keys being the
// host's Unicode fuel names (u"Gasóleo-C"); KeyError for a fuel outside
// the table.
nb::object vector_de_combustible(nb::handle combustible);
template <class SistemaElectrico>
nb::object vector_energetico(nb::handle combustible, SistemaElectrico&& sistema) {
  if (qp::equal(combustible, qp::unicode_text(certificado::kElectricidad))) return sistema();
  return vector_de_combustible(combustible);
}

// getModoObtencion: "Usuario" when `modo` contains "Conocid", else
// "Estimado" when it contains "Estim", else "PorDefecto".
nb::str modo_obtencion(nb::handle modo);

// The global demand of a results object: ddaBrutaCal + ddaBrutaRef +
// ddaBrutaACS, added left to right.
nb::object demanda_global(nb::handle resultados);

}  // namespace quirova::emisor
