#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numeric/checked_math.h"
#include "numeric/en13363.h"

namespace en = quirova::num::en13363;

namespace {

struct Caso {
  double Ug, g, T_eB, R_eB;
  double exterior, interior, lamas45;  // g_t, as the interpreter evaluates the formulas
};

// Exact doubles: the core must evaluate in the same order, without fused
// operations, so the host gets the same last bits on every machine.
const Caso kCasos[] = {
    // Worked cases (0.228947 / 0.497727 / 0.518795 and 0.107324 / 0.409299 / 0.440362).
    {3.0, 0.75, 0.2, 0.4, 0.22894736842105265, 0.4977272727272727, 0.5187954545454545},
    {1.4, 0.6, 0.1, 0.5, 0.10732394366197182, 0.4092993630573248, 0.4403617834394904},
    // Opaque device: the outside result does not depend on g, the inside ones do.
    {3.0, 0.5, 0.0, 0.3, 0.11052631578947367, 0.3931818181818182, 0.4105681818181818},
    {3.0, 0.9, 0.0, 0.3, 0.11052631578947367, 0.5997272727272728, 0.6580227272727273},
    // The defaults g = 0, T_eB = 0, R_eB = 0.1: inside devices give 0.
    {3.0, 0.0, 0.0, 0.1, 0.14210526315789473, 0.0, 0.0},
    // Outside the physical range, used as it comes: T_eB + R_eB > 1, Ug < 0.
    {2.7, 0.6, 0.7, 0.6, 0.4587845303867403, 0.3988623853211009, 0.3464774311926606},
    {-1.0, 0.6, 0.2, 0.4, 0.04, 0.46427586206896554, 0.48123310344827586},
};

}  // namespace

TEST(EN13363, ReferenceValuesBitForBit) {
  for (const auto& c : kCasos) {
    SCOPED_TRACE(::testing::Message() << "Ug=" << c.Ug << " g=" << c.g << " T_eB=" << c.T_eB
                                      << " R_eB=" << c.R_eB);
    EXPECT_EQ(en::dispositivo_exterior(c.Ug, c.g, c.T_eB, c.R_eB), c.exterior);
    EXPECT_EQ(en::dispositivo_interior(c.Ug, c.g, c.T_eB, c.R_eB), c.interior);
    EXPECT_EQ(en::dispositivo_interior_lamas45(c.Ug, c.g, c.T_eB, c.R_eB), c.lamas45);
  }
}

TEST(EN13363, ZeroDivisorIsAnError) {
  for (double ug : {0.0, -0.0}) {
    EXPECT_THROW(en::dispositivo_exterior(ug, 0.75, 0.2, 0.4), quirova::num::FloatDivisionByZero) << ug;
    EXPECT_THROW(en::dispositivo_interior(ug, 0.75, 0.2, 0.4), quirova::num::FloatDivisionByZero) << ug;
    EXPECT_THROW(en::dispositivo_interior_lamas45(ug, 0.75, 0.2, 0.4), quirova::num::FloatDivisionByZero) << ug;
  }
  // 1/(-30) + 1/30 is exactly 0: the reciprocal of the sum fails too.
  EXPECT_THROW(en::dispositivo_interior(-30.0, 0.75, 0.2, 0.4), quirova::num::FloatDivisionByZero);
  EXPECT_THROW(en::dispositivo_interior_lamas45(-30.0, 0.75, 0.2, 0.4), quirova::num::FloatDivisionByZero);
  EXPECT_NO_THROW(en::dispositivo_exterior(-30.0, 0.75, 0.2, 0.4));
}

TEST(EN13363, NonFiniteValuesPropagate) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Ug = inf: 1/Ug = 0, G is the devices' own coefficient.
  EXPECT_DOUBLE_EQ(en::dispositivo_exterior(inf, 0.5, 0.0, 0.3), 0.7 / 0.3 / 10.0);
  EXPECT_TRUE(std::isnan(en::dispositivo_interior(nan, 0.5, 0.2, 0.4)));
  EXPECT_TRUE(std::isnan(en::dispositivo_exterior(3.0, 0.5, nan, 0.4)));
}
