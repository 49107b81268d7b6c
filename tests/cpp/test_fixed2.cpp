#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "numeric/fixed2.h"

namespace num = quirova::num;

namespace {

// The C library's "%.2f" is correctly rounded with ties to even, as the
// interpreter's "%0.2f" is (the Python tests compare with the interpreter).
std::string reference(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", x);
  return buf;
}

std::string fast(double x) {
  char buf[num::kFixed2Max];
  const std::size_t n = num::fixed2(x, buf);
  return std::string(buf, n);
}

void expect_same(double x) {
  ASSERT_EQ(fast(x), reference(x)) << std::hexfloat << x;
}

}  // namespace

TEST(Fixed2, Cases) {
  for (double x : {0.0, -0.0, 0.004, -0.004, 0.005, 0.015, 0.025, 0.125, 0.375, 2.675, 1.005,
                   -2.5e-3, 99999999.99, 1e-300, 5e-324, 12.5, 0.994999999, 0.995, 9.995,
                   123456789012.345, 4.4999999999e13, -4.4999999999e13})
    expect_same(x);
  EXPECT_EQ(fast(-0.0), "-0.00");
  EXPECT_EQ(fast(0.125), "0.12");  // a true tie goes to the even digit
  EXPECT_EQ(fast(0.375), "0.38");
  EXPECT_EQ(fast(2.675), "2.67");  // stored just below the half
}

TEST(Fixed2, OutOfRangeIsLeftToTheInterpreter) {
  char buf[num::kFixed2Max];
  for (double x : {4.5e13, -4.5e13, 1e300, HUGE_VAL, -HUGE_VAL, std::nan("")})
    EXPECT_EQ(num::fixed2(x, buf), 0u) << x;
}

// Halves in binary: k/8 and their neighbours one ulp away, where a wrong
// rounding of x*100 shows.
TEST(Fixed2, BinaryHalvesAndNeighbours) {
  for (long k = -100000; k <= 100000; ++k) {
    const double x = k / 8.0 + (k % 7) * 1024.0;
    expect_same(x);
    expect_same(std::nextafter(x, HUGE_VAL));
    expect_same(std::nextafter(x, -HUGE_VAL));
  }
}

// Decimal halves n/100 + 0.005, which are never exact in binary, and their
// neighbours.
TEST(Fixed2, DecimalHalvesAndNeighbours) {
  for (long n = -100000; n <= 100000; ++n) {
    const double x = n / 100.0 + 0.005;
    expect_same(x);
    expect_same(std::nextafter(x, HUGE_VAL));
    expect_same(std::nextafter(x, -HUGE_VAL));
  }
}

TEST(Fixed2, RandomOverTheRange) {
  std::mt19937_64 rng(20260305);
  std::uniform_real_distribution<double> exponent(-8.0, 13.6);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    double x = std::pow(10.0, exponent(rng)) * (unit(rng) < 0.5 ? -1 : 1);
    expect_same(x);
  }
}
