// Envelope point commands and thinning: a table of commands on one point, the
// flip round trip, and thinning checked on seeded random automation by
// evaluating the thinned and the original curve at many times.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "timeline/envelopes/envelopecommands.h"
#include "timeline/envelopes/envelopeedit.h"
#include "timeline/envelopes/envelopepaint.h"

namespace {

// Checks envelope commands and thinning on a bare EnvelopeList, with no window, track or undo
// behind it. The fixture sets the view by hand, Make fills the list and clears the selection, and
// each test then calls the edit functions and reads the points back. Painted builds the input for
// the two random tests, which keep the original vector beside the envelope because thinning
// changes the envelope itself. Times count in kMs, 10000 units to the millisecond.
constexpr int64_t kMs = 10000;

class EnvelopeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnvelopeList_Init(&list, nullptr);
    list.selectedFirst = -1;
    // The view shows 10000 ms on 1000 pixels, 10 ms a pixel, so x 500 in the add-point test stands
    // for 5000 ms.
    list.displayRect = {0, 0, 1000, 102};
    list.viewStart = 0;
    list.viewDuration = 10000 * kMs;
  }
  void TearDown() override { EnvelopeList_Clear(&list); }
  Envelope* Make(int32_t key, float minimum, float maximum, float defaultValue, std::vector<tQZENVELOPE_PT> points) {
    EXPECT_EQ(EnvelopeList_Add(&list, 0, kEnvelopeEndless, minimum, maximum, defaultValue, key,
                               static_cast<int32_t>(points.size()), points.data()),
              S_OK);
    list.selectedFirst = -1;
    list.selectedCount = 0;
    return EnvelopeList_Find(&list, key);
  }
  static tQZENVELOPE_PT P(int64_t time, float value, int32_t curve = kCurveLinear) {
    tQZENVELOPE_PT p{};
    p.time = time;
    p.value = value;
    p.curve = curve;
    return p;
  }
  EnvelopeList list{};
};

TEST_F(EnvelopeCommandTest, CommandsOnOnePoint) {
  struct Case {
    UINT command;
    int32_t index;
    int changed;
    float value;
    int32_t curve;
    int count;
  } cases[] = {
      {kCmdEnvelopeHold, 1, 1, 0.5f, kCurveHold, 3},    {kCmdEnvelopeFast, 1, 1, 0.5f, kCurveFast, 3},
      {kCmdEnvelopeSlow, 1, 1, 0.5f, kCurveSlow, 3},    {kCmdEnvelopeSmooth, 1, 1, 0.5f, kCurveSmooth, 3},
      {kCmdEnvelopeSharp, 1, 1, 0.5f, kCurveSharp, 3},  {kCmdEnvelopeLinear, 1, 0, 0.5f, kCurveLinear, 3},
      {kCmdEnvelopeMaximum, 1, 1, 2.0f, kCurveLinear, 3}, {CMD_ENVELOPE_MAXIMUM_4, 1, 1, 2.0f, kCurveLinear, 3},
      {kCmdEnvelopeDefault, 1, 1, 1.0f, kCurveLinear, 3}, {CMD_ENVELOPE_DEFAULT_4, 1, 1, 1.0f, kCurveLinear, 3},
      {kCmdEnvelopeMinimum, 1, 1, 0.0f, kCurveLinear, 3}, {CMD_ENVELOPE_MINIMUM_6, 1, 1, 0.0f, kCurveLinear, 3},
      {kCmdEnvelopeFlip, 1, 1, 1.5f, kCurveLinear, 3},  {kCmdEnvelopeDelete, 1, 1, 0.25f, kCurveLinear, 2},
      {kCmdEnvelopeDelete, 0, 0, 0.25f, kCurveLinear, 3},  // the first point stays
      {kCmdEnvelopeHold, 7, 0, 0.5f, kCurveLinear, 3},     // no such point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EnvelopeList_Clear(&list);
    // Built anew for each case, so no command sees the result of the one before. The middle value
    // 0.5 differs from the minimum 0, the default 1 and the maximum 2, so each of those commands
    // has something to change; a flip mirrors it in the range, 0 + 2 - 0.5 = 1.5.
    Envelope* e = Make(kEnvVolume, 0.0f, 2.0f, 1.0f, {P(0, 0.25f), P(kMs * 1000, 0.5f), P(kMs * 2000, 0.75f)});
    EXPECT_EQ(Envelope_RunPointCommand(&list, c.command, e, c.index, 0, 0), c.changed);
    ASSERT_EQ(Envelope_PointCount(e), c.count);
    // Picks the point to inspect: the one commanded while three remain, the middle one when the
    // index was out of range, and the first after a deletion. Deleting index 1 leaves two points,
    // so point 0 must still be 0.25.
    const int32_t shown = c.count == 3 ? (c.index < 3 ? c.index : 1) : 0;
    EXPECT_FLOAT_EQ(Envelope_Points(e)[shown].value, c.value);
    EXPECT_EQ(Envelope_Points(e)[shown].curve, c.curve);
  }
}

TEST_F(EnvelopeCommandTest, FlipTwiceRestoresAndResetLeavesTheDefault) {
  // In a range of -1 to 1 the mirror is at 0, so 0.25 becomes -0.25 and the second flip gives 0.25
  // back.
  Envelope* pan = Make(kEnvPan, -1.0f, 1.0f, 0.0f, {P(0, 0.25f), P(kMs * 100, -0.5f)});
  EXPECT_EQ(Envelope_FlipPointValue(pan, 0), 1);
  EXPECT_FLOAT_EQ(Envelope_Points(pan)[0].value, -0.25f);
  EXPECT_EQ(Envelope_FlipPointValue(pan, 0), 1);
  EXPECT_FLOAT_EQ(Envelope_Points(pan)[0].value, 0.25f);
  list.selectedFirst = 0;
  list.selectedCount = 2;
  EXPECT_EQ(Envelope_RunPointCommand(&list, kCmdEnvelopeReset, pan, 0, 0, 0), 1);
  EXPECT_EQ(list.selectedCount, 0);
  ASSERT_EQ(Envelope_PointCount(pan), 1);
  EXPECT_FLOAT_EQ(Envelope_Points(pan)[0].value, 0.0f);
  EXPECT_EQ(Envelope_RunPointCommand(&list, kCmdEnvelopeReset, pan, 0, 0, 0), 0);
  // A point can be added between points, not on one and not before the first.
  EXPECT_EQ(EnvelopeList_CanAddPointAt(&list, pan, 500, 50), 1);
  EXPECT_EQ(Envelope_RunPointCommand(&list, kCmdEnvelopeAddPoint, pan, 0, 500, 50), 1);
  EXPECT_EQ(EnvelopeList_CanAddPointAt(&list, pan, 500, 50), -1);
}

TEST_F(EnvelopeCommandTest, ThinningARampKeepsItsEndsAndSmoothsTheRest) {
  std::vector<tQZENVELOPE_PT> ramp;
  for (int i = 0; i < 100; ++i) ramp.push_back(P(i * 10 * kMs, i / 99.0f));
  Envelope* e = Make(kEnvVolume, 0.0f, 2.0f, 1.0f, ramp);
  EXPECT_EQ(Envelope_ThinPoints(&list, e, 0, 100, 0), 1);
  ASSERT_EQ(Envelope_PointCount(e), 2);
  EXPECT_EQ(Envelope_Points(e)[0].time, 0);
  EXPECT_EQ(Envelope_Points(e)[1].time, 990 * kMs);
  EXPECT_FLOAT_EQ(Envelope_Points(e)[1].value, 1.0f);
  EXPECT_EQ(Envelope_Points(e)[0].curve, kCurveSmooth);
}

// Painted automation: a random walk with plateaus and pauses longer than the gap.
std::vector<tQZENVELOPE_PT> Painted(uint32_t seed, bool stepped) {
  // The sequence of mt19937 is fixed by the C++ standard and the draws are reduced with a plain
  // remainder, not a library distribution, so a seed names the same curve with every standard
  // library and a failure can be repeated.
  std::mt19937 random(seed);
  std::vector<tQZENVELOPE_PT> points;
  int64_t t = 0;
  float v = 0.5f;
  for (int i = 0; i < 300; ++i) {
    tQZENVELOPE_PT p{};
    p.time = t;
    p.value = v;
    p.curve = stepped ? kCurveHold : kCurveLinear;
    points.push_back(p);
    // One draw decides both the pause and the value. In the linear walk a pause needs r < 3 and a
    // change r >= 20, so the value is flat across each pause; in the stepped one r = 0 gives a
    // pause and a switch together.
    const uint32_t r = random() % 100;
    t += (r < 3 ? 400 : 10) * kMs;  // now and then a pause longer than the 250 ms gap
    if (stepped) {
      if (r % 7 == 0) v = v > 0.5f ? 0.0f : 1.0f;
    } else if (r >= 20) {  // a fifth of the steps stay flat
      // The cast to int comes before the subtraction, since the draw is unsigned: a draw of 40
      // gives -60, a step of -0.06. Steps reach 0.1 either way.
      v = std::clamp(v + (static_cast<int>(random() % 201) - 100) / 1000.0f, 0.0f, 1.0f);
    }
  }
  return points;
}

TEST_F(EnvelopeCommandTest, ThinnedCurveStaysWithinTheOriginalBetweenKeptPoints) {
  const uint32_t seeds[] = {1, 7, 42, 1234, 99991};
  for (uint32_t seed : seeds) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    EnvelopeList_Clear(&list);
    const std::vector<tQZENVELOPE_PT> original = Painted(seed, false);
    Envelope* e = Make(kEnvVolume, 0.0f, 2.0f, 1.0f, original);
    Envelope_ThinPoints(&list, e, 0, static_cast<int32_t>(original.size()), 0);
    const int32_t n = Envelope_PointCount(e);
    const tQZENVELOPE_PT* kept = Envelope_Points(e);
    ASSERT_LT(n, static_cast<int32_t>(original.size()));
    EXPECT_EQ(kept[0].time, original.front().time);
    EXPECT_EQ(kept[n - 1].time, original.back().time);
    // Kept points are original points; every turn of the original is kept.
    size_t o = 0;
    // Both lists are in time order, so o only moves forward and one pass finds every kept point.
    for (int32_t i = 0; i < n; ++i) {
      while (o < original.size() && original[o].time != kept[i].time) ++o;
      ASSERT_LT(o, original.size()) << "point " << i << " is not an original point";
      EXPECT_EQ(kept[i].value, original[o].value);
    }
    for (size_t i = 1; i + 1 < original.size(); ++i) {
      const float a = original[i - 1].value, b = original[i].value, c = original[i + 1].value;
      // Strict comparisons make only a single peak or dip a turn: 0.4, 0.5, 0.45 has one, while
      // 0.4, 0.5, 0.5 is the edge of a plateau and may be dropped.
      if ((b > a && b > c) || (b < a && b < c))
        EXPECT_TRUE(Envelope_HasPointAtTime(e, original[i].time)) << "turn at " << original[i].time;
    }
    // Between two kept points the thinned curve lies within the original's values there.
    for (int32_t i = 0; i + 1 < n; ++i) {
      float low = 2.0f, high = 0.0f;
      for (const tQZENVELOPE_PT& p : original)
        if (p.time >= kept[i].time && p.time <= kept[i + 1].time) {
          low = std::min(low, p.value);
          high = std::max(high, p.value);
        }
      // Steps of 1 ms give ten samples between ordinary neighbours, so a smooth piece that
      // overshoots between two points is noticed too.
      for (int64_t t = kept[i].time; t <= kept[i + 1].time; t += kMs) {
        const float v = Envelope_ValueAtTime(e, t);
        ASSERT_GE(v, low - 1e-5f) << "at " << t;
        ASSERT_LE(v, high + 1e-5f) << "at " << t;
      }
    }
  }
}

TEST_F(EnvelopeCommandTest, ThinnedSwitchIsTheSameCurveEverywhere) {
  const uint32_t seeds[] = {3, 17, 2024};
  for (uint32_t seed : seeds) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    EnvelopeList_Clear(&list);
    const std::vector<tQZENVELOPE_PT> original = Painted(seed, true);
    Envelope* e = Make(kEnvMute, 0.0f, 1.0f, 1.0f, original);
    ASSERT_TRUE(Envelope_IsStepped(e));
    EXPECT_EQ(Envelope_ThinPoints(&list, e, 0, static_cast<int32_t>(original.size()), 0), 1);
    // Steps of 5 ms land on each original point and halfway between neighbours 10 ms apart, and
    // run 100 ms past the last point to check the held end. Held values are not interpolated, so
    // the comparison is exact.
    for (int64_t t = 0; t <= original.back().time + 100 * kMs; t += 5 * kMs) {
      ASSERT_EQ(Envelope_ValueAtTime(e, t),
                EnvelopePoints_ValueAtTime(original.data(), static_cast<int32_t>(original.size()), t, -1, 1.0f, nullptr))
          << "at " << t;
    }
    for (int32_t i = 0; i + 1 < Envelope_PointCount(e); ++i) EXPECT_EQ(Envelope_Points(e)[i].curve, kCurveHold);
  }
}

}  // namespace
