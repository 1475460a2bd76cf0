/*
 * Pins down how envelope points become values: the shape of a two-point segment, the point that
 * governs a time, and the conversion between curve codes and shape numbers. A parameter table runs
 * the same evaluator over one segment per row, checking both the value and the index it reports.
 * The plain index lookup then serves as the reference for the hinted one, and the shape function
 * is checked against the segment evaluator. The last tests separate the evaluator that limits
 * values from the one that does not, and read through a proxy on no envelope.
 */
#include "model/core/envelopeeval.h"
#include "model/tests/envelopepoint.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// In these rows a limit of -1 leaves the segment at full length. expectedIndex is -1 where the
// value lies on a segment that can still change, and the point's index where the value stays
// constant (a hold, or the last point and beyond).
struct CurveCase {
  int32_t curve;
  float v0, v1;
  int64_t time;
  int64_t limit;
  float expected;
  int32_t expectedIndex;
};

class CurveTable : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveTable, SegmentFromZeroToOneMillion) {
  const CurveCase& c = GetParam();
  tQZENVELOPE_PT pts[] = {Pt(0, c.v0, c.curve), Pt(1000000, c.v1)};
  // No row expects 99, so an evaluator that leaves the index unwritten fails.
  int32_t index = 99;
  EXPECT_FLOAT_EQ(c.expected, EnvelopePoints_ValueAtTime(pts, 2, c.time, c.limit, 0.0f, &index));
  EXPECT_EQ(c.expectedIndex, index);
}

// With x = 0.25, fast gives 1 - 0.75^2 = 0.4375, slow 0.25^2 = 0.0625 and smooth 3x^2 - 2x^3 =
// 0.15625. Falling rows apply the same weight to v1 - v0, so fast from 1 to 0 gives 1 - 0.4375 =
// 0.5625. A limit shortens the segment but never stretches it: 250000 of 500000 is 0.5, while a
// limit of 2000000 still gives 0.25.
INSTANTIATE_TEST_SUITE_P(
    AllShapes, CurveTable,
    ::testing::Values(
        CurveCase{kCurveLinear, 0, 1, 250000, -1, 0.25f, -1},
        CurveCase{kCurveFast, 0, 1, 250000, -1, 0.4375f, -1},
        CurveCase{kCurveSlow, 0, 1, 250000, -1, 0.0625f, -1},
        CurveCase{kCurveSmooth, 0, 1, 250000, -1, 0.15625f, -1},
        CurveCase{kCurveSharp, 0, 1, 250000, -1, 0.4375f, -1},
        CurveCase{kCurveHold, 0, 1, 250000, -1, 0.0f, 0},
        CurveCase{kCurveLinear, 1, 0, 250000, -1, 0.75f, -1},
        CurveCase{kCurveFast, 1, 0, 250000, -1, 0.5625f, -1},
        CurveCase{kCurveSlow, 1, 0, 250000, -1, 0.9375f, -1},
        CurveCase{kCurveSmooth, 1, 0, 250000, -1, 0.84375f, -1},
        CurveCase{kCurveSharp, 1, 0, 250000, -1, 0.5625f, -1},
        // Smooth and sharp meet at the middle; sharp's 3x - 6x^2 + 4x^3 at 0.75.
        CurveCase{kCurveSmooth, 0, 1, 500000, -1, 0.5f, -1},
        CurveCase{kCurveSharp, 0, 1, 750000, -1, 0.5625f, -1},
        CurveCase{kCurveFast, 0, 1, 750000, -1, 0.9375f, -1},
        // Codes outside the table are linear.
        CurveCase{7, 0, 1, 250000, -1, 0.25f, -1},
        CurveCase{-1, 0, 1, 250000, -1, 0.25f, -1},
        CurveCase{3, 0, 1, 250000, -1, 0.25f, -1},
        // At a point and beyond the last one: the point's value, constant.
        CurveCase{kCurveFast, 0.3f, 0.9f, 0, -1, 0.3f, -1},
        CurveCase{kCurveSharp, 0.3f, 0.9f, 1000000, -1, 0.9f, 1},
        CurveCase{kCurveSmooth, 0.3f, 0.9f, 5000000, -1, 0.9f, 1},
        // Hold keeps V0 up to the next point.
        CurveCase{kCurveHold, 0.2f, 0.8f, 999999, -1, 0.2f, 0},
        // A limit ends the segment early; V1 is reached at the limit.
        CurveCase{kCurveLinear, 0, 1, 250000, 500000, 0.5f, -1},
        CurveCase{kCurveLinear, 0, 1, 250000, 2000000, 0.25f, -1},
        CurveCase{kCurveLinear, 0.4f, 1, 100, 0, 0.4f, -1},
        // Before the first point the first segment continues backwards.
        CurveCase{kCurveLinear, 0, 1, -250000, -1, -0.25f, -1},
        // Equal values give a flat segment for every shape.
        CurveCase{kCurveSharp, 0.6f, 0.6f, 123456, -1, 0.6f, -1},
        CurveCase{kCurveSlow, 0.6f, 0.6f, 987654, -1, 0.6f, -1}));

TEST(EnvelopeEval, IndexLookupAndSinglePoint) {
  tQZENVELOPE_PT pts[] = {Pt(10, 1.0f), Pt(20, 2.0f), Pt(30, 3.0f)};
  // An empty list has no index. Otherwise the result is the last point at or before the time, and
  // a time before the first point still yields 0.
  EXPECT_EQ(-1, EnvelopePoints_IndexAtTime(pts, 0, 5));
  EXPECT_EQ(0, EnvelopePoints_IndexAtTime(pts, 3, 5));
  EXPECT_EQ(0, EnvelopePoints_IndexAtTime(pts, 3, 19));
  EXPECT_EQ(1, EnvelopePoints_IndexAtTime(pts, 3, 20));
  EXPECT_EQ(2, EnvelopePoints_IndexAtTime(pts, 3, 1000));
  int32_t index = -5;
  EXPECT_EQ(1.0f, EnvelopePoints_ValueAtTime(pts, 1, 1000000, -1, 0.0f, &index));
  EXPECT_EQ(0, index);
  // The cast picks the overload that takes a list; without points, the default passed in (0.5)
  // comes back.
  EXPECT_EQ(0.5f, EnvelopePoints_ValueAtTime(static_cast<const tQZLIST*>(nullptr), 0, -1, 0.5f, nullptr));
}

TEST(EnvelopeEval, HintedLookupAgreesWithBisection) {
  std::vector<tQZENVELOPE_PT> pts;
  // Gaps alternate between 1100, 1100 and 800, so the times rise strictly but unevenly.
  for (int i = 0; i < 500; ++i) pts.push_back(Pt(i * 1000 + (i % 3) * 100, static_cast<float>(i % 17)));
  std::mt19937 rng(7);
  int32_t hint = 0;
  for (int k = 0; k < 20000; ++k) {
    // The first half creeps forward by 53, less than any gap, as playback would; the second half
    // jumps at random. Both reach before the first point and past the last (499100).
    const int64_t t = (k < 10000) ? k * 53 - 1000 : static_cast<int64_t>(rng() % 600000) - 1000;
    const int32_t expect = EnvelopePoints_IndexAtTime(pts.data(), 500, t);
    // Each answer becomes the next hint, so a hint may lie far off in either direction.
    hint = EnvelopePoints_IndexAtTimeFrom(pts.data(), 500, t, hint);
    ASSERT_EQ(expect, hint) << t;
  }
}

TEST(EnvelopeEval, ClampedEvaluatorLimitsSegmentsButNotTheLastPoint) {
  Envelope* e = nullptr;
  tQZENVELOPE_PT pts[] = {Pt(0, 0.0f, kCurveLinear), Pt(100, 4.0f)};
  ASSERT_EQ(S_OK, Envelope_Create(&e, 0.0f, 1.0f, 0.5f, 0, 2, pts));
  EXPECT_EQ(1.0f, Envelope_ValueAtIndex(e, 0, 50));  // 2 limited to the maximum
  EXPECT_EQ(4.0f, Envelope_ValueAtIndex(e, 1, 50));  // the last point as stored
  EXPECT_EQ(2.0f, Envelope_ValueAtTime(e, 50));      // the general evaluator never limits
  EXPECT_EQ(0.0f, Envelope_ValueAtIndex(nullptr, 0, 0));
  Envelope_Destroy(e);
}

TEST(EnvelopeEval, CurveCodesAndShapeNumbersConvert) {
  const int32_t curves[] = {0, -2, 2, 4, -4};
  const int32_t shapes[] = {1, 2, 3, 4, 5};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(shapes[i], EnvelopeCurve_ToShape(curves[i]));
    EXPECT_EQ(curves[i], EnvelopeShape_ToCurve(shapes[i]));
  }
  // A code without a shape becomes 0, and a shape without a code becomes 1, which the evaluator
  // treats as linear. That is why shape 0 can join the comparison below.
  EXPECT_EQ(0, EnvelopeCurve_ToShape(1));
  EXPECT_EQ(0, EnvelopeCurve_ToShape(99));
  EXPECT_EQ(1, EnvelopeShape_ToCurve(0));
  EXPECT_EQ(1, EnvelopeShape_ToCurve(9));
  // Each shape agrees with the segment evaluator of its curve code.
  for (int s = 0; s <= 5; ++s) {
    tQZENVELOPE_PT pts[] = {Pt(0, 0.0f, EnvelopeShape_ToCurve(s)), Pt(1000, 1.0f)};
    for (int x = 0; x < 1000; x += 37)
      EXPECT_FLOAT_EQ(static_cast<float>(CurveShape_Apply(x / 1000.0, s)),
                      EnvelopePoints_ValueAtTime(pts, 2, x, -1, 0, nullptr)) << s << " " << x;
  }
  // Shape 1 is the hold: it stays at 0 until x reaches 1 and then jumps.
  EXPECT_EQ(0.0, CurveShape_Apply(0.999, 1));
  EXPECT_EQ(1.0, CurveShape_Apply(1.0, 1));
}

TEST(EnvelopeEval, ProxyOnNullHoldsNothing) {
  QZEnvelopeReadProxy proxy(nullptr);
  EXPECT_EQ(0, proxy.GetCount());
  EXPECT_EQ(nullptr, proxy.GetPoint(0));
  EXPECT_EQ(0.0f, proxy.GetValueAt(0));
}

}  // namespace
