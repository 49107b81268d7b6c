// Total solar energy transmittance g_t of a glazing combined with a solar
// protection device (blind, screen, awning), by the simplified method of
// EN 13363-1.
//
// Arguments, all doubles:
//   Ug    thermal transmittance of the glazing, W/(m²·K)
//   g     total solar energy transmittance of the glazing alone, at normal
//         incidence (fraction)
//   T_eB  solar transmittance of the device (fraction)
//   R_eB  solar reflectance of the device, on the side facing the incident
//         radiation (fraction)
// The result g_t is a fraction.  Nothing is checked against a physical range
// and the result is not limited: a device with T_eB + R_eB > 1 gets a
// negative absorptance and it is used as it comes.  The operations run in
// the order written in en13363.cpp, as IEEE doubles, so the results match the
// same formulas evaluated in the interpreter bit for bit.
#pragma once

namespace quirova::num::en13363 {

// Each formula raises FloatDivisionByZero (numeric/checked_math.h) where the
// interpreter would raise ZeroDivisionError: Ug == 0 (or -0.0), or a Ug whose
// heat-transfer sum 1/Ug + 1/G₁ (+ 1/G₂) is exactly 0.

// Device outside the glazing (G₁ = 5, G₂ = 10 W/(m²·K)).
double dispositivo_exterior(double Ug, double g, double T_eB, double R_eB);

// Device inside the glazing (G₂ = 30 W/(m²·K)).
double dispositivo_interior(double Ug, double g, double T_eB, double R_eB);

// Inside venetian blind with slats at 45°: T_eB and R_eB are first corrected
// (T_eBcorr = 0.65·T_eB + 0.15·R_eB, R_eBcorr = R_eB·(0.75 + 0.7·T_eB)) and
// then used as for an inside device.
double dispositivo_interior_lamas45(double Ug, double g, double T_eB, double R_eB);

}  // namespace quirova::num::en13363
