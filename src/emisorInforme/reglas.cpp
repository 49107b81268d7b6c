/*
 * Turns host values into the certificate's fixed words and sums, comparing through the interpreter
 * so that the host object's own == decides. No state passes between calls except the fuel table,
 * which vector_de_combustible builds on first use and then shares.
 */
#include "emisorInforme/reglas.h"

#include "emisorInforme/arithmetic.h"

namespace quirova::emisor {

namespace cert = quirova::certificado;

bool es_residencial(nb::handle programa) { return qp::equal(programa, qp::text("Residencial")); }

nb::str sistema_extrapeninsular(nb::handle provincia) {
  if (qp::equal(provincia, qp::text(cert::kBaleares.provincia)))
    return qp::unicode_text(cert::kBaleares.vector);
  if (qp::equal(provincia, qp::text(cert::kCanarias.provincia)) ||
      qp::equal(provincia, qp::text(cert::kSantaCruzDeTenerife)))
    return qp::unicode_text(cert::kCanarias.vector);
  return qp::unicode_text(cert::kCeutaYMelilla.vector);
}

nb::object vector_de_combustible(nb::handle combustible) {
  // Fuel -> energy vector of the fuels with a fixed one (made once).
  static PyObject* vectores = [] {
    nb::dict t;
    for (const cert::Combustible& c : cert::kCombustibles)
      if (c.vector[0]) t[qp::unicode_text(c.identificador)] = qp::text(c.vector);
    // Giving up the reference leaves no owner, so no destructor touches Python after the
    // interpreter has shut down.
    return t.release().ptr();  // kept for the life of the process
  }();
  return qp::item(vectores, combustible);
}

nb::str modo_obtencion(nb::handle modo) {
  // The order of the tests matters: a text holding both fragments gives "Usuario". Matching a
  // fragment accepts "Conocido" and "Conocida" alike.
  if (qp::contains(modo, qp::text("Conocid"))) return qp::text("Usuario");
  if (qp::contains(modo, qp::text("Estim"))) return qp::text("Estimado");
  return qp::text("PorDefecto");
}

nb::object demanda_global(nb::handle resultados) {
  return add(add(qp::attr(resultados, "ddaBrutaCal"), qp::attr(resultados, "ddaBrutaRef")),
             qp::attr(resultados, "ddaBrutaACS"));
}

}  // namespace quirova::emisor
