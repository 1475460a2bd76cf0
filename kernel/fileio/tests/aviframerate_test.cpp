// The AVI writer's stream rate as the ratio players and ffprobe expect: the
// 1000/1001 video rates exactly (30000/1001, not 2997/100), whole rates over 1.
#include <gtest/gtest.h>

#include "kernel/fileio/writers/aviwriter.h"

namespace {

TEST(AviFrameRate, IsTheExactRatio) {
  struct Case {
    double rate;
    uint32_t numerator, denominator;
  } const cases[] = {
      {25.0, 25, 1},           {50.0, 50, 1},           {24.0, 24, 1},
      {29.97, 30000, 1001},    {30000.0 / 1001, 30000, 1001}, {59.94, 60000, 1001},
      {23.976, 24000, 1001},   {24000.0 / 1001, 24000, 1001}, {12.5, 25, 2 * 1},
      {15.0, 15, 1},           {0.0, 25, 1},            {-3.0, 25, 1},
  };
  for (const Case& c : cases) {
    uint32_t n = 0, d = 0;
    QzAvi_FrameRateRational(c.rate, &n, &d);
    // The ratio, in its lowest terms where the writer reduces it.
    EXPECT_DOUBLE_EQ(double(n) / d, double(c.numerator) / c.denominator) << c.rate;
    if (c.denominator == 1001) {
      EXPECT_EQ(n, c.numerator) << c.rate;
      EXPECT_EQ(d, 1001u) << c.rate;
    }
  }
}

}  // namespace
