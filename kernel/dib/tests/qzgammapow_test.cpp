// The gamma power against the runtime's pow: seeded values over the range
// colours take (and above white), the exponents of the gamma conversions,
// and the edges (0, 1, tiny and large values).
#include "kernel/dib/qzgammapow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kRelative = 1e-10;

TEST(GammaPow, MatchesPowOverTheColourRange) {
  const double exponents[] = {2.222, 1.0 / 2.222, 1.0, 2.2, 0.45, 1.0 / 1.0, 2.222 / 1.0};
  const unsigned seeds[] = {1u, 87u, 2026u};
  for (unsigned seed : seeds) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(0.0, 2.0);
    for (double e : exponents)
      for (int i = 0; i < 2000; ++i) {
        const double x = value(random);
        const double want = std::pow(x, e);
        ASSERT_NEAR(QzGammaPow(x, e), want, kRelative * want + 1e-300) << "seed " << seed << ": " << x << "^" << e;
      }
  }
}

TEST(GammaPow, Edges) {
  const struct {
    double x, e;
  } cases[] = {{0.0, 2.222}, {1.0, 2.222}, {1.0, 0.45}, {1e-30, 2.222}, {1e-300, 0.45}, {1e30, 2.222},
               {0.5, 1.0},   {0.25, 0.5}, {1.0 / 255, 2.222}, {254.0 / 255, 1 / 2.222}};
  for (const auto& c : cases) {
    const double want = std::pow(c.x, c.e);
    EXPECT_NEAR(QzGammaPow(c.x, c.e), want, kRelative * want) << c.x << "^" << c.e;
  }
  EXPECT_TRUE(std::isnan(QzGammaPow(-0.5, 2.222)));  // as pow: a negative base and a fraction
}

// The row form against the one-value form, bit for bit: seeded values over
// the colour range with the edges (zero of both signs, negatives, subnormals,
// infinity, NaN, powers past a double's range) mixed in at seeded places,
// rows of every length modulo the step of four.
TEST(GammaPow, ManyMatchesOneBitForBit) {
  const double edges[] = {0.0, -0.0, -0.5, 1e-310, std::numeric_limits<double>::denorm_min(), 1e300, 1e-300,
                          std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                          1.0, 2.0, 1.4142135623730951, 1.4142135623730949, std::numeric_limits<double>::min()};
  const double exponents[] = {2.222, 1.0 / 2.222, 2.2, 0.45};
  const unsigned seeds[] = {3u, 85u, 4096u};
  for (unsigned seed : seeds) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(0.0, 2.0);
    std::uniform_int_distribution<size_t> edge(0, std::size(edges) * 4);  // about one value in five an edge
    for (double e : exponents)
      for (int count = 0; count < 40; ++count) {
        std::vector<double> values(static_cast<size_t>(count));
        for (double& v : values) {
          const size_t pick = edge(random);
          v = pick < std::size(edges) ? edges[pick] : value(random);
        }
        std::vector<double> many = values;
        QzGammaPowMany(many.data(), count, e);
        for (int i = 0; i < count; ++i) {
          const double one = QzGammaPow(values[i], e);
          ASSERT_EQ(std::memcmp(&one, &many[i], sizeof(one)), 0)
              << "seed " << seed << ": " << values[i] << "^" << e << " gives " << many[i] << ", one at a time " << one;
        }
      }
  }
}

}  // namespace
