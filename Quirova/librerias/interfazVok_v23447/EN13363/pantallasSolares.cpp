// Quirova.librerias.interfazVok_v23447.EN13363.pantallasSolares: total
// solar energy transmittance of a glazing with a solar protection device,
// by the simplified method of EN 13363-1.
#include "pyutil/binding.h"

#include "pyutil/module.h"

#include "numeric/en13363.h"
#include "pyutil/arguments.h"

namespace nb = nanobind;
namespace en = quirova::num::en13363;
using quirova::py::real_arg;

namespace {

using Formula = double (*)(double, double, double, double);

// Converts the four arguments and evaluates `f`; a zero divisor becomes
// the interpreter's ZeroDivisionError (the module's float error translator).
template <Formula f>
double gt(nb::handle Ug, nb::handle g, nb::handle T_eB, nb::handle R_eB) {
  // The declarators are evaluated left to right, so with several bad arguments the error raised is
  // that of the first in the order Ug, g, T_eB, R_eB. Moving the conversions into the call of f
  // would lose that, since C++ leaves the order of call arguments open.
  const double ug = real_arg(Ug, "Ug"), gg = real_arg(g, "g");
  const double t = real_arg(T_eB, "T_eB"), r = real_arg(R_eB, "R_eB");
  return f(ug, gg, t, r);
}

// Joined to the docstrings below by literal concatenation, so it must stay a string literal; it
// has no newline at its end and therefore comes last.
#define ARGUMENTOS                                                                   \
  "Arguments (by position or by name; all optional, but Ug must be given):\n"       \
  "  Ug    thermal transmittance of the glazing, W/(m2.K) (default 0.0)\n"           \
  "  g     total solar energy transmittance of the glazing alone at normal\n"       \
  "        incidence, fraction 0..1 (default 0.0)\n"                                 \
  "  T_eB  solar transmittance of the device, fraction (default 0.0)\n"            \
  "  R_eB  solar reflectance of the device on the side facing the sun,\n"           \
  "        fraction (default 0.1)\n\n"                                               \
  "Returns: g_t, the total solar energy transmittance of glazing plus device\n"     \
  "(fraction, float).  Values are not checked against a physical range and\n"      \
  "the result is not limited: T_eB + R_eB > 1 gives a negative absorptance\n"      \
  "1 - T_eB - R_eB, used as it comes.\n\n"                                          \
  "Raises: ZeroDivisionError('float division by zero') when Ug is 0 (also\n"       \
  "when it is left out) or when the reciprocal of the heat transfer sum\n"         \
  "cannot be taken; TypeError when an argument is not a real number (text,\n"      \
  "even numeric text, None, complex) or on a wrong number of arguments or an\n"   \
  "unknown keyword.\n\n"                                                              \
  "Reference: EN 13363-1, simplified method."

// One g_t function of the module: the four arguments by position or by
// name, each with its default; None reaches real_arg for a clear TypeError.
template <Formula f>
void definir(nb::module_& m, const char* nombre, const char* firma, const char* doc) {
  // The binding takes plain handles, so the readable signature comes only from firma. The defaults
  // here and those written in FIRMA are separate texts: change both together, or help() will show
  // values the call does not use.
  m.def(nombre, &gt<f>, nb::arg("Ug").none() = 0.0, nb::arg("g").none() = 0.0,
        nb::arg("T_eB").none() = 0.0, nb::arg("R_eB").none() = 0.1, nb::sig(firma), doc);
}

// The argument must be a string literal, not a variable, because it is concatenated with its
// neighbours at compile time.
#define FIRMA(nombre) \
  "def " nombre "(Ug: float = 0.0, g: float = 0.0, T_eB: float = 0.0, R_eB: float = 0.1) -> float"

constexpr const char kDocModulo[] = R"(Total solar energy transmittance g_t of a glazing combined with a solar
protection device (blind, screen, awning), by the simplified method of
EN 13363-1:

  dispositivoProteccionSolarExterior        device outside the glazing
  dispositivoProteccionSolarInterior        device inside the glazing
  dispositivoProteccionSolarInteriorLamas45 inside venetian blind, slats at 45 deg)";

// By this formula, Ug = 2, g = 0.6, T_eB = 0.2 and R_eB = 0.5 give alpha_eB = 0.3 and G = 1/(0.5 +
// 0.2 + 0.1) = 1.25, so g_t = 0.12 + 0.0375 + 0.02 = 0.1775.
constexpr const char kDocDispositivoProteccionSolarExterior[] = R"(g_t of a glazing with a solar protection device OUTSIDE it (EN 13363-1
simplified method, G1 = 5 and G2 = 10 W/(m2.K)):

  alpha_eB = 1 - T_eB - R_eB            absorptance of the device
  G = 1 / (1/Ug + 1/G1 + 1/G2)          W/(m2.K)
  g_t = T_eB*g + alpha_eB*G/G2 + T_eB*(1 - g)*G/G1

)" ARGUMENTOS;

// With the same inputs as the example above, G = 1/(0.5 + 1/30) = 1.875 and g_t = 0.6*(1 - 0.3 -
// 0.01875) = 0.40875: indoors the device stops much less heat.
constexpr const char kDocDispositivoProteccionSolarInterior[] = R"(g_t of a glazing with a solar protection device INSIDE it (EN 13363-1
simplified method, G2 = 30 W/(m2.K)):

  alpha_eB = 1 - T_eB - R_eB            absorptance of the device
  G = 1 / (1/Ug + 1/G2)                 W/(m2.K)
  g_t = g * (1 - g*R_eB - alpha_eB*G/G2)

)" ARGUMENTOS;

// Both corrections start from the uncorrected pair. T_eB = 0.2 and R_eB = 0.5 become 0.205 and
// 0.445, alpha_eB is 0.35, and with Ug = 2 and g = 0.6 the result is about 0.4267.
constexpr const char kDocDispositivoProteccionSolarInteriorLamas45[] = R"(g_t of a glazing with an INSIDE venetian blind whose slats stand at 45
degrees.  The blind's properties are first corrected,

  T_eBcorr = 0.65*T_eB + 0.15*R_eB
  R_eBcorr = R_eB * (0.75 + 0.7*T_eB)

and then used as for dispositivoProteccionSolarInterior (G2 = 30 W/(m2.K)):

  alpha_eB = 1 - T_eBcorr - R_eBcorr
  G = 1 / (1/Ug + 1/G2)
  g_t = g * (1 - g*R_eBcorr - alpha_eB*G/G2)

)" ARGUMENTOS;

}  // namespace

QUIROVA_MODULE(pantallasSolares, m) {
  m.doc() = kDocModulo;

  // The template argument alone selects the formula; the name, signature and docstring are only
  // text, so a mismatched set would still compile.
  definir<en::dispositivo_exterior>(
      m, "dispositivoProteccionSolarExterior", FIRMA("dispositivoProteccionSolarExterior"),
      kDocDispositivoProteccionSolarExterior);

  definir<en::dispositivo_interior>(
      m, "dispositivoProteccionSolarInterior", FIRMA("dispositivoProteccionSolarInterior"),
      kDocDispositivoProteccionSolarInterior);

  definir<en::dispositivo_interior_lamas45>(
      m, "dispositivoProteccionSolarInteriorLamas45", FIRMA("dispositivoProteccionSolarInteriorLamas45"),
      kDocDispositivoProteccionSolarInteriorLamas45);
}
