#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numeric/finance.h"

using namespace quirova::num;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Root of the net present value in [lo, hi] by bisection, to 1e-12.
double bisect(const DatosVan& van, double lo, double hi) {
  double flo = van.valor(lo);
  while (hi - lo > 1e-12) {
    const double mid = 0.5 * (lo + hi);
    const double fm = van.valor(mid);
    if ((fm > 0) == (flo > 0)) {
      lo = mid;
      flo = fm;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}

}  // namespace

TEST(FormulaVan, ReferenceValues) {
  struct Case {
    double inv, ahorro, incr, costes, tasa, vida, expected, tol;
  };
  const Case cases[] = {
      {1000, 200, 0, 0, 0, 10, 1000, 0},
      {1000, 200, 0, 0, 0.05, 10, 544.347, 1e-3},
      {1000, 200, 0.02, 10, 0.05, 10, 611.174, 1e-3},
      {1000, 200, 0.02, 10, 0.05, 0, -1000, 0},
      // Real division: 500 + 250 + 125 + 62.5.
      {0, 1000, 0, 0, 1, 4, 937.5, 0},
      // Fractional lives sum whole years only, but charge the whole life.
      {0, 100, 0, 0, 0, 10.5, 1000, 0},
      {0, 100, 0, 10, 0, 10.5, 895, 0},
      {0, 100, 0, 10, 0, 0.99, -9.9, 1e-12},
      // No year at all for lives below 1, negative ones included.
      {50, 100, 0, 10, 0.1, -0.5, -45, 1e-12},
      {50, 100, 0, 0, 0.1, -3, -50, 0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(formulaVan(c.inv, c.ahorro, c.incr, c.costes, c.tasa, c.vida), c.expected, c.tol)
        << c.inv << " " << c.ahorro << " " << c.incr << " " << c.costes << " " << c.tasa << " "
        << c.vida;
  }
}

TEST(FormulaVan, FractionalLifeSumsTheWholeYearsBelow) {
  const double v10 = formulaVan(1000, 200, 0.02, 10, 0.05, 10);
  EXPECT_DOUBLE_EQ(formulaVan(1000, 200, 0.02, 10, 0.05, 10.5), v10 - 5.0);
  EXPECT_DOUBLE_EQ(formulaVan(1000, 200, 0.02, 10, 0.05, 10.999), v10 - 9.99);
}

TEST(FormulaVan, LongLivesAtHighRatesMatchTheGeometricSum) {
  // (1 + r)^i leaves the range of doubles long before the last year here.
  struct Case { double incr, tasa, vida; };
  const Case cases[] = {{0.0, 150.0, 1000}, {0.0, 1.0, 5000}, {0.5, 0.4, 3000}, {2.0, 1.9, 9000}};
  for (const auto& c : cases) {
    const double q = (1 + c.incr) / (1 + c.tasa);
    const double expected = 100 * q * (1 - std::pow(q, c.vida)) / (1 - q);
    const double v = formulaVan(0, 100, c.incr, 0, c.tasa, c.vida);
    ASSERT_TRUE(std::isfinite(v)) << c.tasa;
    EXPECT_NEAR(v, expected, 1e-9 * std::abs(expected)) << c.incr << " " << c.tasa;
  }
}

TEST(FormulaVan, RateOfMinusOneDividesByZeroOnlyWhenThereIsAYear) {
  EXPECT_THROW(formulaVan(0, 100, 0, 0, -1, 1), FloatDivisionByZero);
  EXPECT_THROW(formulaVan(0, 0, 0, 0, -1, 30), FloatDivisionByZero);
  EXPECT_EQ(formulaVan(10, 100, 0, 0, -1, 0.5), -10);
  // Close to -1 is not -1: the terms are huge, not an error.
  EXPECT_GT(formulaVan(0, 1, 0, 0, -0.999999, 200), 1e300);
}

TEST(YearlyTerms, TruncatesAndRefusesImpossibleLives) {
  EXPECT_EQ(terminos_anuales(10), 10);
  EXPECT_EQ(terminos_anuales(10.9), 10);
  EXPECT_EQ(terminos_anuales(0.5), 0);
  EXPECT_EQ(terminos_anuales(-7), 0);
  EXPECT_EQ(terminos_anuales(-1e300), 0);
  EXPECT_EQ(terminos_anuales(kMaxTerminosAnuales + 0.5), kMaxTerminosAnuales);
  EXPECT_THROW(terminos_anuales(kMaxTerminosAnuales + 1), std::invalid_argument);
  EXPECT_THROW(terminos_anuales(1e300), std::invalid_argument);
  EXPECT_THROW(terminos_anuales(kNaN), std::invalid_argument);
  EXPECT_THROW(terminos_anuales(kInf), std::overflow_error);
  EXPECT_THROW(terminos_anuales(-kInf), std::overflow_error);
}

TEST(RateGrid, CountsAndValuesAsNumpyArange) {
  // Counts and values printed by numpy.arange for the same arguments.
  struct Case {
    double start, stop, step;
    std::int64_t count;
    double last;
  };
  const Case cases[] = {
      {0.0, 200.0, 0.1, 2000, 199.9},
      {0.1, 0.2, 0.01, 10, 0.18999999999999995},
      {0.09, 0.1, 0.001, 11, 0.1},
      {0.15, 0.16, 0.001, 11, 0.16},
      {0.7, 1.0, 0.1, 4, 0.9999999999999999},
      {1.0, 0.0, -0.1, 10, 0.1000000000000002},
      {-0.5, 0.5, 0.3, 4, 0.3999999999999999},
      {0.1, 0.9, 0.1, 8, 0.8},
      {0.0, 1.0, 3.0, 1, 0.0},
      {0.0, 1e-300, 1e300, 1, 0.0},  // quotient underflows to +0
      {0.0, 1.0, kInf, 1, 0.0},
      {0.0, -1e-300, 1e300, 0, 0.0},
      {0.0, 1.0, -0.1, 0, 0.0},
      {0.2, 0.2, 0.01, 0, 0.0},
  };
  for (const auto& c : cases) {
    const RejillaTasas g = rejilla_tasas(c.start, c.stop, c.step);
    ASSERT_EQ(g.cuenta, c.count) << c.start << " " << c.stop << " " << c.step;
    if (c.count > 0) {
      EXPECT_EQ(g[0], c.start);
      EXPECT_EQ(g[c.count - 1], c.last) << c.start << " " << c.stop << " " << c.step;
    }
  }
  EXPECT_EQ(rejilla_tasas(0.1, 0.9, 0.1)[2], 0.30000000000000004);
  EXPECT_EQ(rejilla_tasas(-0.5, 0.5, 0.3)[2], 0.09999999999999998);
}

TEST(RateGrid, RefusesWhatNumpyRefuses) {
  EXPECT_THROW(rejilla_tasas(0, 1, 0), FloatDivisionByZero);
  EXPECT_THROW(rejilla_tasas(0, kNaN, 0.1), std::invalid_argument);
  EXPECT_THROW(rejilla_tasas(0, kInf, 0.1), std::invalid_argument);
  EXPECT_THROW(rejilla_tasas(0, 1e300, 1e-300), std::invalid_argument);
}

TEST(FuncionTirAproximacion, BracketsTheFirstSignChange) {
  const DatosVan van{1000, 200, 0, 0, 10};
  Horquilla b = funcionTirAproximacion(van, 0.0, 200.0, 0.1);
  ASSERT_TRUE(b.encontrada);
  EXPECT_EQ(b.inferior, 0.1);
  EXPECT_EQ(b.superior, 0.2);

  b = funcionTirAproximacion(van, 0.1, 0.2, 0.01);
  ASSERT_TRUE(b.encontrada);
  EXPECT_NEAR(b.inferior, 0.15, 1e-12);
  EXPECT_NEAR(b.superior, 0.16, 1e-12);

  // Negative at the first rate: the lower rate stays the first one.
  b = funcionTirAproximacion(van, 0.5, 1.0, 0.1);
  ASSERT_TRUE(b.encontrada);
  EXPECT_EQ(b.inferior, 0.5);
  EXPECT_EQ(b.superior, 0.5);

  // Never negative on the grid.
  EXPECT_FALSE(funcionTirAproximacion(van, 0.0, 0.15, 0.01).encontrada);
  EXPECT_FALSE(funcionTirAproximacion(van, 0.0, 0.0, 0.1).encontrada);
}

TEST(FuncionTirAproximacion, ZeroValueLeavesTheLowerRate) {
  // Savings exactly cover the investment at rate 0: value 0 there.
  const DatosVan van{1000, 100, 0, 0, 10};
  const Horquilla b = funcionTirAproximacion(van, 0.0, 1.0, 0.1);
  ASSERT_TRUE(b.encontrada);
  EXPECT_EQ(b.inferior, 0.0);
  EXPECT_EQ(b.superior, 0.1);
}

TEST(FuncionTirAproximacion, RefusesSearchesBeyondItsBudget) {
  const DatosVan van{1000, 200, 0, 0, 10};
  EXPECT_THROW(funcionTirAproximacion(van, 0.0, 1.0, 1e-9), std::invalid_argument);
  // The first stage of tir at the longest life accepted is within budget.
  const DatosVan longest{1e9, 1, 0, 0, static_cast<double>(kMaxTerminosAnuales)};
  EXPECT_TRUE(funcionTirAproximacion(longest, 0.0, 200.0, 0.1).encontrada);
  // An empty grid costs nothing, whatever the life.
  EXPECT_FALSE(funcionTirAproximacion(DatosVan{0, 0, 0, 0, kNaN}, 1.0, 0.0, 0.1).encontrada);
}

TEST(Tir, KnownRates) {
  struct Case {
    std::vector<double> inv;
    double ahorro, incr;
    std::vector<double> costes, vidas;
    double expected;
  };
  const Case cases[] = {
      {{1000}, 200, 0, {0}, {10}, 0.150984},
      // Sign change in the last 0.01 step of the second stage (near 0.097).
      {{1000, 500}, 300, 0, {20, 10}, {20, 10}, 0.0974},
      // Integer-looking inputs divide as reals.
      {{1000}, 300, 0, {0}, {4}, 0.077138},
  };
  for (const auto& c : cases) {
    const auto r = tir(c.inv, c.ahorro, c.incr, c.costes, c.vidas);
    ASSERT_TRUE(r.has_value()) << c.expected;
    EXPECT_NEAR(*r, c.expected, 5e-5);
  }
}

TEST(Tir, NoSignChangeGivesNoRate) {
  // Never pays back: negative already at rate 0.
  EXPECT_FALSE(tir({5000}, 100, 0, {0}, {10}).has_value());
  EXPECT_FALSE(tir({1000}, 200, 0, {300}, {10}).has_value());
  // Still profitable at every rate below 200.
  EXPECT_FALSE(tir({0}, 100, 0, {0}, {10}).has_value());
  EXPECT_FALSE(tir({1}, 1000, 0, {0}, {30}).has_value());
  // No investment and no saving: the value is 0 at every rate.
  EXPECT_FALSE(tir({}, 0, 0, {}, {10}).has_value());
}

TEST(Tir, Errors) {
  EXPECT_THROW(tir({}, 100, 0, {}, {}), std::invalid_argument);
  EXPECT_THROW(tir({1000}, 100, 0, {}, {0}), FloatDivisionByZero);
  EXPECT_THROW(tir({1000, 500}, 100, 0, {}, {10, 0}), FloatDivisionByZero);
  // A life with no investment paired to it is never divided by.
  EXPECT_NO_THROW(tir({1000}, 300, 0, {}, {10, 0}));
  EXPECT_THROW(tir({1000}, 300, 0, {}, {kNaN}), std::invalid_argument);
}

TEST(Tir, LongestLifeAndPairing) {
  // The 10-year measure is bought twice over the 20 years; maintenance sums.
  const auto two = tir({1000, 500}, 300, 0.01, {20, 10}, {20, 10});
  const auto one = tir({2000}, 300, 0.01, {30}, {20});
  ASSERT_TRUE(two && one);
  EXPECT_DOUBLE_EQ(*two, *one);
  // Investments beyond the last life are ignored; every cost counts.
  const auto extra = tir({1000, 500, 99999}, 300, 0.01, {20, 10}, {20, 10});
  ASSERT_TRUE(extra);
  EXPECT_DOUBLE_EQ(*extra, *two);
  // max() keeps the first of equal or unordered items (NaN after a number).
  const auto nanLast = tir({1000}, 200, 0, {}, {10, kNaN});
  ASSERT_TRUE(nanLast);
  EXPECT_DOUBLE_EQ(*nanLast, *tir({1000}, 200, 0, {}, {10}));
}

TEST(Tir, MatchesTheRootWithinOneHundredThousandth) {
  struct Case {
    double inv, ahorro, incr, costes, vida;
  };
  const Case cases[] = {
      {1000, 200, 0, 0, 10},      {12000, 900, 0.02, 0, 30},  {4000, 650, 0.03, 80, 15},
      {6000, 700, 0.03, 60, 25},  {1500, 450, 0.0, 0, 10},    {25000, 1800, 0.02, 150, 40},
      {800, 1000, 0.0, 0, 12},    {3000, 330, 0.05, 20, 20.5}, {100, 250, 0.02, 0, 8},
      {9000, 1200, -0.01, 50, 18},
  };
  for (const auto& c : cases) {
    const auto r = tir({c.inv}, c.ahorro, c.incr, {c.costes}, {c.vida});
    ASSERT_TRUE(r.has_value()) << c.inv;
    const DatosVan van{c.inv, c.ahorro, c.incr, c.costes, c.vida};
    const double root = bisect(van, *r - 0.01, *r + 0.01);
    EXPECT_NEAR(*r, root, 1e-5) << c.inv << " " << c.ahorro;
  }
}
