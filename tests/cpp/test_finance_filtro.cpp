// The filtered sign of the net present value against formulaVan itself:
// every decision of the filter must be the one formulaVan's value gives, and
// every search and rate of return must come out bit for bit (and error for
// error) as with formulaVan at every rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "numeric/finance.h"

using namespace quirova::num;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Outcome of a call: its value as text (bit exact) or its exception.
template <class F>
std::string outcome(F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    return std::string("raises ") + typeid(e).name() + ": " + e.what();
  }
}

std::string bits(double x) {
  std::ostringstream s;
  s << std::hexfloat << x;
  return s.str();
}

std::string bracket(const Horquilla& b) {
  return b.encontrada ? bits(b.inferior) + " " + bits(b.superior) : "none " + bits(b.inferior);
}

std::string describe(const DatosVan& v) {
  std::ostringstream s;
  s.precision(17);
  s << "{" << v.inversionInicial << ", " << v.ahorroEconomicoAnual << ", "
    << v.tasaIncrementoPrecioEnergia << ", " << v.costesMantenimientoAnual << ", " << v.vidaUtil
    << "}";
  return s.str();
}

// Sign of formulaVan's value, or Indeciso if it raises.
Signo exactSign(const DatosVan& van, double rate) {
  try {
    const double v = van.valor(rate);
    return v > 0.0 ? Signo::Positivo : v < 0.0 ? Signo::Negativo : Signo::Nulo;
  } catch (const std::exception&) {
    return Signo::Indeciso;
  }
}

// Random measure sets: mostly the sizes a building has, some far outside.
struct Generator {
  std::mt19937_64 rng{20240516};

  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
  bool chance(double p) { return uniform(0, 1) < p; }
  int integer(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); }

  double odd() {
    static const double values[] = {0.0,  -0.0,  1.0,     -1.0,   1e-300, -1e-300, 1e300,
                                    -1e300, kInf, -kInf, kNaN, 5e-324, 1e-17, 0x1p-52};
    return values[integer(0, sizeof(values) / sizeof(values[0]) - 1)];
  }

  // A money amount: whole or not, mostly positive.
  double money(double scale) {
    if (chance(0.03)) return odd();
    const double x = uniform(-0.1 * scale, scale);
    return chance(0.4) ? std::round(x) : x;
  }

  double life() {
    if (chance(0.02)) return odd();
    if (chance(0.05)) return integer(100, 1200);
    if (chance(0.3)) return uniform(0.5, 60);
    return integer(1, 60);
  }

  double escalation() {
    if (chance(0.4)) return 0.0;
    if (chance(0.03)) return odd();
    if (chance(0.05)) return uniform(-3, 5);
    return uniform(-0.05, 0.12);
  }

  DatosVan inputs() {
    return DatosVan{money(30000), money(5000), escalation(), chance(0.5) ? 0.0 : money(300),
                     life()};
  }

  double rate() {
    if (chance(0.03)) return odd();
    if (chance(0.1)) return uniform(-1.5, -0.5);
    if (chance(0.1)) return uniform(0, 200);
    return uniform(-0.1, 1.0);
  }
};

}  // namespace

TEST(FiltroVan, EveryDecisionIsFormulaVansSign) {
  Generator gen;
  std::int64_t decided = 0, total = 0;
  for (int k = 0; k < 150000; ++k) {
    const DatosVan van = gen.inputs();
    const double rate = gen.rate();
    const Signo f = signoFiltrado(van, rate);
    ++total;
    if (f == Signo::Indeciso) continue;
    ++decided;
    ASSERT_EQ(static_cast<int>(f), static_cast<int>(exactSign(van, rate)))
        << describe(van) << " at rate " << bits(rate);
  }
  // The filter is there to decide: most random rates are far from a root.
  EXPECT_GT(decided, total * 8 / 10);
}

TEST(FiltroVan, SearchesAndRatesMatchTheExactEvaluation) {
  Generator gen;
  const double steps[] = {0.1, 0.01, 0.001, 0.05, 0.3};
  for (int k = 0; k < 4000; ++k) {
    DatosVan van = gen.inputs();
    if (!(std::fabs(van.vidaUtil) <= 100)) van.vidaUtil = gen.integer(1, 60);
    // Up to about 80 rates a search (the exact evaluation is the slow one).
    const double step = steps[gen.integer(0, 4)];
    const double a = gen.uniform(-1.5, 3), b = a + gen.uniform(-2, 80) * step;
    const auto run = [&](Evaluacion modo) {
      return outcome([&] { return bracket(funcionTirAproximacion(van, a, b, step, modo)); });
    };
    ASSERT_EQ(run(Evaluacion::Filtrada), run(Evaluacion::Exacta))
        << describe(van) << " over " << a << " " << b << " " << step;
  }

  for (int k = 0; k < 2000; ++k) {
    const int n = gen.integer(0, 4);
    std::vector<double> inv, costes, vidas;
    for (int j = 0; j < n; ++j) {
      inv.push_back(gen.money(20000));
      costes.push_back(gen.chance(0.5) ? 0.0 : gen.money(200));
      // Lives past 100 years are refused (past 10000) or slow to check.
      double vida = gen.life();
      if (std::fabs(vida) > 100 && std::fabs(vida) <= 10000) vida = gen.integer(1, 60);
      vidas.push_back(vida);
    }
    const double ahorro = gen.money(4000), incr = gen.escalation();
    const auto run = [&](Evaluacion modo) {
      return outcome([&] {
        const auto r = tir(inv, ahorro, incr, costes, vidas, modo);
        return r ? bits(*r) : std::string("None");
      });
    };
    ASSERT_EQ(run(Evaluacion::Filtrada), run(Evaluacion::Exacta)) << "set " << k;
  }
}

TEST(FiltroVan, HardCases) {
  struct Case {
    const char* what;
    DatosVan van;
    double start, stop, step;
  };
  const Case cases[] = {
      // Exactly 0 on a grid rate: 10 x 100 - 1000 at rate 0, and with a
      // saving that grows exactly as it is discounted (rate = escalation).
      {"zero at rate 0", {1000, 100, 0, 0, 10}, 0.0, 1.0, 0.1},
      {"zero at the escalation rate", {1000, 100, 0.5, 0, 10}, 0.0, 1.0, 0.1},
      {"zero everywhere", {0, 0, 0, 0, 10}, 0.0, 200.0, 0.1},
      {"zero from maintenance", {0, 100, 0, 100, 1}, 0.0, 0.0001, 0.00001},
      // Powers and products leave the range of doubles.
      {"powers overflow", {1e9, 1, 0, 0, 600}, 0.0, 200.0, 0.1},
      {"long life at high rates", {5, 100, 0.0, 0, 1200}, 150.0, 200.0, 2.0},
      {"savings overflow", {1e308, 1e308, 1.0, 0, 2000}, 0.0, 2.0, 0.1},
      {"tiny savings", {0, 1e-300, 0, 0, 30}, 0.0, 200.0, 0.1},
      {"subnormal savings", {0, 5e-324, 0, 0, 30}, 0.0, 2.0, 0.1},
      {"negative escalation below -1", {1000, 100, -1.5, 0, 20}, 0.0, 2.0, 0.1},
      {"escalation of -1", {1000, 100, -1.0, 0, 20}, 0.0, 2.0, 0.1},
      // Near-zero rates: 1 + rate rounds to 1 or to its neighbours.
      {"near-zero rates", {1000, 100, 0, 0, 10}, -1e-16, 1e-16, 1e-17},
      {"rates around -1", {100, 1, 0, 0, 5}, -1.2, -0.8, 0.1},
      {"rate of -1 on the grid", {100, 1, 0, 0, 5}, -1.5, 0.0, 0.5},
      // Non-finite amounts.
      {"infinite investment", {kInf, 100, 0, 0, 10}, 0.0, 1.0, 0.1},
      {"infinite saving", {100, kInf, 0, 0, 10}, 0.0, 1.0, 0.1},
      {"nan maintenance", {100, 100, 0, kNaN, 10}, 0.0, 1.0, 0.1},
      {"no yearly term", {-5, 100, 0, 10, 0.5}, 0.0, 1.0, 0.1},
      {"no yearly term at rate -1", {5, 100, 0, 10, 0.5}, -1.0, 1.0, 0.5},
  };
  for (const auto& c : cases) {
    const auto run = [&](Evaluacion modo) {
      return outcome(
          [&] { return bracket(funcionTirAproximacion(c.van, c.start, c.stop, c.step, modo)); });
    };
    EXPECT_EQ(run(Evaluacion::Filtrada), run(Evaluacion::Exacta)) << c.what;
    const RejillaTasas grid = rejilla_tasas(c.start, c.stop, c.step);
    for (std::int64_t k = 0; k < grid.cuenta; k += 1 + grid.cuenta / 64) {
      const Signo f = signoFiltrado(c.van, grid[k]);
      if (f != Signo::Indeciso)
        EXPECT_EQ(static_cast<int>(f), static_cast<int>(exactSign(c.van, grid[k])))
            << c.what << " at " << bits(grid[k]);
    }
  }

  // The zero itself is never taken for a sign.
  EXPECT_EQ(static_cast<int>(exactSign(DatosVan{1000, 100, 0, 0, 10}, 0.0)),
            static_cast<int>(Signo::Nulo));
  const Signo zero = signoFiltrado(DatosVan{1000, 100, 0, 0, 10}, 0.0);
  EXPECT_TRUE(zero == Signo::Nulo || zero == Signo::Indeciso);
  EXPECT_EQ(static_cast<int>(signoFiltrado(DatosVan{0, 0, 0, 0, 10}, 0.3)),
            static_cast<int>(Signo::Nulo));

  // Rates of return whose searches end in None, or fail.
  const std::vector<std::vector<double>> sets[] = {
      {{5000}, {0}, {10}},     // negative from rate 0
      {{0}, {0}, {10}},        // profitable at every rate
      {{0}, {0}, {600}},       // the same with powers out of range
      {{1e9}, {0}, {10000}},   // the longest life
      {{1000, 500}, {20, 10}, {20, 10}},  // sign change in a stage's last step
      {{1000}, {0}, {0}},      // a life of 0
      {{}, {}, {}},            // no life at all
  };
  for (const auto& s : sets) {
    for (const double ahorro : {0.0, 100.0, 300.0}) {
      const auto run = [&](Evaluacion modo) {
        return outcome([&] {
          const auto r = tir(s[0], ahorro, 0.0, s[1], s[2], modo);
          return r ? bits(*r) : std::string("None");
        });
      };
      EXPECT_EQ(run(Evaluacion::Filtrada), run(Evaluacion::Exacta)) << ahorro;
    }
  }
}

TEST(FiltroVan, DecidesEveryRateAwayFromTheRoot) {
  // On sets of the usual size only rates next to a sign change may need
  // formulaVan: a loose bound or a wrong range check would show here.
  Generator gen;
  for (int k = 0; k < 2000; ++k) {
    const DatosVan van{gen.uniform(0, 30000), gen.uniform(10, 5000), gen.uniform(-0.05, 0.1),
                        gen.uniform(0, 200), static_cast<double>(gen.integer(1, 80))};
    const double rate = gen.uniform(0, 200);
    const double v = van.valor(rate);
    const double scale = van.inversionInicial + van.costesMantenimientoAnual * van.vidaUtil +
                         van.ahorroEconomicoAnual * van.vidaUtil;
    if (std::fabs(v) > 1e-9 * scale) {
      EXPECT_NE(static_cast<int>(signoFiltrado(van, rate)), static_cast<int>(Signo::Indeciso))
          << describe(van) << " at " << rate << " value " << v;
    }
  }
}
