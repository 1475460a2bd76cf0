// The gamma power against the runtime's pow: seeded values over the range
// colours take (and above white), the exponents of the gamma conversions,
// and the edges (0, 1, tiny and large values).
#include "kernel/dib/qzgammapow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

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

}  // namespace
