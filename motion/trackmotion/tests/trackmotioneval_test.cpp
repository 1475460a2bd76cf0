/*
 * Checks a set's evaluation at a time against values worked out separately here. The path tests
 * fill the Position row from kKeys and compare the boxes at, between and outside its times with
 * KeyframeCurve_Apply and PathBlend. The other tests build small rows of their own for equal
 * times, refusals, the shadow's merge with the Position box and effect values.
 */
#include "motion/trackmotion/trackmotioneval.h"

#include <cmath>

#include "motion/trackmotion/keyframecurve.h"
#include "motion/trackmotion/tests/trackmotionfixture.h"

namespace {

using TrackMotionEvalTest = TrackMotionFixture;
constexpr double kQuarterTurn = 1.5707963267948966;

// The values of one Position keyframe that the path tests vary; Fill copies them into the row and
// the tests interpolate from them.
struct KeySpec {
  int64_t time;
  int32_t curve;
  double x, y, width, rotationZ, turn;  // turn: orientation angle about y
};

// Each curve shapes the segment after its keyframe, so the hold runs from 5000 to 6000.
// Neighbouring turns differ by less than pi, which makes the shorter arc the same as plain
// interpolation of the angle.
const KeySpec kKeys[] = {
    {0, kKeyframeLinear, -0.5, 0.25, 1.0, 0.0, 0.0},
    {1000, kKeyframeSlow, 0.5, -0.25, 2.0, 1.0, 1.2},
    {3000, kKeyframeSmooth, 0.1, 0.6, 0.5, -2.0, 0.3},
    {5000, kKeyframeHold, 0.9, 0.9, 3.0, 4.0, 2.0},
    {6000, kKeyframeLinear, 0.0, 0.0, 1.0, 0.0, 0.0},
};

class TrackMotionPathTest : public TrackMotionFixture {
 protected:
  // Rebuilds the row of kKeys. Make has already supplied the keyframe at 0, so the insertions
  // start at the second entry.
  void Fill() {
    Make();
    for (size_t i = 1; i < std::size(kKeys); ++i) TrackMotion_InsertKeyframe(&set_, 0, kKeys[i].time, FALSE);
    for (size_t i = 0; i < std::size(kKeys); ++i) {
      TrackMotionKeyframe* k = Position(static_cast<int>(i));
      ASSERT_EQ(k->time, kKeys[i].time);
      k->curve = kKeys[i].curve;
      // Zero smoothness keeps the path free of tangents, which PathBlend relies on.
      k->smoothness = 0.0;
      k->box.position.x = kKeys[i].x, k->box.position.y = kKeys[i].y;
      k->box.size.x = kKeys[i].width;
      k->box.rotation.z = kKeys[i].rotationZ;
      k->box.orientation.Set(kKeys[i].turn, 0, 1, 0);
      // Stores the keyframe's own index, so an evaluated value shows which two keyframes were
      // blended and how far.
      k->extras.vector[0] = static_cast<double>(i);
    }
  }
};

// At smoothness 0 the path has no tangents: a cubic ease of u between the points.
double PathBlend(double a, double b, double u) { return a + (3 * u * u - 2 * u * u * u) * (b - a); }

TEST_F(TrackMotionPathTest, BoxesFollowTheFormulasAtEveryTime) {
  Fill();
  // Covers times before the first keyframe, on keyframes, one tick beside them, inside each
  // segment and past the last.
  const int64_t times[] = {-700, 0, 1, 250, 500, 999, 1000, 1700, 2999, 3000, 4200, 4999, 5000, 5500, 6000, 9000};
  for (int64_t t : times) {
    tBOUNDINGEDITBOX box;
    TrackMotionKeyframeExtras extras{};
    ASSERT_EQ(TrackMotion_Evaluate(&box, nullptr, &extras, nullptr, &set_, FALSE, 0, t, TRUE, 0.0), 1) << t;
    // Finds the first keyframe later than t. For 1700 that is the one at 3000, so f = 700 / 2000 =
    // 0.35, slow gives u = 0.1225, and the width is 2 - 0.1225 * 1.5 = 1.81625.
    size_t next = 0;
    while (next < std::size(kKeys) && kKeys[next].time <= t) ++next;
    const KeySpec* p;
    const KeySpec* n;
    double u;
    if (next == 0 || next == std::size(kKeys)) {
      // Outside the row the nearest keyframe holds; with both ends the same, u no longer matters.
      p = n = &kKeys[next == 0 ? 0 : std::size(kKeys) - 1];
      u = 0;
    } else {
      p = &kKeys[next - 1], n = &kKeys[next];
      const double f = static_cast<double>(t - p->time) / static_cast<double>(n->time - p->time);
      u = KeyframeCurve_Apply(f, p->curve);
    }
    EXPECT_NEAR(box.position.x, PathBlend(p->x, n->x, u), 1e-9) << t;
    EXPECT_NEAR(box.position.y, PathBlend(p->y, n->y, u), 1e-9) << t;
    EXPECT_NEAR(box.size.x, p->width + u * (n->width - p->width), 1e-12) << t;
    EXPECT_NEAR(box.rotation.z, p->rotationZ + u * (n->rotationZ - p->rotationZ), 1e-12) << t;
    // The orientation turns about y along the shorter arc.
    double angle, ax, ay, az;
    // A turn about y and the opposite turn about -y are the same orientation, hence the absolute
    // values below. The axis is checked only when the angle is large enough to define one.
    box.orientation.Get(&angle, &ax, &ay, &az);
    const double expected = p->turn + u * (n->turn - p->turn);
    EXPECT_NEAR(std::fabs(angle), expected, 1e-9) << t;
    if (expected > 1e-6) {
      EXPECT_NEAR(std::fabs(ay), 1.0, 1e-9) << t;
    }
    EXPECT_NEAR(box.size.y, 1.0, 1e-12);
    const double i0 = static_cast<double>(p - kKeys), i1 = static_cast<double>(n - kKeys);
    // The extras blend with a single-precision fraction, so the tolerance is wider than for the
    // box.
    EXPECT_NEAR(extras.vector[0], i0 + static_cast<float>(u) * (i1 - i0), 1e-6) << t;
    EXPECT_DOUBLE_EQ(extras.last, 1.0);
  }
}

TEST_F(TrackMotionPathTest, SmoothnessBendsThePathButKeepsItOnTheKeyframes) {
  Fill();
  for (int i = 0; i < 5; ++i) Position(i)->smoothness = 1.0;
  // Linear timing leaves smoothness as the only thing that can bend the path.
  for (int i : {0, 1, 2, 3}) Position(i)->curve = kKeyframeLinear;
  tBOUNDINGEDITBOX box;
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    TrackMotion_GetBoxAt(&box, nullptr, &set_, FALSE, 0, kKeys[i].time, TRUE, 0.0);
    EXPECT_NEAR(box.position.x, kKeys[i].x, 1e-12) << i;
  }
  TrackMotion_GetBoxAt(&box, nullptr, &set_, FALSE, 0, 500, TRUE, 0.0);
  // Without tangents the midpoint between -0.5 and 0.5 would be 0; the bent path has to miss it.
  EXPECT_GT(std::fabs(box.position.x - PathBlend(kKeys[0].x, kKeys[1].x, 0.5)), 1e-3);
  EXPECT_NEAR(box.size.x, 1.5, 1e-12);  // only the position rides the path
  // The path is continuous across a keyframe.
  tBOUNDINGEDITBOX before, after;
  // One tick on either side of the keyframe at 1000; a jump there would show as a large
  // difference.
  TrackMotion_GetBoxAt(&before, nullptr, &set_, FALSE, 0, 999, TRUE, 0.0);
  TrackMotion_GetBoxAt(&after, nullptr, &set_, FALSE, 0, 1001, TRUE, 0.0);
  EXPECT_NEAR(before.position.x, after.position.x, 2e-3);
}

TEST_F(TrackMotionPathTest, AspectCorrectionScalesOnlyTheWidth) {
  Fill();
  tBOUNDINGEDITBOX plain, wide;
  TrackMotion_GetBoxAt(&plain, nullptr, &set_, FALSE, 0, 1700, TRUE, 1.0);
  TrackMotion_GetBoxAt(&wide, nullptr, &set_, FALSE, 0, 1700, TRUE, 2.0);
  EXPECT_DOUBLE_EQ(wide.size.x, 2 * plain.size.x);
  EXPECT_DOUBLE_EQ(wide.position.x, plain.position.x);
  EXPECT_DOUBLE_EQ(wide.size.y, plain.size.y);
  // A correction as small as 0.00005 counts as none, so the width is not scaled down to almost
  // nothing.
  tBOUNDINGEDITBOX none;
  TrackMotion_GetBoxAt(&none, nullptr, &set_, FALSE, 0, 1700, TRUE, 0.00005);
  EXPECT_DOUBLE_EQ(none.size.x, plain.size.x);
}

TEST_F(TrackMotionEvalTest, EqualTimesUseTheEarlierKeyframe) {
  Make();
  TrackMotion_InsertKeyframe(&set_, 0, 100, FALSE);
  TrackMotion_InsertKeyframe(&set_, 0, 200, FALSE);
  Position(1)->box.size.y = 2, Position(2)->box.size.y = 4;
  // Written directly, because an insertion at 100 would return the keyframe already there.
  Position(2)->time = 100;  // two keyframes share 100
  tBOUNDINGEDITBOX box;
  // The blend runs towards the first keyframe at 100: 1 + 0.5 * (2 - 1) = 1.5. Using the second
  // would give 2.5.
  TrackMotion_GetBoxAt(&box, nullptr, &set_, FALSE, 0, 50, TRUE, 0.0);
  EXPECT_DOUBLE_EQ(box.size.y, 1.5);
  TrackMotion_GetBoxAt(&box, nullptr, &set_, FALSE, 0, 100, TRUE, 0.0);
  EXPECT_DOUBLE_EQ(box.size.y, 4);  // at or after the last: hold
}

TEST_F(TrackMotionEvalTest, RefusesMismatchedOrMissingSetsAndFallsBackToDefaults) {
  Make(TRUE);
  tBOUNDINGEDITBOX box;
  box.SetToDefault();
  box.position.x = 42;
  // The set was made for the parent but is asked for as the track's own, so the call returns 0 and
  // leaves the box as it was.
  EXPECT_EQ(TrackMotion_Evaluate(&box, nullptr, nullptr, nullptr, &set_, FALSE, 0, 0, TRUE, 0.0), 0);
  EXPECT_DOUBLE_EQ(box.position.x, 42);
  // Evaluation refuses row -1 even when the kind of set matches.
  EXPECT_EQ(TrackMotion_Evaluate(&box, nullptr, nullptr, nullptr, &set_, TRUE, -1, 0, TRUE, 0.0), 0);
  // Unlike TrackMotion_Evaluate, this call fills the box on a mismatch, with the default of the
  // kind asked for; the two depths tell the cases apart.
  TrackMotion_GetBoxAt(&box, nullptr, &set_, FALSE, 0, 0, TRUE, 0.0);
  EXPECT_DOUBLE_EQ(box.size.z, 0.05);  // the own set's default
  TrackMotion_GetBoxAt(&box, nullptr, &set_, TRUE, 0, 0, TRUE, 0.0);
  EXPECT_DOUBLE_EQ(box.size.z, 1.0);   // the parent set's own keyframe
  TrackMotionFxParams fx{};
  TrackMotionKeyframeExtras extras{};
  // Effect values exist for the shadow and glow rows and extras for the Position row; other
  // pairings return 0.
  EXPECT_EQ(TrackMotion_GetFxAt(&fx, nullptr, &set_, 0, 0), 0);
  EXPECT_EQ(TrackMotion_GetExtrasAt(&extras, nullptr, &set_, 1, 0), 0);
  EXPECT_EQ(TrackMotion_GetExtrasAt(&extras, nullptr, &set_, 0, 0), 1);
  EXPECT_EQ(TrackMotion_GetFxAt(&fx, nullptr, &set_, 2, 0), 1);
  EXPECT_EQ(fx.row, 2);
  EXPECT_FLOAT_EQ(fx.colour[2], 1.0f);
}

TEST_F(TrackMotionEvalTest, ShadowMergesOntoThePositionBox) {
  Make();
  tBOUNDINGEDITBOX shadow;
  TrackMotion_GetBoxAt(&shadow, nullptr, &set_, FALSE, 1, 0, TRUE, 0.0);
  EXPECT_DOUBLE_EQ(shadow.position.x, 0.05);
  EXPECT_DOUBLE_EQ(shadow.position.y, -0.05);
  EXPECT_DOUBLE_EQ(shadow.size.x, 1.0);
  // The shadow turns and grows with the picture.
  Position(0)->box.rotation.z = kQuarterTurn;
  Position(0)->box.position.x = 0.3;
  Position(0)->box.size.x = 2.0;
  Fx(1, 0)->box.size.x = 1.5;
  // The offset (0.05, -0.05) turned a quarter becomes (0.05, 0.05) and is added to the picture's
  // position, not scaled by its width. The widths multiply: 1.5 * 2 = 3.
  TrackMotion_GetBoxAt(&shadow, nullptr, &set_, FALSE, 1, 0, TRUE, 0.0);
  EXPECT_NEAR(shadow.position.x, 0.3 + 0.05, 1e-12);
  EXPECT_NEAR(shadow.position.y, 0.05, 1e-12);
  EXPECT_NEAR(shadow.size.x, 3.0, 1e-12);
  EXPECT_NEAR(shadow.rotation.z, kQuarterTurn, 1e-12);
  tBOUNDINGEDITBOX relative;
  // FALSE leaves the merge out and returns the shadow row's own values.
  TrackMotion_GetBoxAt(&relative, nullptr, &set_, FALSE, 1, 0, FALSE, 0.0);
  EXPECT_DOUBLE_EQ(relative.size.x, 1.5);
}

TEST_F(TrackMotionEvalTest, FxBlendInSinglePrecisionAndHoldCurveHolds) {
  Make();
  TrackMotion_InsertKeyframe(&set_, 1, 400, FALSE);
  Fx(1, 0)->curve = kKeyframeHold;
  Fx(1, 1)->fx.intensity = 1.0;
  Fx(1, 1)->box.position.x = 0.45;
  TrackMotionFxParams fx{};
  // 399 of 400 is still short of 1, so hold gives the first keyframe's value; the second takes
  // over exactly at 400.
  ASSERT_EQ(TrackMotion_GetFxAt(&fx, nullptr, &set_, 1, 399), 1);
  EXPECT_DOUBLE_EQ(fx.intensity, 0.0);
  ASSERT_EQ(TrackMotion_GetFxAt(&fx, nullptr, &set_, 1, 400), 1);
  EXPECT_DOUBLE_EQ(fx.intensity, 1.0);
  tBOUNDINGEDITBOX box;
  TrackMotion_GetBoxAt(&box, nullptr, &set_, FALSE, 1, 399, FALSE, 0.0);
  EXPECT_DOUBLE_EQ(box.position.x, 0.05);
  Fx(1, 0)->curve = kKeyframeLinear;
  ASSERT_EQ(TrackMotion_GetFxAt(&fx, nullptr, &set_, 1, 100), 1);
  // 100 / 400 = 0.25 is exact in single precision, which allows an exact comparison.
  EXPECT_DOUBLE_EQ(fx.intensity, static_cast<double>(0.25f));
}

}  // namespace
