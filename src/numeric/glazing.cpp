#include "numeric/glazing.h"

#include "numeric/checked_math.h"

namespace quirova::num {

namespace cm = checked;

namespace {

// High-U / low-U selection shared by T_sol and the summer resistances:
// high above 4.5, low below 3.4, linear in U in between.  Only the needed
// correlations are evaluated.
template <class High, class Low>
double bandaU(double U, High alto, Low bajo) {
  if (U > 4.5) return alto();
  if (U < 3.4) return bajo();
  const double a = alto();
  return a + (bajo() - a) / (3.4 - 4.5) * (U - 4.5);
}

// The powers of c = cos(angle) the curves use, computed once for all of them.
struct Potencias {
  double c, c2, c3, c4;
  explicit Potencias(double x)
      : c(x), c2(cm::pow_whole(x, 2.0)), c3(cm::pow_whole(x, 3.0)), c4(cm::pow_whole(x, 4.0)) {}
};

// a4 c^4 + a3 c^3 + a2 c^2 + a1 c + a0, summed from the highest power down.
struct Curva {
  double a4, a3, a2, a1, a0;
  double operator()(const Potencias& p) const {
    return a4 * p.c4 + a3 * p.c3 + a2 * p.c2 + a1 * p.c + a0;
  }
};

// Grouped angular curves of Eq. 7.150.  Each is a ratio to normal incidence
// and so is close to 1 at c = 1: the transmittance curve J with its c^2 term
// negative (1.00296), the reflectance curve J with the correlation's full
// coefficients (1.071); rounding those to three digits makes the large terms
// cancel to 0.5.
constexpr Curva kTransmisionJ{0.771, -0.638, -1.576, 2.448, -0.00204};
constexpr Curva kTransmisionC{3.744, -8.836, 6.018, 0.0847, 0.000483};
constexpr Curva kReflexionJ{57.49, -164.51, 178.0, -88.748, 18.839};
constexpr Curva kReflexionC{4.49, -12.7, 14.0, -7.5, 2.69};

// The transmittance modifier's curve for U (J, C or the mix), nullopt for
// a nan U.
std::optional<double> curvaTransmision(double U, const Potencias& p) {
  if (U >= 4.54) return kTransmisionJ(p);
  if (U <= 3.41) return kTransmisionC(p);
  if (3.41 < U && U < 4.54) {
    const double curvaC = kTransmisionC(p);
    return curvaC + (kTransmisionJ(p) - curvaC) / (4.54 - 3.41) * (U - 3.41);
  }
  return std::nullopt;
}

std::optional<double> curvaReflexion(double SHGC, const Potencias& p) {
  if (SHGC >= 0.35) return kReflexionJ(p);
  if (SHGC < 0.35) return kReflexionC(p);
  return std::nullopt;
}

double tHi(double S) {
  if (S < 0.7206) return 0.939998 * cm::pow_whole(S, 2.0) + 0.20332 * S;
  return 1.30415 * S - 0.30515;
}

double tLo(double S) {
  if (S <= 0.15) return 0.4104 * S;
  return 0.085775 * cm::pow_whole(S, 2.0) + 0.963954 * S - 0.084958;
}

}  // namespace

double rIw(double U) {
  if (U < 5.85) return cm::div(1.0, 0.359073 * cm::log(U) + 6.949915);
  return cm::div(1.0, 1.788041 * U - 2.886625);
}

double rOw(double U) { return cm::div(1.0, 0.025342 * U + 29.163853); }

double rLw(double U) { return cm::div(1.0, U) - rIw(U) - rOw(U); }

double determineLayerThickness(double U) {
  const double rl = rLw(U);
  if (cm::div(1.0, rl) > 7.0) return 0.002;
  return 0.05914 - cm::div(0.00714, rl);
}

double determineLayerThermalConductivity(double U) {
  return cm::div(determineLayerThickness(U), rLw(U));
}

double determineLayerSolarTransmittance(double U, double SHGC) {
  return bandaU(U, [&] { return tHi(SHGC); }, [&] { return tLo(SHGC); });
}

namespace {

// Summer surface resistances from x = SHGC - T_sol (Eq. 7.145).
double rIsDeX(double U, double x) {
  return bandaU(
      U,
      [&] {
        return cm::div(1.0, 29.436546 * cm::pow_whole(x, 3.0) - 21.943415 * cm::pow_whole(x, 2.0) +
                                9.945872 * x + 7.426151);
      },
      [&] {
        return cm::div(1.0, 199.8208128 * cm::pow_whole(x, 3.0) -
                                90.639733 * cm::pow_whole(x, 2.0) + 19.737055 * x + 6.766575);
      });
}

double rOsDeX(double U, double x) {
  return bandaU(
      U, [&] { return cm::div(1.0, 2.225824 * x + 20.57708); },
      [&] { return cm::div(1.0, 5.763355 * x + 20.541528); });
}

// N from T_sol (Eq. 7.146), evaluating rOs, rLw and rIs in that order.
double fraccionDeT(double U, double SHGC, double t) {
  const double x = SHGC - t;
  const double ros = rOsDeX(U, x);
  const double rl = rLw(U);
  const double ris = rIsDeX(U, x);
  return cm::div(ros + 0.5 * rl, ros + rl + ris);
}

}  // namespace

double rIs(double U, double SHGC) {
  return rIsDeX(U, SHGC - determineLayerSolarTransmittance(U, SHGC));
}

double rOs(double U, double SHGC) {
  return rOsDeX(U, SHGC - determineLayerSolarTransmittance(U, SHGC));
}

double inwardFlowingFraction(double U, double SHGC) {
  return fraccionDeT(U, SHGC, determineLayerSolarTransmittance(U, SHGC));
}

double solarReflectances(double U, double SHGC) {
  const double t = determineLayerSolarTransmittance(U, SHGC);
  const double n = fraccionDeT(U, SHGC, t);
  return 1.0 - t - cm::div(SHGC - t, n);
}

std::optional<double> transmisionNormalizada(double U, double anguloIncidencia) {
  if (std::isnan(U)) return std::nullopt;
  return curvaTransmision(U, Potencias(cm::cos(anguloIncidencia)));
}

std::optional<double> reflexionNormalizada(double SHGC, double anguloIncidencia) {
  if (std::isnan(SHGC)) return std::nullopt;
  return curvaReflexion(SHGC, Potencias(cm::cos(anguloIncidencia)));
}

void factorSolarCalculado(double U, double g, double anguloOrientacion,
                          double inclinacionSuperficie, double latitud,
                          const double* declinaciones, std::size_t n, FactorSolarMes* salida) {
  const double phi = latitud, beta = inclinacionSuperficie, gamma = anguloOrientacion;
  // Without months only the layer quantities are evaluated (and may fail).
  if (n == 0) {
    const double t = determineLayerSolarTransmittance(U, g);
    cm::div(g - t, fraccionDeT(U, g, t));
    return;
  }

  // 1. Incidence angle of each characteristic day at the hour angle equal to
  // the surface azimuth (omega = gamma), as anguloIncidenciaRadiacionSolar
  // computes it: the same five terms in the same order, with the sines and
  // cosines that do not change from month to month taken once.  Month 0
  // evaluates every one of them, so an angle that fails fails here as it
  // would there (every failure is the same math domain error).
  const double sPhi = cm::sin(phi), cPhi = cm::cos(phi);
  const double sBeta = cm::sin(beta), cBeta = cm::cos(beta);
  const double cGamma = cm::cos(gamma), sGamma = cm::sin(gamma);
  const double cOmega = cGamma, sOmega = sGamma;
  for (std::size_t m = 0; m < n; ++m) {
    const double sDelta = cm::sin(declinaciones[m]), cDelta = cm::cos(declinaciones[m]);
    double c = sPhi * sDelta * cBeta;
    c = c - cPhi * sDelta * sBeta * cGamma;
    c = c + cPhi * cDelta * cOmega * cBeta;
    c = c + sPhi * cDelta * cOmega * sBeta * cGamma;
    c = c + cDelta * sOmega * sBeta * sGamma;
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    salida[m].valor = cm::acos(c);  // kept until replaced by the factor
  }

  // 2. The layer: T_sol, R_sol and N, each once (R_sol needs N), with the
  // errors and in the order of determineLayerSolarTransmittance,
  // solarReflectances and inwardFlowingFraction.
  const double t = determineLayerSolarTransmittance(U, g);
  const double fraccion = fraccionDeT(U, g, t);
  const double r = 1.0 - t - cm::div(g - t, fraccion);

  // 3. A nan U or g leaves a modifier without value, in every month.
  if (std::isnan(U) || std::isnan(g)) throw ModificadorSinValor();

  // 4. Only while the azimuth, read as an hour angle, lies strictly between
  // sunrise and sunset does the sun reach the surface at that instant; the
  // other months keep g and need no modifier (a modifier cannot fail).
  // Sunset as anguloAnochecer computes it, tan(latitude) taken once: month
  // 0 evaluates it, and an infinite latitude has failed in step 1.
  const double tPhi = cm::tan(phi);
  for (std::size_t m = 0; m < n; ++m) {
    const double puesta = cm::acos(-cm::tan(declinaciones[m]) * tPhi);
    const double salidaSol = -puesta;
    if (!(salidaSol < gamma && gamma < puesta)) {
      salida[m] = FactorSolarMes{g, true};
      continue;
    }
    // 5. The modifiers of both curves from one cosine of the angle.
    const Potencias p(cm::cos(salida[m].valor));
    const double tN = t * *curvaTransmision(U, p);
    const double rN = r * *curvaReflexion(g, p);
    double absorcion = 1.0 - tN - rN;
    if (!(absorcion > 0.0)) absorcion = 0.0;
    const double f = tN + absorcion * fraccion;
    salida[m] = f < g ? FactorSolarMes{f, false} : FactorSolarMes{g, true};
  }
}

}  // namespace quirova::num
