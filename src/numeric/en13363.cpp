#include "numeric/en13363.h"

#include "numeric/checked_math.h"

namespace quirova::num::en13363 {

namespace {

// 1.0 / x with the interpreter's rule: a zero divisor is an error, not inf.
double reciproco(double x) {
  return checked::div(1.0, x);
}

// G, the combined heat transfer coefficient of an inside device, W/(m²·K).
double G_interior(double Ug) {
  const double inv_G2 = 1.0 / 30.0;  // 1/G₂ with G₂ = 30, the double nearest 1/30
  return reciproco(reciproco(Ug) + inv_G2);
}

// g_t of an inside device once its transmittance and reflectance are known.
double gt_interior(double Ug, double g, double T, double R) {
  const double alpha_eB = 1.0 - T - R;
  const double G = G_interior(Ug);
  return g * (1.0 - g * R - alpha_eB * G / 30.0);
}

}  // namespace

double dispositivo_exterior(double Ug, double g, double T_eB, double R_eB) {
  const double alpha_eB = 1.0 - T_eB - R_eB;
  const double G = reciproco(reciproco(Ug) + 0.2 + 0.1);  // + 1/G₁ + 1/G₂
  return T_eB * g + alpha_eB * G / 10.0 + T_eB * (1.0 - g) * G / 5.0;
}

double dispositivo_interior(double Ug, double g, double T_eB, double R_eB) {
  return gt_interior(Ug, g, T_eB, R_eB);
}

double dispositivo_interior_lamas45(double Ug, double g, double T_eB, double R_eB) {
  const double T_eBcorr = 0.65 * T_eB + 0.15 * R_eB;
  const double R_eBcorr = R_eB * (0.75 + 0.7 * T_eB);
  return gt_interior(Ug, g, T_eBcorr, R_eBcorr);
}

}  // namespace quirova::num::en13363
