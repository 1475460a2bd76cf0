// The inline channel rounding against the runtime's lround held to 0..255:
// halves, the values one step either side of each half and of each whole
// number, negatives, NaN, infinities and values past 255, and seeded values
// over the range.
#include "kernel/dib/qzroundbyte.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

int ByLround(double v) { return static_cast<int>(std::clamp(std::lround(v), 0L, 255L)); }

TEST(RoundToByte, MatchesLroundHeldToAByte) {
  const double specials[] = {0.0, -0.0, -0.4, -0.5, -0.6, -300.0, 254.5, 255.0, 255.49, 255.5, 256.0, 2e9, -1e300,
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min()};
  for (double v : specials) EXPECT_EQ(QzRoundToByte(v), ByLround(v)) << v;
  EXPECT_EQ(QzRoundToByte(std::numeric_limits<double>::quiet_NaN()), 0);
  // Past lround's 32-bit range white stays white (lround's overflow made it 0).
  for (double v : {3e9, 1e300, std::numeric_limits<double>::infinity()}) EXPECT_EQ(QzRoundToByte(v), 255) << v;
  for (int whole = 0; whole <= 256; ++whole) {
    const double half = whole + 0.5;
    for (double v : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e9), double(whole),
                     std::nextafter(double(whole), -1.0), std::nextafter(double(whole), 1e9)})
      ASSERT_EQ(QzRoundToByte(v), ByLround(v)) << std::hexfloat << v;
  }
  const unsigned seeds[] = {7u, 85u, 2027u};
  for (unsigned seed : seeds) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-2.0, 258.0);
    for (int i = 0; i < 20000; ++i) {
      const double v = value(random);
      ASSERT_EQ(QzRoundToByte(v), ByLround(v)) << "seed " << seed << ": " << std::hexfloat << v;
    }
  }
}

}  // namespace
