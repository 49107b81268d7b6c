// factorSolarCalculado computes what does not change from month to month
// once; its results and errors must stay those of the month-by-month
// composition of the public functions it stands for.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "numeric/checked_math.h"
#include "numeric/glazing.h"
#include "numeric/solar.h"

namespace num = quirova::num;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

// The calculation month by month, each quantity from its public function.
void composicion(double U, double g, double gamma, double beta, double phi,
                 const std::vector<double>& dec, std::vector<num::FactorSolarMes>& out) {
  const std::size_t n = dec.size();
  std::vector<double> theta(n);
  for (std::size_t m = 0; m < n; ++m)
    theta[m] = num::anguloIncidenciaRadiacionSolar(phi, dec[m], beta, gamma, gamma);
  const double t = num::determineLayerSolarTransmittance(U, g);
  const double r = num::solarReflectances(U, g);
  const double fraccion = num::inwardFlowingFraction(U, g);
  for (std::size_t m = 0; m < n; ++m) {
    const auto tn = num::transmisionNormalizada(U, theta[m]);
    const auto rn = num::reflexionNormalizada(g, theta[m]);
    if (!tn || !rn) throw num::ModificadorSinValor();
    const double tN = t * *tn, rN = r * *rn;
    double a = 1.0 - tN - rN;
    if (!(a > 0.0)) a = 0.0;
    const double f = tN + a * fraccion;
    out[m] = f < g ? num::FactorSolarMes{f, false} : num::FactorSolarMes{g, true};
  }
  for (std::size_t m = 0; m < n; ++m) {
    const double puesta = num::anguloAnochecer(phi, dec[m]);
    const double salida = num::anguloAmanecer(phi, dec[m]);
    if (!(salida < gamma && gamma < puesta)) out[m] = num::FactorSolarMes{g, true};
  }
}

template <class F>
std::string outcome(F&& f, std::size_t n) {
  std::vector<num::FactorSolarMes> out(n);
  try {
    f(out);
  } catch (const std::exception& e) {
    return std::string("raises ") + typeid(e).name() + ": " + e.what();
  }
  std::ostringstream s;
  s << std::hexfloat;
  for (const auto& m : out) s << m.valor << (m.esG ? "g " : " ");
  return s.str();
}

}  // namespace

TEST(FactorSolarIdentico, RandomWindowsSurfacesAndLatitudes) {
  std::mt19937_64 rng(52016);
  const auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  const auto pick = [&](std::initializer_list<double> v) {
    return v.begin()[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
  };
  std::vector<double> meses;
  for (int dia : {15, 45, 74, 105, 135, 166, 196, 227, 258, 288, 319, 349})
    meses.push_back(num::anguloDeclinacion(dia));

  for (int k = 0; k < 30000; ++k) {
    const double U = uni(0, 1) < 0.9 ? uni(0.2, 7.0)
                                     : pick({3.4, 3.41, 4.5, 4.54, 5.85, 0.0, -1.0, kNan, kInf});
    const double g = uni(0, 1) < 0.9 ? uni(0.0, 1.0) : pick({0.15, 0.35, 0.7206, 0.0, 1.0, kNan});
    const double gamma = uni(0, 1) < 0.8 ? uni(-kPi, kPi) : pick({0.0, kPi, -kPi / 2, kPi / 3});
    const double beta = uni(0, 1) < 0.8 ? uni(0, kPi) : pick({0.0, kPi / 2, kPi});
    const double phi = uni(0, 1) < 0.9 ? uni(-1.2, 1.2) : pick({1.5, -1.5, kInf, kNan, 0.0});
    // The host may change the monthly declinations: fewer, more, odd ones.
    std::vector<double> dec = meses;
    if (k % 50 == 0) dec.resize(static_cast<std::size_t>(uni(0, 20)), meses[5]);
    if (k % 70 == 0 && !dec.empty()) dec[dec.size() / 2] = pick({kInf, kNan, 1.5, -0.3});

    const std::string esperado = outcome(
        [&](std::vector<num::FactorSolarMes>& out) { composicion(U, g, gamma, beta, phi, dec, out); },
        dec.size());
    const std::string obtenido = outcome(
        [&](std::vector<num::FactorSolarMes>& out) {
          num::factorSolarCalculado(U, g, gamma, beta, phi, dec.data(), dec.size(), out.data());
        },
        dec.size());
    ASSERT_EQ(obtenido, esperado) << "U " << U << " g " << g << " gamma " << gamma << " beta "
                                  << beta << " phi " << phi << " months " << dec.size();
  }
}
