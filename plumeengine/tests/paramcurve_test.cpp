// Parameter curves: evaluation, derivative and integral over a table of keys
// and times for every interpolation kind, checked against the segment
// formulas written out here; key edits, handles, insertion order, the key
// list and clipboard records, and short or damaged streams.
#include <gtest/gtest.h>
#include <objbase.h>

#include <cmath>
#include <vector>

#include "plumeengine/plumeheap.h"
#include "plumeengine/plumeparamcurve.h"
#include "plumeengine/plumeparameter.h"
#include "plumeengine/plumeplugin.h"
#include "plumeengine/tests/ofxtestsets.h"

namespace {

using ofxtest::PrivateHeapTest;

// The segment formulas, as the curve editor's documentation states them.
double Hermite(double u, double m0, double m1) {
  // A cubic that runs from 0 at u = 0 to 1 at u = 1, with slope m0 at the start and m1 at the end.
  // With both slopes 1 the higher terms cancel and it is plain u.
  return (m0 + m1 - 2) * u * u * u + (3 - 2 * m0 - m1) * u * u + m0 * u;
}

// Value at fraction u of a segment from y0 to y1. The named kinds have fixed slopes and ignore m0
// and m1; those count in the default branch, which serves Manual and Split.
double Reference(int interpolation, double y0, double y1, double u, double m0, double m1) {
  switch (interpolation) {
    case kPlumeKeyLinear: return y0 + (y1 - y0) * u;
    case kPlumeKeyFast: return y0 + (y1 - y0) * Hermite(u, 2.0, 0.25);
    case kPlumeKeySlow: return y0 + (y1 - y0) * Hermite(u, 0.25, 2.0);
    case kPlumeKeySmooth: return y0 + (y1 - y0) * Hermite(u, 0.25, 0.25);
    case kPlumeKeySharp: return y0 + (y1 - y0) * Hermite(u, 2.0, 2.0);
    case kPlumeKeyHold: return y0;
    // Here the slopes are in value units per unit of u and are not multiplied by y1 - y0, so a
    // handle can bend the curve even between two equal values.
    default:
      return y0 + m0 * u + (3 * (y1 - y0) - 2 * m0 - m1) * u * u + (2 * (y0 - y1) + m0 + m1) * u * u * u;
  }
}

struct KeySpec {
  double time;
  double value;
  int interpolation;
};

// A reference evaluation of a key list: step before the first and after
// the last key; a key sharing its time with a later one is passed over.
double ReferenceAt(const std::vector<KeySpec>& keys, double t, double m0 = 1, double m1 = 1) {
  // The list must hold at least one key and be in time order.
  if (t < keys.front().time) return keys.front().value;
  size_t left = 0;
  for (size_t i = 1; i < keys.size(); ++i) {
    // The strict comparison lets a key whose time equals t become the left key. With keys at 0, 10
    // and 20 and t = 10, left moves to the second key and u is 0, so the value is that key's own.
    if (keys[i].time > t) {
      // The divisor is above zero, because the left key's time is at most t and this key's time is
      // greater.
      const double u = (t - keys[left].time) / (keys[i].time - keys[left].time);
      return Reference(keys[left].interpolation, keys[left].value, keys[i].value, u, m0, m1);
    }
    left = i;
  }
  return keys.back().value;
}

// Simpson's rule over one smooth piece, sampled just inside its ends.
double Simpson(const std::vector<KeySpec>& keys, double a, double b) {
  // Simpson's rule needs an even number of intervals.
  const int n = 200;
  const double h = (b - a) / n;
  // A held curve jumps at a key. Sampling exactly at b would take the next segment's value, for
  // example -4 instead of 2 at time 10 in the table test, and spoil the sum.
  const double inset = 1e-12;
  double sum = ReferenceAt(keys, a + inset) + ReferenceAt(keys, b - inset);
  // Inner samples have weight 4 at odd and 2 at even positions; the two ends, already in the sum,
  // have weight 1.
  for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * ReferenceAt(keys, a + i * h);
  return sum * h / 3;
}

// The integral split at the key times, so every piece is one cubic (exact under Simpson).
double NumericIntegral(const std::vector<KeySpec>& keys, double a, double b) {
  std::vector<double> cuts = {a};
  for (const KeySpec& k : keys) {
    // Keys on the ends of the range are left out, as they would add pieces of zero length. For 2.5
    // to 17.5 with keys at 0, 10 and 20 the cuts become 2.5, 10, 17.5.
    if (k.time > a && k.time < b) cuts.push_back(k.time);
  }
  cuts.push_back(b);
  double sum = 0;
  for (size_t i = 1; i < cuts.size(); ++i) sum += Simpson(keys, cuts[i - 1], cuts[i]);
  return sum;
}

// Builds the curve through the same call a value edit uses. Key times must therefore lie further
// apart than the tolerance of SetDoublesAt, or two specs would fall on one key. The caller deletes
// the curve.
PlumeParamCurve* MakeDouble(const std::vector<KeySpec>& keys) {
  PlumeParamCurve* curve = PlumeParamCurve::Create(kPlumeParamDouble);
  for (const KeySpec& k : keys) {
    curve->SetDoublesAt(k.time, &k.value, 1);
    int index = -1;
    // ASSERT_EQ can't be used in a function that returns a value, so this is an EXPECT.
    EXPECT_EQ(curve->FindKey(k.time, 0, &index), S_OK);
    // The kind is written straight into the key and not through SetKeyInterpolation, so no handles
    // are placed by the change of kind.
    curve->KeyAt(index)->interpolation = k.interpolation;
  }
  return curve;
}

// Curves are deleted inside each test body, because TearDown destroys the private heap that holds
// the text of their keys.
class ParamCurveTest : public PrivateHeapTest {};

// The times cover both sides of the key range, the keys themselves, and points just inside a
// segment's ends, where a wrong choice of segment shows first.
TEST_F(ParamCurveTest, EveryInterpolationMatchesItsFormulaOverATableOfTimes) {
  const double times[] = {-5.0, 0.0, 0.001, 2.5, 5.0, 7.5, 9.999, 10.0, 14.0, 20.0, 25.0};
  for (int interpolation = kPlumeKeyLinear; interpolation <= kPlumeKeyHold; ++interpolation) {
    SCOPED_TRACE(interpolation);
    const std::vector<KeySpec> keys = {{0.0, 2.0, interpolation}, {10.0, -4.0, interpolation}, {20.0, 6.0, interpolation}};
    PlumeParamCurve* curve = MakeDouble(keys);
    for (double t : times) {
      // Starts at a value no key range here reaches, so a call that reports success without
      // writing is noticed.
      double got = 99.0;
      ASSERT_EQ(curve->EvaluateDoubles(t, &got, 1), S_OK);
      EXPECT_NEAR(got, ReferenceAt(keys, t), 1e-12) << "t=" << t;
    }
    // Integral over ranges inside, across and beyond the keys.
    const double ranges[][2] = {{-5, 25}, {1, 3}, {2.5, 17.5}, {-3, 0}, {20, 23}, {9, 11}};
    // For the linear kind, -5 to 25 adds up as 10 before the first key, -10 and 10 in the two
    // segments and 30 after the last key: 40 in all. The ranges -3 to 0 and 20 to 23 lie wholly in
    // the flat parts.
    for (const auto& r : ranges) {
      double area = 0;
      curve->IntegralBetween(r[0], r[1], &area, 1);
      EXPECT_NEAR(area, NumericIntegral(keys, r[0], r[1]), 1e-7) << r[0] << ".." << r[1];
    }
    delete curve;
  }
}

// A frame's time made from its number and a key's made from a timeline time
// differ in their last bits (30 against 1.001 s at 30000/1001): the frame is
// at the key, and a held key's value is the frame's.
TEST_F(ParamCurveTest, ATimeAHairBeforeAKeyIsAtTheKey) {
  const double keyTime = 1.001 * 30000.0 / 1001.0;
  const double frameTime = 30.0;
  // If both products rounded to the same number the test would prove nothing, so it stops here.
  ASSERT_NE(keyTime, frameTime);
  // Tries the frame's number, the key's exact time, and the closest double below it, the smallest
  // possible step before the key.
  for (const double seen : {frameTime, keyTime, std::nextafter(keyTime, 0.0)}) {
    const std::vector<KeySpec> keys = {{0.0, 0.25, kPlumeKeyHold}, {12.0, 0.75, kPlumeKeyHold}, {keyTime, 1.0, kPlumeKeyHold}};
    PlumeParamCurve* curve = MakeDouble(keys);
    double got = 0.0;
    // A miss would give 0.75, the value held since the key at 12, so the exact comparison below
    // tells the two cases apart.
    ASSERT_EQ(curve->EvaluateDoubles(seen, &got, 1), S_OK);
    EXPECT_EQ(got, 1.0) << "at " << seen;
    // The tolerance must not stretch to a whole frame: 29 still belongs to the key at 12.
    ASSERT_EQ(curve->EvaluateDoubles(29.0, &got, 1), S_OK);
    EXPECT_EQ(got, 0.75) << "a frame before";
    delete curve;
  }
}

// The segment is one unit long and one unit high, so the slope over time equals the slope over u
// and the table can list the formula's m0 and m1 directly.
TEST_F(ParamCurveTest, EndSlopesOfTheHermiteKinds) {
  struct Case {
    int interpolation;
    double start, end;
  } cases[] = {{kPlumeKeyFast, 2.0, 0.25}, {kPlumeKeySlow, 0.25, 2.0}, {kPlumeKeySmooth, 0.25, 0.25},
               {kPlumeKeySharp, 2.0, 2.0}, {kPlumeKeyLinear, 1.0, 1.0}, {kPlumeKeyHold, 0.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interpolation);
    PlumeParamCurve* curve = MakeDouble({{0.0, 0.0, c.interpolation}, {1.0, 1.0, c.interpolation}});
    double slope = 0;
    curve->DerivativeAt(0.0, &slope, 1);
    EXPECT_NEAR(slope, c.start, 1e-12);
    // Just inside the segment, as the key itself already counts as flat. The tolerance covers the
    // change of slope over 1e-9, and the evaluation must not treat a time this close as being at
    // the key.
    curve->DerivativeAt(1.0 - 1e-9, &slope, 1);
    EXPECT_NEAR(slope, c.end, 1e-6);
    // At and after the last key, and before the first: flat.
    curve->DerivativeAt(1.0, &slope, 1);
    EXPECT_EQ(slope, 0.0);
    curve->DerivativeAt(-1.0, &slope, 1);
    EXPECT_EQ(slope, 0.0);
    delete curve;
  }
}

TEST_F(ParamCurveTest, DerivativeOverTimeScalesByTheSegmentLength) {
  PlumeParamCurve* curve = MakeDouble({{10.0, 0.0, kPlumeKeyFast}, {20.0, 5.0, kPlumeKeyLinear}});
  double slope = 0;
  curve->DerivativeAt(10.0, &slope, 1);
  // Value span 5 times start slope 2 over segment length 10 gives 1. Without the division the
  // result would be 10.
  EXPECT_NEAR(slope, 5.0 * 2.0 / 10.0, 1e-12);
  // A central difference of the evaluated values checks that derivative and evaluation agree
  // inside the segment, without using the reference formula.
  const double h = 1e-6;
  double a = 0, b = 0;
  curve->EvaluateDoubles(13.0 - h, &a, 1);
  curve->EvaluateDoubles(13.0 + h, &b, 1);
  curve->DerivativeAt(13.0, &slope, 1);
  EXPECT_NEAR(slope, (b - a) / (2 * h), 1e-6);
  delete curve;
}

// Handle positions are absolute times and values, not offsets from the key.
TEST_F(ParamCurveTest, ManualSegmentsUseTheHandleSlopes) {
  PlumeParamCurve* curve = MakeDouble({{0.0, 1.0, kPlumeKeyLinear}, {10.0, 3.0, kPlumeKeyLinear}});
  // The kinds are set before the handles, since switching from another kind to a manual one places
  // handles of its own.
  curve->SetKeyInterpolation(0, kPlumeKeySplit);
  curve->SetKeyInterpolation(1, kPlumeKeySplit);
  // The key is at (0, 1) and the handle at (2, 2), hence (2 - 1) / (2 - 0).
  curve->SetKeyHandle(0, kPlumeHandleOut, 0, 2.0, 2.0);   // slope 0.5
  curve->SetKeyHandle(1, kPlumeHandleIn, 0, 6.0, 5.0);    // slope (3-5)/(10-6) = -0.5
  const double m0 = 0.5, m1 = -0.5;
  // The handle slopes enter the formula as they are, without scaling by the segment length of 10.
  // At t = 1, u is 0.1 and the value 1 + 0.05 + 0.055 - 0.004 = 1.101.
  for (double t : {0.0, 1.0, 4.0, 9.0}) {
    double got = 0;
    curve->EvaluateDoubles(t, &got, 1);
    EXPECT_NEAR(got, Reference(kPlumeKeySplit, 1.0, 3.0, t / 10.0, m0, m1), 1e-12) << t;
  }
  // Manual mirrors the opposite handle through the key; Split leaves it.
  curve->SetKeyInterpolation(0, kPlumeKeyManual);
  curve->SetKeyHandle(0, kPlumeHandleOut, 0, 3.0, 4.0);
  // The in handle is the out handle reflected through the key at (0, 1): time 2 * 0 - 3 = -3,
  // value 2 * 1 - 4 = -2.
  EXPECT_DOUBLE_EQ(curve->KeyAt(0)->in_time[0], -3.0);
  EXPECT_DOUBLE_EQ(curve->KeyAt(0)->in_value[0], -2.0);
  // Key 1 is still Split, so moving its in handle must leave this out time as it is.
  const double split_in = curve->KeyAt(1)->out_time[0];
  curve->SetKeyHandle(1, kPlumeHandleIn, 0, 7.0, 7.0);
  EXPECT_EQ(curve->KeyAt(1)->out_time[0], split_in);
  delete curve;
}

TEST_F(ParamCurveTest, SwitchingToManualPlacesFlatHandlesAtAThirdOfTheNearerGap) {
  PlumeParamCurve* curve = MakeDouble({{0.0, 1.0, 1}, {30.0, 2.0, 1}, {90.0, 3.0, 1}});
  curve->SetKeyInterpolation(1, kPlumeKeyManual);
  // The gaps are 30 and 60. A third of the smaller is 10, which gives 20 and 40 around the key at
  // 30; both handles take the key's value, so the curve starts out flat there.
  EXPECT_DOUBLE_EQ(curve->KeyAt(1)->in_time[0], 20.0);
  EXPECT_DOUBLE_EQ(curve->KeyAt(1)->out_time[0], 40.0);
  EXPECT_DOUBLE_EQ(curve->KeyAt(1)->in_value[0], 2.0);
  EXPECT_DOUBLE_EQ(curve->KeyAt(1)->out_value[0], 2.0);
  // Already Split: switching to Manual keeps the handles.
  curve->SetKeyInterpolation(2, kPlumeKeySplit);
  // A position the automatic placement would not give, so a replaced handle would show.
  curve->SetKeyHandle(2, kPlumeHandleIn, 0, 80.0, 9.0);
  curve->SetKeyInterpolation(2, kPlumeKeyManual);
  EXPECT_DOUBLE_EQ(curve->KeyAt(2)->in_time[0], 80.0);
  EXPECT_DOUBLE_EQ(curve->KeyAt(2)->in_value[0], 9.0);
  delete curve;
  // With no neighbour there is no gap to divide, and the handles go half a time unit to each side.
  PlumeParamCurve* lone = MakeDouble({{5.0, 1.0, 1}});
  lone->SetKeyInterpolation(0, kPlumeKeyManual);
  EXPECT_DOUBLE_EQ(lone->KeyAt(0)->in_time[0], 4.5);
  EXPECT_DOUBLE_EQ(lone->KeyAt(0)->out_time[0], 5.5);
  delete lone;
}

TEST_F(ParamCurveTest, OneKeyAndNoKeys) {
  PlumeParamCurve* curve = PlumeParamCurve::Create(kPlumeParamDouble);
  double v = 7.0;
  // Without keys the evaluation fails and leaves the output alone, while the integral below does
  // write its result, overwriting 5 with 0.
  EXPECT_EQ(curve->EvaluateDoubles(3.0, &v, 1), E_FAIL);
  EXPECT_EQ(v, 7.0);
  double area = 5;
  curve->IntegralBetween(0, 10, &area, 1);
  EXPECT_EQ(area, 0.0);
  const double value = 4.0;
  curve->SetDoublesAt(2.0, &value, 1);
  for (double t : {-100.0, 2.0, 1e6}) {
    ASSERT_EQ(curve->EvaluateDoubles(t, &v, 1), S_OK);
    EXPECT_EQ(v, 4.0);
  }
  double slope = 1;
  curve->DerivativeAt(2.0, &slope, 1);
  EXPECT_EQ(slope, 0.0);
  curve->IntegralBetween(-3.0, 7.0, &area, 1);
  // One key makes a constant curve: 4 over a range of 10.
  EXPECT_DOUBLE_EQ(area, 40.0);
  delete curve;
}

TEST_F(ParamCurveTest, TwoKeysAtOneTime) {
  // Inserting at the time of key 0 lands behind it; the later of the two is
  // the left key of the next segment, so the jump happens at that time.
  PlumeParamCurve* curve = PlumeParamCurve::Create(kPlumeParamDouble);
  const double a = 1.0, b = 5.0, c = 9.0;
  curve->SetDoublesAt(0.0, &a, 1);
  curve->SetDoublesAt(10.0, &c, 1);
  // CreateKey adds a key even where one exists. SetDoublesAt would have changed the key at 0
  // instead.
  PlumeParamKey* twin = curve->CreateKey(0.0);
  twin->values[0] = b;
  ASSERT_EQ(curve->KeyCount(), 3);
  EXPECT_EQ(curve->KeyAt(1), twin);
  double v = 0;
  curve->EvaluateDoubles(-1.0, &v, 1);
  EXPECT_EQ(v, 1.0);  // before the first key: the first key's value
  curve->EvaluateDoubles(0.0, &v, 1);
  EXPECT_EQ(v, 5.0);
  curve->EvaluateDoubles(5.0, &v, 1);
  // Halfway from the later twin's 5 to 9. Starting from the first twin would give 5.
  EXPECT_DOUBLE_EQ(v, 7.0);
  // A key inserted at the time of a later key lands in front of it.
  PlumeParamKey* front = curve->CreateKey(10.0);
  // The new key takes index 2 and pushes the older key at 10 to index 3.
  EXPECT_EQ(curve->KeyAt(2), front);
  delete curve;
}

TEST_F(ParamCurveTest, ColoursClampAndManualColoursUseUnitSlopes) {
  PlumeParamCurve* curve = PlumeParamCurve::Create(kPlumeParamRGB);
  const double k0[3] = {0.9, 0.0, 0.5};
  const double k1[3] = {0.95, 1.0, 0.5};
  curve->SetDoublesAt(0.0, k0, 3);
  curve->SetDoublesAt(1.0, k1, 3);
  EXPECT_EQ(curve->KeyAt(0)->interpolation, kPlumeKeyLinear);
  // The left key's kind governs a segment, so changing key 0 alone is enough.
  curve->KeyAt(0)->interpolation = kPlumeKeyManual;
  double v[3] = {};
  for (double u : {0.1, 0.3, 0.5, 0.8}) {
    curve->EvaluateDoubles(u, v, 3);
    for (int c = 0; c < 3; ++c) {
      // The reference is clamped as well, since with unit slopes the cubic can leave the range 0
      // to 1 even when both keys are inside it.
      const double expected = std::fmin(1.0, std::fmax(0.0, Reference(kPlumeKeyManual, k0[c], k1[c], u, 1, 1)));
      EXPECT_DOUBLE_EQ(v[c], expected) << u << " " << c;
    }
  }
  curve->EvaluateDoubles(0.2, v, 3);
  // Channel 0 at u = 0.2 is 0.9 + 0.2 - 0.114 + 0.0152 = 1.0012, which the clamp brings down to 1.
  EXPECT_EQ(v[0], 1.0);  // the manual curve overshoots 1 there
  delete curve;
}

TEST_F(ParamCurveTest, DiscreteKindsStep) {
  PlumeParamCurve* curve = PlumeParamCurve::Create(kPlumeParamInteger2D);
  const int32_t a[2] = {1, 2}, b[2] = {10, 20};
  curve->SetIntsAt(0.0, a, 2);
  curve->SetIntsAt(10.0, b, 2);
  int32_t v[2] = {};
  // Just before the second key the first key's integers still stand unblended; they change at the
  // key's own time.
  curve->EvaluateInts(9.99, v, 2);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  curve->EvaluateInts(10.0, v, 2);
  EXPECT_EQ(v[1], 20);
  delete curve;
  PlumeParamCurve* text = PlumeParamCurve::Create(kPlumeParamString);
  text->SetTextAt(0.0, L"first");
  text->SetTextAt(5.0, L"second");
  wchar_t buffer[4] = {};
  // The size counts characters including the terminator, so a buffer of 4 takes three letters and
  // the rest is cut.
  text->EvaluateText(6.0, buffer, 4);
  EXPECT_STREQ(buffer, L"sec");
  delete text;
}

TEST_F(ParamCurveTest, SetValueNearAKeyChangesItAndKeepsTheHandleShape) {
  PlumeParamCurve* curve = PlumeParamCurve::Create(kPlumeParamDouble);
  const double one = 1.0, three = 3.0;
  curve->SetDoublesAt(10.0, &one, 1);
  // A new key gets handles 0.1 to each side of it, at its own value.
  EXPECT_DOUBLE_EQ(curve->KeyAt(0)->in_time[0], 9.9);
  EXPECT_DOUBLE_EQ(curve->KeyAt(0)->out_value[0], 1.0);
  // 0.00005 away counts as the same key. Its value rises by 2 and its handles rise with it, from 1
  // to 3.
  curve->SetDoublesAt(10.00005, &three, 1);
  ASSERT_EQ(curve->KeyCount(), 1);
  EXPECT_DOUBLE_EQ(curve->KeyAt(0)->in_value[0], 3.0);
  // 0.0002 away is outside the tolerance and makes a second key.
  curve->SetDoublesAt(10.0002, &three, 1);
  EXPECT_EQ(curve->KeyCount(), 2);
  delete curve;
}

TEST_F(ParamCurveTest, FindKeyDirectionsAndNudge) {
  PlumeParamCurve* curve = MakeDouble({{0.0, 0, 1}, {10.0, 0, 1}, {20.0, 0, 1}});
  int index = -7;
  // The second argument picks the direction: 1 for the next key after the time, -1 for the one
  // before, 0 for a key at the time itself.
  EXPECT_EQ(curve->FindKey(10.0, 1, &index), S_OK);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(curve->FindKey(10.0, -1, &index), S_OK);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(curve->FindKey(10.00009, 0, &index), S_OK);
  EXPECT_EQ(index, 1);
  // Set again so the two failing searches can show that they leave the index untouched.
  index = -7;
  // The tolerance ends here: 0.00009 off still finds the key, 0.0001 off does not.
  EXPECT_EQ(curve->FindKey(10.0001, 0, &index), E_FAIL);
  EXPECT_EQ(curve->FindKey(20.0, 1, &index), E_FAIL);
  EXPECT_EQ(index, -7);
  curve->CreateKey(10.0002);
  // 10 is taken and so is 10.0002, so the search goes on by another 0.0002. A free time, as in the
  // next check, comes back unchanged.
  EXPECT_NEAR(curve->FreeTimeNear(10.0), 10.0004, 1e-12);
  EXPECT_EQ(curve->FreeTimeNear(5.0), 5.0);
  delete curve;
}

TEST_F(ParamCurveTest, MovingAManualKeyMovesItsHandles) {
  PlumeParamCurve* curve = MakeDouble({{0.0, 0, 1}, {10.0, 1, 1}});
  curve->SetKeyInterpolation(1, kPlumeKeyManual);
  const double in = curve->KeyAt(1)->in_time[0];
  const double out = curve->KeyAt(1)->out_time[0];
  // Handles are stored as absolute times, so a manual key's must move by the same 10 or its slopes
  // would change.
  curve->MoveKey(1, 20.0);
  EXPECT_DOUBLE_EQ(curve->KeyAt(1)->in_time[0], in + 10);
  EXPECT_DOUBLE_EQ(curve->KeyAt(1)->out_time[0], out + 10);
  const double linear_in = curve->KeyAt(0)->in_time[0];
  curve->MoveKey(0, 30.0);  // a Linear key keeps its handle times and goes behind
  // The moved key passed the one at 20 and is now at index 1; indices taken before a MoveKey may
  // name another key afterwards.
  EXPECT_EQ(curve->KeyAt(1)->in_time[0], linear_in);
  EXPECT_EQ(curve->KeyAt(1)->time, 30.0);
  const int32_t id = curve->KeyAt(0)->id;
  curve->CopyKeyTo(0, 40.0);
  EXPECT_EQ(curve->KeyCount(), 3);
  // A copy gets an id of its own, so an id still names one key after copying.
  EXPECT_NE(curve->KeyAt(2)->id, id);
  EXPECT_EQ(curve->FindKeyIndexById(id), 0);
  EXPECT_EQ(curve->FindKeyIndexById(999), -1);
  delete curve;
}

// TRUE makes the stream free its global memory on the last Release, which is the caller's duty.
IStream* NewStream() {
  IStream* stream = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  return stream;
}

// Reads the whole stream wherever its position was, and leaves the position at the start. Tests
// rely on this to read keys from the same stream straight afterwards.
std::vector<unsigned char> Bytes(IStream* stream) {
  STATSTG stat = {};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::vector<unsigned char> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
  LARGE_INTEGER zero = {};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG got = 0;
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return bytes;
}

IStream* StreamOf(const std::vector<unsigned char>& bytes) {
  IStream* stream = NewStream();
  ULONG written = 0;
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  LARGE_INTEGER zero = {};
  // Writing leaves the position at the end; without this a reader would find nothing.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

TEST_F(ParamCurveTest, KeyRecordSizesAndRoundTripOfEveryKind) {
  const struct {
    // The group record shows the 12 bytes every kind has. To these, integer kinds add 4 per
    // component, colours 8 per channel, and doubles 40 per dimension: 12 + 3 * 40 = 132 for three
    // dimensions.
    int32_t kind;
    uint32_t size;
  } cases[] = {{kPlumeParamBoolean, 16},  {kPlumeParamChoice, 16},   {kPlumeParamInteger, 16},
               {kPlumeParamRGB, 36},      {kPlumeParamRGBA, 44},     {kPlumeParamInteger2D, 20},
               {kPlumeParamInteger3D, 24}, {kPlumeParamDouble, 52},  {kPlumeParamDouble2D, 92},
               {kPlumeParamDouble3D, 132}, {kPlumeParamString, 12 + 4 + 8}, {kPlumeParamGroup, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    PlumeParamCurve* curve = PlumeParamCurve::Create(c.kind);
    for (int i = 0; i < 3; ++i) {
      PlumeParamKey* key = curve->CreateKey(i * 7.5);
      key->interpolation = i + 1;
      // Values differ by key and by component, so swapped keys or components would change the
      // written bytes.
      for (int k = 0; k < 3; ++k) {
        key->ints[k] = i * 10 + k;
        key->values[k] = i + k * 0.25;
        key->in_time[k] = key->time - 1 - k;
        key->out_value[k] = -k;
      }
      key->values[3] = 0.75;
      if (PlumeParamKind_IsText(c.kind)) key->text = PlumeHeap_DuplicateString(L"abc");
    }
    EXPECT_EQ(PlumeParamCurve::KeyRecordSize(c.kind, curve->KeyAt(0)), c.size);
    // A list is 4 bytes followed by its records, so three one-dimensional doubles take 4 + 3 * 52
    // = 160.
    EXPECT_EQ(PlumeParamCurve::ListSize(curve, c.kind), 4 + 3 * c.size);
    IStream* stream = NewStream();
    ASSERT_EQ(PlumeParamCurve::WriteKeys(curve, c.kind, stream), S_OK);
    const std::vector<unsigned char> written = Bytes(stream);
    EXPECT_EQ(written.size(), 4 + 3 * c.size);
    PlumeParamCurve* back = nullptr;
    // Reading starts at the first byte because Bytes has put the stream back there.
    ASSERT_EQ(PlumeParamCurve::ReadKeys(c.kind, stream, &back), S_OK);
    ASSERT_NE(back, nullptr);
    IStream* again = NewStream();
    PlumeParamCurve::WriteKeys(back, c.kind, again);
    // Comparing a second writing with the first checks exactly the fields that the kind stores;
    // others set above need not survive.
    EXPECT_EQ(Bytes(again), written);
    again->Release();
    stream->Release();
    delete back;
    delete curve;
  }
}

TEST_F(ParamCurveTest, EveryTruncationOfAKeyListReadsWithoutFault) {
  PlumeParamCurve* curve = MakeDouble({{0, 1, 1}, {5, 2, 7}, {9, 3, 1}});
  IStream* stream = NewStream();
  PlumeParamCurve::WriteKeys(curve, kPlumeParamDouble, stream);
  const std::vector<unsigned char> full = Bytes(stream);
  stream->Release();
  for (size_t length = 0; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    IStream* cut = StreamOf(std::vector<unsigned char>(full.begin(), full.begin() + static_cast<ptrdiff_t>(length)));
    PlumeParamCurve* back = nullptr;
    // A cut list, even an empty stream, is no error: reading succeeds with the keys it could get.
    EXPECT_EQ(PlumeParamCurve::ReadKeys(kPlumeParamDouble, cut, &back), S_OK);
    // Complete headers become keys; a short header ends the list.
    const size_t whole = length < 4 ? 0 : (length - 4 + 40) / 52;
    // A key counts once its first 12 bytes are there, even if its values are cut off; adding 40
    // before dividing does this. Length 15 gives 51 / 52 = 0 keys, length 16 gives 52 / 52 = 1,
    // and length 68 gives 2.
    const int expected = length < 4 ? 0 : static_cast<int>(std::min<size_t>(3, whole));
    // The list pointer may stay null when no key was read, which counts as zero keys.
    EXPECT_EQ(back != nullptr ? back->KeyCount() : 0, expected);
    delete back;
    cut->Release();
  }
  delete curve;
}

TEST_F(ParamCurveTest, ClipboardKeyPastesIntoTheNamedParameterAndNudges) {
  HRESULT hr = S_OK;
  CPlumePlugIn plugin(nullptr, 0, nullptr, nullptr, kPlumeContextFilter, nullptr, &hr);
  // At 10 frames per second the time 10000000, one second in units of 100 ns, falls on frame 10.
  plugin.frame_rate = 10.0;
  CPlumePlugInParameter* amount = CPlumePlugInParameter::Create(&plugin, kPlumeParamDouble, L"amount", &hr);
  amount->instance = true;
  // Pasting looks a parameter up by name among the plug-in's own, so it has to be in this list.
  plugin.parameters.push_back(amount);
  amount->SetDoubleAt(10000000, 0.5);  // frame 10
  IStream* stream = NewStream();
  ASSERT_EQ(PlumeParamCurve::WriteClipboardKey(amount, 0, stream), S_OK);
  // Pasted with offset 0 onto the key that is there: 0.0002 later.
  LARGE_INTEGER zero = {};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ASSERT_EQ(PlumeParamCurve::ReadClipboardKey(&plugin, 0.0, stream), S_OK);
  ASSERT_EQ(amount->curve->KeyCount(), 2);
  EXPECT_NEAR(amount->curve->GetKeyTime(1), 10.0002, 1e-12);
  // Handles travel with the offset, not with the nudge.
  EXPECT_NEAR(amount->curve->KeyAt(1)->in_time[0], 9.9, 1e-12);
  // A record for a name the effect lacks changes nothing and is read to its end.
  CPlumePlugInParameter* other = CPlumePlugInParameter::Create(&plugin, kPlumeParamDouble, L"other", &hr);
  // This one is not added to plugin.parameters, which makes its name unknown to the paste below.
  other->instance = true;
  other->SetDoubleAt(0, 0.25);
  IStream* foreign = NewStream();
  PlumeParamCurve::WriteClipboardKey(other, 0, foreign);
  // Besides giving the size, Bytes rewinds the stream for the read that follows.
  const uint32_t foreign_size = static_cast<uint32_t>(Bytes(foreign).size());
  ASSERT_EQ(PlumeParamCurve::ReadClipboardKey(&plugin, 3.0, foreign), S_FALSE);
  EXPECT_EQ(amount->curve->KeyCount(), 2);
  LARGE_INTEGER none = {};
  ULARGE_INTEGER at = {};
  foreign->Seek(none, STREAM_SEEK_CUR, &at);
  // The whole record must be consumed even when it is not used, or a record after it in the same
  // stream would be read from the wrong place.
  EXPECT_EQ(at.QuadPart, foreign_size);
  // It is not in the plug-in's list, so the test destroys it itself.
  other->Destroy();
  foreign->Release();
  stream->Release();
}

}  // namespace
