/*
 * Checks the curve formulas against hand-worked values, then the division of a segment that feeds
 * them.
 */
#include "motion/trackmotion/keyframecurve.h"

#include <gtest/gtest.h>

namespace {

// Types -4, 6 and 1000 fall to the linear default. The cases at x = 2 show that nothing is
// clamped: slow gives 4, smooth gives 12 - 16 = -4.
TEST(KeyframeCurveTest, EveryTypeFollowsItsFormula) {
  struct Case {
    int type;
    double x, expected;
  } cases[] = {
      {0, 0.3, 0.3},      {-4, 0.3, 0.3},      {6, 0.3, 0.3},       {1000, 0.7, 0.7},     {1, 0.999, 0.0},
      {1, 1.0, 1.0},      {1, 0.0, 0.0},       {2, 0.5, 0.25},      {3, 0.5, 0.75},       {4, 0.25, 0.15625},
      {5, 0.25, 0.4375},  {5, 0.75, 0.5625},   {4, 0.5, 0.5},       {5, 0.5, 0.5},        {2, 2.0, 4.0},
      {4, 2.0, -4.0},     {3, 0.1, 1 - 0.81},  {5, 0.0, 0.0},       {5, 1.0, 1.0},        {2, 1.0, 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(KeyframeCurve_Apply(c.x, c.type), c.expected, 1e-12) << c.type << " " << c.x;
  // Slow and Fast mirror each other.
  for (double x = 0; x <= 1; x += 0.125) EXPECT_NEAR(KeyframeCurve_Apply(x, 3), 1 - KeyframeCurve_Apply(1 - x, 2), 1e-12);
}

TEST(KeyframeCurveTest, BetweenDividesTheSegment) {
  // 25 / 100 = 0.25, then 1 - 0.75 * 0.75 = 0.4375.
  EXPECT_DOUBLE_EQ(KeyframeCurve_Between(25, 0, 100, kKeyframeFast), 0.4375);
  EXPECT_DOUBLE_EQ(KeyframeCurve_Between(-50, 0, 100, kKeyframeLinear), -0.5);
  for (int type = -1; type <= 6; ++type) EXPECT_EQ(KeyframeCurve_Between(77, 10, 0, type), 0.0) << type;
  // 5000000000 does not fit 32 bits, so the times must stay 64-bit.
  EXPECT_DOUBLE_EQ(KeyframeCurve_Between(5000000000LL, 4000000000LL, 2000000000LL, kKeyframeLinear), 0.5);
}

}  // namespace
