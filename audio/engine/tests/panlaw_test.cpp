/*
 * Checks the four gains that SurroundPan_ComputeGains derives from two input levels, a pan
 * position, a centre share and a speaker mask, for a given law and channel pair. One test compares
 * a table of settings with the formulas worked out in double precision, one sweeps the pan from
 * end to end for bounds, and one passes law numbers that do not exist. The function returns 0 in
 * all of them, so what matters is the content of the result, which the tests fill beforehand where
 * an unwritten gain could go unnoticed.
 */
#include "audio/engine/signal/panlaw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kPi = std::acos(-1.0);
// The film law's gain for a source in the very middle: the two fronts, the two surrounds and the
// centre each take a fifth of the power, and 5 * 0.2 = 1.
const double kRoot02 = std::sqrt(0.2);
// Decibels to amplitude. Db(-6) is 0.5012 and Db(-3) is 0.7079, not exactly 0.5 and 0.7071; the
// difference is far above the tolerance used below.
double Db(double db) { return std::pow(10.0, db / 20.0); }
// The stereo cubic of the constant-power and film laws.
double Cubic(double t) { return 1.17157287525381 * t * t * t - 2.5857864376269 * t * t + 2.41421356237309 * t; }

// One row: the law and pair, the inputs, and the expected gains. In the table g0 and g3 scale with
// `a`, and g1 and g2 with `b`.
struct LawCase {
  const char* name;
  int32_t law;
  uint32_t pair;
  float a, b, x, y, centre;
  uint32_t mask;
  double g0, g1, g2, g3;
};

TEST(PanLaw, EveryLawGivesTheMatrixOfItsFormula) {
  // The same levels as in the rows, in double. They differ so that swapping the inputs cannot go
  // unnoticed.
  const double A = 0.8, B = 0.6;
  // Hard left at middle depth splits between front and surround by cosine and sine, 0.3827 and
  // 0.9239, whose squares add up to 1.
  const double s675 = std::sin(67.5 * kPi / 180), c675 = std::cos(67.5 * kPi / 180);
  // In "power front centre .6" the literal 0.8 is sqrt(1 - 0.6 * 0.6), what the centre leaves to
  // the front, and not the level A; g0 is then 0.8 * 0.7071 * 0.8 = 0.4525. Rows with pair 0 have
  // mask 0 and still sound, so the mask counts for the surround pairs only.
  const LawCase cases[] = {
      {"add x=-0.5", 0, 0, 0.8f, 0.6f, -0.5f, 0, 0, 0, A, 0.5 * B, 0, 0.5 * A},
      {"add x=0.25", 0, 0, 0.8f, 0.6f, 0.25f, 0, 0, 0, 0.75 * A, B, 0.25 * B, 0},
      {"add front y=-0.5", 0, PANLAW_PAIR_FRONT, 0.8f, 0.6f, 0.25f, -0.5f, 0, 0x3, 0.375 * A, 0.5 * B, 0.125 * B, 0},
      {"add surround y=0.5", 0, PANLAW_PAIR_SURROUND, 0.8f, 0.6f, -0.5f, 0.5f, 0, 0x30, 0.5 * A, 0.25 * B, 0, 0.25 * A},
      {"add centre pair", 0, PANLAW_PAIR_CENTRE_LFE, 0.8f, 0.6f, -0.5f, -0.5f, 1, 0xC, A * 0.5 * 0.5 * 0.5, B / 2, B / 2, A * 0.125},
      {"power x=0", 1, 0, 0.8f, 0.6f, 0, 0, 0, 0, std::sqrt(0.5) * A, std::sqrt(0.5) * B, 0, 0},
      {"power x=-1", 1, 0, 0.8f, 0.6f, -1, 0, 0, 0, A, 0, 0, 0},
      {"power x=0.5", 1, 0, 0.8f, 0.6f, 0.5f, 0, 0, 0, Cubic(0.25) * A, Cubic(0.75) * B, 0, 0},
      {"power front", 1, PANLAW_PAIR_FRONT, 0.8f, 0.6f, 0, 1, 0, 0x3, std::sqrt(0.5) * A, std::sqrt(0.5) * B, 0, 0},
      {"power front centre .6", 1, PANLAW_PAIR_FRONT, 0.8f, 0.6f, -1, 0, 0.6f, 0x3, 0.8 * std::sqrt(0.5) * A, 0, 0, 0},
      {"power front all centre", 1, PANLAW_PAIR_FRONT, 0.8f, 0.6f, 0, 1, 1, 0x3, 0, 0, 0, 0},
      {"power surround", 1, PANLAW_PAIR_SURROUND, 0.8f, 0.6f, 1, -1, 0, 0x30, 0, B, 0, 0},
      {"power centre pair", 1, PANLAW_PAIR_CENTRE_LFE, 0.8f, 0.6f, 0, 1, 0.5f, 0xC, 0.25 * A, B / 2, B / 2, 0.25 * A},
      {"balance 0 x=0", 2, 0, 0.8f, 0.6f, 0, 0, 0, 0, A, B, 0, 0},
      {"balance -3 x=0", 3, 0, 0.8f, 0.6f, 0, 0, 0, 0, Db(-3) * A, Db(-3) * B, 0, 0},
      {"balance -6 x=0", 4, 0, 0.8f, 0.6f, 0, 0, 0, 0, Db(-6) * A, Db(-6) * B, 0, 0},
      {"balance 0 x=-1", 2, 0, 0.8f, 0.6f, -1, 0, 0, 0, A, 0, 0, 0},
      {"balance -3 x=-1", 3, 0, 0.8f, 0.6f, -1, 0, 0, 0, A, 0, 0, 0},
      {"balance -6 x=-1", 4, 0, 0.8f, 0.6f, -1, 0, 0, 0, A, 0, 0, 0},
      {"balance -6 x=0.5", 4, 0, 0.8f, 0.6f, 0.5f, 0, 0, 0, 0.5 * Db(-6) * A, Db(-3) * B, 0, 0},
      {"balance -3 front", 3, PANLAW_PAIR_FRONT, 0.8f, 0.6f, -0.5f, 0.5f, 0, 0x3, Db(-1.5) * A * Db(-1.5), Db(-3) * B * 0.5 * Db(-1.5), 0, 0},
      {"balance -6 surround", 4, PANLAW_PAIR_SURROUND, 0.8f, 0.6f, 0.5f, -0.5f, 0, 0x30, Db(-6) * A * 0.5 * Db(-3), Db(-3) * B * Db(-3), 0, 0},
      {"balance -6 centre pair", 4, PANLAW_PAIR_CENTRE_LFE, 0.8f, 0.6f, 0, 0.5f, 1, 0xC, A / 2 * Db(-3), B / 2, B / 2, A / 2 * Db(-3)},
      {"film stereo x=0", 5, 0, 0.8f, 0.6f, 0, 0, 0, 0, std::sqrt(0.5) * A, std::sqrt(0.5) * B, 0, 0},
      {"film middle front", 5, PANLAW_PAIR_FRONT, 0.8f, 0.6f, 0, 0, 1, 0x3F, kRoot02 * A, kRoot02 * B, 0, 0},
      {"film middle surround", 5, PANLAW_PAIR_SURROUND, 0.8f, 0.6f, 0, 0, 1, 0x3F, kRoot02 * A, kRoot02 * B, 0, 0},
      {"film middle centre", 5, PANLAW_PAIR_CENTRE_LFE, 0.8f, 0.6f, 0, 0, 1, 0x3F, kRoot02 * A / 2, B / 2, B / 2, kRoot02 * A / 2},
      {"film ahead front", 5, PANLAW_PAIR_FRONT, 0.8f, 0.6f, 0, 1, 1, 0x3F, 0, 0, 0, 0},
      {"film ahead centre", 5, PANLAW_PAIR_CENTRE_LFE, 0.8f, 0.6f, 0, 1, 1, 0x3F, A / 2, B / 2, B / 2, A / 2},
      {"film hard left front", 5, PANLAW_PAIR_FRONT, 0.8f, 0.6f, -1, 0, 1, 0x3F, c675 * A, 0, 0, 0},
      {"film hard left surround", 5, PANLAW_PAIR_SURROUND, 0.8f, 0.6f, -1, 0, 1, 0x3F, s675 * A, 0, 0, 0},
      {"front right disabled", 0, PANLAW_PAIR_FRONT, 0.8f, 0.6f, 0.25f, 0, 0, 0x1, 0.75 * A, 0, 0, 0},
      {"surround disabled", 2, PANLAW_PAIR_SURROUND, 0.8f, 0.6f, 0, 0, 0, 0x3, 0, 0, 0, 0},
      {"centre disabled", 0, PANLAW_PAIR_CENTRE_LFE, 0.8f, 0.6f, 0, 0, 1, 0x8, 0, B / 2, B / 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PanLawInput in = {c.a, c.b, c.x, c.y, c.centre, 0.0f, c.mask};
    // The 9s prove that an expected 0 was really written.
    tQZENGINE_PAN2STEREO r = {9, 9, 9, 9};
    EXPECT_EQ(0, SurroundPan_ComputeGains(&in, &r, c.law, c.pair));
    EXPECT_NEAR(c.g0, r.g0, 2e-6);
    EXPECT_NEAR(c.g1, r.g1, 2e-6);
    EXPECT_NEAR(c.g2, r.g2, 2e-6);
    EXPECT_NEAR(c.g3, r.g3, 2e-6);
  }
}

// The equal-power check needs the front pair. The stereo pair of the same law follows the cubic,
// which at x = 0.5 gives 0.4602 and 0.8504, whose squares sum to only 0.935; so for stereo just
// the range 0 to 1 is required.
TEST(PanLaw, EveryLawKeepsPowerOrGainWithinItsOwnBoundsAcrossTheWholeRange) {
  // Constant power on the front pair keeps the sum of squares at 1 wherever the pan is.
  for (int i = -100; i <= 100; ++i) {
    const float x = i / 100.0f;
    // y = 1 and a centre share of 0 leave the whole signal to the front, so its two gains alone
    // must hold all the power.
    PanLawInput in = {1, 1, x, 1, 0, 0, 0x3};
    tQZENGINE_PAN2STEREO r;
    SurroundPan_ComputeGains(&in, &r, PANLAW_CONSTANT_POWER, PANLAW_PAIR_FRONT);
    EXPECT_NEAR(1.0, r.g0 * r.g0 + r.g1 * r.g1, 1e-6) << x;
    for (int law = 0; law < PANLAW_COUNT; ++law) {
      SurroundPan_ComputeGains(&in, &r, law, PANLAW_PAIR_STEREO);
      EXPECT_LE(r.g0, 1.0f + 1e-6f) << "law " << law << " x " << x;
      EXPECT_LE(r.g1, 1.0f + 1e-6f) << "law " << law << " x " << x;
      // The lower bound has no tolerance: a gain rounded slightly below zero would flip the phase
      // and fails.
      EXPECT_GE(r.g0, 0.0f);
      EXPECT_GE(r.g1, 0.0f);
    }
  }
}

TEST(PanLaw, ALawNumberOutsideTheTableLeavesTheResultAlone) {
  PanLawInput in = {1, 1, 0, 0, 0, 0, 0x3F};
  // The numbers just below and just above the valid laws 0 to 5, and one far outside.
  for (int32_t law : {-1, 6, 44300}) {
    tQZENGINE_PAN2STEREO r = {1, 2, 3, 4};
    // The return value is 0 here too, so a caller cannot tell from it that the law was refused and
    // must have set the gains beforehand.
    EXPECT_EQ(0, SurroundPan_ComputeGains(&in, &r, law, PANLAW_PAIR_FRONT));
    EXPECT_EQ(1.0f, r.g0);
    EXPECT_EQ(2.0f, r.g1);
    EXPECT_EQ(3.0f, r.g2);
    EXPECT_EQ(4.0f, r.g3);
  }
}

}  // namespace
