// Quirova.librerias.interfazVok_v23447.caes.coeficientesZona: the
// climate-zone coefficient of the energy-savings-certificate (CAE) rules.
#include "pyutil/binding.h"

#include "pyutil/module.h"
#include "pyutil/host.h"

namespace nb = nanobind;
namespace qp = quirova::py;

namespace {

// {zone: coefficient} for the zones A1..E4.
nb::dict dicc_coeficiente_zona_climatica() {
  static const char* const zonas = "ABCDE";
  static const int valores[5][4] = {
      {23, 24, 25, 26}, {30, 31, 32, 33}, {44, 45, 46, 46}, {60, 60, 61, 62}, {74, 74, 75, 76}};
  nb::dict tabla;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) {
      const char code[3] = {zonas[i], static_cast<char>('1' + j), '\0'};
      // Keys and values as the literals of a table written in the host's
      // code: plain text and int on both interpreters.
      qp::set_item(tabla, qp::plain_text(code), qp::int_value(valores[i][j]));
    }
  return tabla;
}

constexpr const char kDocModulo[] = R"(diccCoeficienteZonaClimatica: integer coefficient per HE1 climate zone
(A1..E4; no Canary 'c' zones, no alpha zones).)";

constexpr const char kDocCoeficienteGgradosHora[] = R"(Coefficient of the CAE rules for an HE1 climate zone (a whole number),
looked up in diccCoeficienteZonaClimatica as it is at the call: exactly,
case matters, no trimming.

Arguments:
  zonaClimaticaHE1  climate zone code such as 'C3' (default '')
Returns: the coefficient (int).
Raises: KeyError for a code not in the table (the empty text, Canary 'c'
zones, alpha zones, lower case).
Reference: the energy-savings-certificate (CAE) rules, coefficient per
climate zone of the Spanish building code.)";

}  // namespace

QUIROVA_MODULE(coeficientesZona, m) {
  m.doc() = kDocModulo;

  m.attr("diccCoeficienteZonaClimatica") = dicc_coeficiente_zona_climatica();

  // The function keeps the module's namespace alive, as a Python function
  // keeps its globals: the host may hold it after the module is dropped.
  quirova::py::ModuleGlobals globales(m);
  m.def(
      "coeficienteGgradosHora",
      [globales](nb::object zonaClimaticaHE1) -> nb::object {
        // Read the table at call time, as the module value the host sees.
        return quirova::py::item(globales["diccCoeficienteZonaClimatica"], zonaClimaticaHE1);
      },
      nb::arg("zonaClimaticaHE1").none() = nb::str(""),

      kDocCoeficienteGgradosHora);
}
