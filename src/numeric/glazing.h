// Simplified glazing: the equivalent glass layer of a window given by its
// thermal transmittance U (W/(m2 K)) and its normal-incidence solar heat gain
// coefficient SHGC (g), after the simple window model of the EnergyPlus 9.1
// Engineering Reference (Eq. 7.135 to 7.147 and 7.150), and the monthly
// solar factor of such a window on an oriented surface.
//
// Arithmetic follows the interpreter's float rules (checked_math.h): a
// logarithm or inverse cosine outside its domain throws MathDomainError, a
// zero divisor FloatDivisionByZero, an overflowing power FloatPowerOverflow.
// Nothing is validated beyond that.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>

namespace quirova::num {

// Resistances in m2 K/W.
double rIw(double U);  // inside surface, winter (Eq. 7.135)
double rOw(double U);  // outside surface, winter (Eq. 7.136)
double rLw(double U);  // bare layer: 1/U - rIw - rOw (Eq. 7.138)

// Thickness (m) of the equivalent layer: 0.002 when 1/rLw > 7.0, otherwise
// 0.05914 - 0.00714/rLw (Eq. 7.139).
double determineLayerThickness(double U);

// Conductivity (W/(m K)) of the equivalent layer: thickness / rLw (Eq. 7.140).
double determineLayerThermalConductivity(double U);

// Solar transmittance T_sol at normal incidence (Eq. 7.141 to 7.144): the
// high-U correlation above U 4.5, the low-U one below 3.4, linear
// interpolation in U between (inclusive).
double determineLayerSolarTransmittance(double U, double SHGC);

// Summer surface resistances (Eq. 7.145), same three U bands.
double rIs(double U, double SHGC);
double rOs(double U, double SHGC);

// Fraction N of the absorbed solar heat flowing inwards (Eq. 7.146).
double inwardFlowingFraction(double U, double SHGC);

// Solar reflectance R_sol of either face at normal incidence (Eq. 7.147).
double solarReflectances(double U, double SHGC);

// Angular modifiers (Eq. 7.150): ratio of the transmittance (reflectance) at
// an angle of incidence (rad) to its value at normal incidence, from the two
// grouped curves J and C, fourth-degree polynomials in cos(angle).
//
// Transmittance: curve J for U >= 4.54, curve C for U <= 3.41, linear in U
// between.  Reflectance: curve J for SHGC >= 0.35, curve C below.  A nan U
// (SHGC) satisfies no band and gives no value.
std::optional<double> transmisionNormalizada(double U, double anguloIncidencia);
std::optional<double> reflexionNormalizada(double SHGC, double anguloIncidencia);

// One month of the calculated solar factor: the value, or `esG` when the
// month keeps the window's normal-incidence g unchanged (the limit to g, or
// the surface azimuth outside that day's sunrise-to-sunset hour angles).
struct FactorSolarMes {
  double valor;
  bool esG;
};

// Thrown by factorSolarCalculado when an angular modifier has no value (U or
// g is nan) and must be multiplied.
struct ModificadorSinValor : std::domain_error {
  ModificadorSinValor() : std::domain_error("angular modifier without value (U or g is nan)") {}
};

// Solar factor of a window (U, g) on a surface of azimuth
// `anguloOrientacion`, tilt `inclinacionSuperficie` at `latitud` (rad), for
// `n` characteristic days given by their declinations, at the instant whose
// hour angle equals the azimuth.  Per month: T_sol and R_sol scaled by the
// angular modifiers, the absorbed rest (not below 0) weighted by N, limited
// to g; g itself when the azimuth is not strictly between sunrise and sunset.
// Writes `n` entries to `salida`.  Errors surface in this order: incidence
// angles, layer quantities (T_sol, R_sol, N), missing modifiers, sunrise and
// sunset.
void factorSolarCalculado(double U, double g, double anguloOrientacion,
                          double inclinacionSuperficie, double latitud,
                          const double* declinaciones, std::size_t n, FactorSolarMes* salida);

}  // namespace quirova::num
