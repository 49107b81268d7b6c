#include "numeric/glazing.h"

#include "numeric/checked_math.h"
#include "numeric/solar.h"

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

// a4 c^4 + a3 c^3 + a2 c^2 + a1 c + a0, summed from the highest power down.
struct Curva {
  double a4, a3, a2, a1, a0;
  double operator()(double c) const {
    return a4 * cm::pow_whole(c, 4.0) + a3 * cm::pow_whole(c, 3.0) + a2 * cm::pow_whole(c, 2.0) +
           a1 * c + a0;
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

double rIs(double U, double SHGC) {
  const double x = SHGC - determineLayerSolarTransmittance(U, SHGC);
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

double rOs(double U, double SHGC) {
  const double x = SHGC - determineLayerSolarTransmittance(U, SHGC);
  return bandaU(
      U, [&] { return cm::div(1.0, 2.225824 * x + 20.57708); },
      [&] { return cm::div(1.0, 5.763355 * x + 20.541528); });
}

double inwardFlowingFraction(double U, double SHGC) {
  const double ros = rOs(U, SHGC);
  const double rl = rLw(U);
  const double ris = rIs(U, SHGC);
  return cm::div(ros + 0.5 * rl, ros + rl + ris);
}

double solarReflectances(double U, double SHGC) {
  const double t = determineLayerSolarTransmittance(U, SHGC);
  const double n = inwardFlowingFraction(U, SHGC);
  return 1.0 - t - cm::div(SHGC - t, n);
}

std::optional<double> transmisionNormalizada(double U, double anguloIncidencia) {
  if (U >= 4.54) return kTransmisionJ(cm::cos(anguloIncidencia));
  if (U <= 3.41) return kTransmisionC(cm::cos(anguloIncidencia));
  if (3.41 < U && U < 4.54) {
    const double c = cm::cos(anguloIncidencia);
    const double curvaC = kTransmisionC(c);
    return curvaC + (kTransmisionJ(c) - curvaC) / (4.54 - 3.41) * (U - 3.41);
  }
  return std::nullopt;
}

std::optional<double> reflexionNormalizada(double SHGC, double anguloIncidencia) {
  if (SHGC >= 0.35) return kReflexionJ(cm::cos(anguloIncidencia));
  if (SHGC < 0.35) return kReflexionC(cm::cos(anguloIncidencia));
  return std::nullopt;
}

void factorSolarCalculado(double U, double g, double anguloOrientacion,
                          double inclinacionSuperficie, double latitud,
                          const double* declinaciones, std::size_t n, FactorSolarMes* salida) {
  const double gamma = anguloOrientacion;
  // Incidence angle of each characteristic day at the hour angle equal to the
  // surface azimuth, kept in the output until it is replaced by the factor.
  for (std::size_t m = 0; m < n; ++m)
    salida[m].valor = anguloIncidenciaRadiacionSolar(latitud, declinaciones[m],
                                                     inclinacionSuperficie, gamma, gamma);

  const double t = determineLayerSolarTransmittance(U, g);
  const double r = solarReflectances(U, g);
  const double fraccion = inwardFlowingFraction(U, g);

  for (std::size_t m = 0; m < n; ++m) {
    const double theta = salida[m].valor;
    const std::optional<double> tn = transmisionNormalizada(U, theta);
    const std::optional<double> rn = reflexionNormalizada(g, theta);
    if (!tn || !rn) throw ModificadorSinValor();
    const double tN = t * *tn;
    const double rN = r * *rn;
    double absorcion = 1.0 - tN - rN;
    if (!(absorcion > 0.0)) absorcion = 0.0;
    const double f = tN + absorcion * fraccion;
    salida[m] = f < g ? FactorSolarMes{f, false} : FactorSolarMes{g, true};
  }

  // Only while the azimuth, read as an hour angle, lies strictly between
  // sunrise and sunset does the sun reach the surface at that instant.
  for (std::size_t m = 0; m < n; ++m) {
    const double puesta = anguloAnochecer(latitud, declinaciones[m]);
    const double salidaSol = -puesta;
    if (!(salidaSol < gamma && gamma < puesta)) salida[m] = FactorSolarMes{g, true};
  }
}

}  // namespace quirova::num
