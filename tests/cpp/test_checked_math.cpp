#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numeric/checked_math.h"

static const double kInf = std::numeric_limits<double>::infinity();
static const double kNan = std::numeric_limits<double>::quiet_NaN();

namespace cm = quirova::num::checked;
using quirova::num::FloatDivisionByZero;
using quirova::num::FloatPowerOverflow;
using quirova::num::MathDomainError;

TEST(CheckedMath, WholePowersFollowTheInterpretersFloatPower) {
  struct Case { double x, w, expected; };
  const Case cases[] = {
      {2.0, 3.0, 8.0},          {-2.0, 3.0, -8.0},         {-2.0, 2.0, 4.0},
      {-2.0, 4.0, 16.0},        {0.0, 3.0, 0.0},           {-1.0, 3.0, -1.0},
      {-1.0, 4.0, 1.0},         {kInf, 2.0, kInf}, {-kInf, 3.0, -kInf},
      {-kInf, 2.0, kInf}, {1e-300, 3.0, 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(cm::pow_whole(c.x, c.w), c.expected) << c.x << "**" << c.w;
  EXPECT_TRUE(std::signbit(cm::pow_whole(-0.0, 3.0)));
  EXPECT_FALSE(std::signbit(cm::pow_whole(-0.0, 2.0)));
  EXPECT_TRUE(std::isnan(cm::pow_whole(kNan, 2.0)));
  EXPECT_THROW(cm::pow_whole(1e200, 2.0), FloatPowerOverflow);
  EXPECT_THROW(cm::pow_whole(-1e103, 3.0), FloatPowerOverflow);
}

TEST(CheckedMath, DomainsAndDivision) {
  for (double x : {0.0, -0.0, -1.0, -kInf})
    EXPECT_THROW(cm::log(x), MathDomainError) << x;
  EXPECT_EQ(cm::log(kInf), kInf);
  EXPECT_TRUE(std::isnan(cm::log(kNan)));
  for (double x : {1.0000001, -2.0, kInf}) EXPECT_THROW(cm::acos(x), MathDomainError) << x;
  for (double x : {kInf, -kInf}) {
    EXPECT_THROW(cm::sin(x), MathDomainError);
    EXPECT_THROW(cm::cos(x), MathDomainError);
    EXPECT_THROW(cm::tan(x), MathDomainError);
  }
  EXPECT_TRUE(std::isnan(cm::cos(kNan)));
  for (double a : {1.0, 0.0, kInf, kNan}) {
    EXPECT_THROW(cm::div(a, 0.0), FloatDivisionByZero);
    EXPECT_THROW(cm::div(a, -0.0), FloatDivisionByZero);
  }
  EXPECT_EQ(cm::div(1.0, kInf), 0.0);
  EXPECT_EQ(cm::radians(180.0), 3.141592653589793);
}
