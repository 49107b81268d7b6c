// Quirova.librerias.interfazVok_v23447.transmisionPersianas: reference data
// of the building code for openings with blinds: the July irradiation per
// climate zone and orientation, and the total solar energy transmittance of
// a glazing with its blind lowered.
#include "pyutil/binding.h"

#include "pyutil/module.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "numeric/irradiacion_julio.h"
#include "numeric/persianas.h"
#include "pyutil/host.h"
#include "pyutil/arguments.h"

namespace nb = nanobind;
namespace num = quirova::num;

namespace {

nb::str texto(std::string_view s) { return nb::str(s.data(), s.size()); }

// {zone: {orientation: kWh/m2}} in table order, new Python objects.
nb::dict diccionario_irradiacion_julio() {
  nb::list orientaciones;
  for (std::string_view o : num::kOrientaciones) orientaciones.append(texto(o));
  nb::dict zonas;
  for (const auto& fila : num::kIrradiacionJulio) {
    nb::dict por_orientacion;
    for (std::size_t i = 0; i < num::kNumOrientaciones; ++i)
      por_orientacion[orientaciones[i]] = nb::float_(fila.kwh_m2[i]);
    zonas[texto(fila.zona)] = por_orientacion;
  }
  return zonas;
}

// The colour as text, if it is text (bytes count when ASCII, as byte and
// Unicode text compare equal for the host); nothing otherwise.  `store`
// holds the UTF-8 form where the interpreter keeps none (CPython 2).
std::optional<std::string_view> texto_de(nb::handle color, std::string& store) {
  if (PyUnicode_Check(color.ptr())) {
    try {
      return quirova::py::unicode_utf8(color, store);
    } catch (nb::python_error&) {  // lone surrogates: no colour has them
      return std::nullopt;
    }
  }
  if (PyBytes_Check(color.ptr())) return quirova::py::bytes_of(color);
  return std::nullopt;
}

constexpr const char kDocTransmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas[] = R"(Total solar energy transmittance (fraction) of a glazing with its blind
lowered.  The glazing type follows from U with strict bounds:

  U > 5.0        Vidrio sencillo            0.06 0.11 0.15 0.19
  2.5 < U <= 5.0 Vidrio doble               0.05 0.08 0.11 0.14
  1.8 < U <= 2.5 Vidrio triple              0.04 0.06 0.09 0.11
  U <= 1.8       Vidrio doble bajo emisivo  0.03 0.05 0.08 0.10
                 (blanco, pastel, oscuro, negro)

Arguments:
  U      thermal transmittance of the glazing, W/(m2.K) (required)
  color  colour of the blind: 'blanco' (white, default), 'pastel',
         'oscuro' (dark) or 'negro' (black); exact and case-sensitive
Returns: the transmittance of the table cell, a fraction (float).
Raises: KeyError naming the colour for any other colour; TypeError when
U is not a real number (text, even numeric text, None) or is missing;
ValueError when U is nan (it belongs to no band).
Reference: support document DA DB-HE/1 (2018) of the Spanish building
code, table 12.)";

double transmitancia_con_persianas(nb::handle U, nb::handle color) {
  const double u = quirova::py::real_arg(U, "U");
  if (std::isnan(u)) throw nb::value_error("U must be a number, not nan");
  const auto tipo = num::persianas::tipo_de_vidrio(u);
  std::optional<double> t;
  std::string store;
  if (auto c = texto_de(color, store)) t = num::persianas::transmitancia(tipo, *c);
  if (!t) {
    // The interpreter's KeyError for a missing key: the key itself.
    PyErr_SetObject(PyExc_KeyError, nb::make_tuple(color).ptr());
    throw nb::python_error();
  }
  return *t;
}

constexpr const char kDocModulo[] = R"(Reference data of the building code for openings with blinds.

diccionarioIrradiacionJulio
    {climate zone: {orientation: irradiation}}: the solar irradiation of
    July on a surface of each orientation, in kWh/m2 received over the
    month.  33 zones (A1, A2, A3, A3c, ..., E1c, alpha1..alpha4; there is
    no A1c, A2c or B1, and B2 holds the same values as B2c), each with
    the orientations 'Norte', 'NE', 'Este', 'SE', 'Sur', 'SO', 'Oeste',
    'NO' and 'Techo' (horizontal roof).  Keys match exactly; a missing
    zone or orientation raises KeyError.

transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas(U, color)
    total solar energy transmittance of a glazing with its blind lowered
    (table 12 of the support document DA DB-HE/1).)";

}  // namespace

QUIROVA_MODULE(transmisionPersianas, m) {
  m.doc() = kDocModulo;

  m.attr("diccionarioIrradiacionJulio") = diccionario_irradiacion_julio();

  m.def("transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas",
        &transmitancia_con_persianas, nb::arg("U").none(), nb::arg("color").none() = "blanco",
        nb::sig("def transmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas("
                "U: float, color: str = 'blanco') -> float"),
        kDocTransmitanciaTotalDeEnergiaSolarAcristalamientosConPersianas);
}
