// A keyframe row shown as its interpolation: which part of which curve
// picture covers each stretch, checked against stretches worked out by hand
// on a row of 100 pixels where a pixel is 10 time units.
#include <gtest/gtest.h>

#include <vector>

#include "timeline/edit/keyframestrip/keyframecurvepaint.h"
#include "timeline/edit/keyframestrip/keyframesource.h"

namespace {

// One recorded Draw call, or one expected by a case. from and to are fractions of the picture's
// width, so 0 to 1 is the whole picture and 100.0 / 600 starts a sixth of the way in.
struct Drawn {
  RECT rect;
  double from, to;
  int curve, set;
};

// Keeps the arguments of the Draw calls in call order and never touches the HDC, which is why the
// tests can pass a handle that is no real device context.
class Recorder final : public IKeyframeCurvePictures {
 public:
  void Draw(HDC, const RECT& rect, double from, double to, int curve, int set) override {
    drawn.push_back({rect, from, to, curve, set});
  }
  std::vector<Drawn> drawn;
};

struct Mapping {
  int64_t left;
};
// The owner pointer carries the view's left edge. With left at 300, time 800 falls on pixel 50,
// and time 200 on pixel -10, left of the row.
int TenUnitsAPixel(const void* owner, int64_t t) {
  return static_cast<int>((t - static_cast<const Mapping*>(owner)->left) / 10);
}

struct Case {
  const char* name;
  std::vector<KeyframeCurveKey> keys;
  int64_t left, right, extent;
  std::vector<Drawn> expected;
};

constexpr int kHold = kKeyframeHold;
const RECT kRow = {0, 0, 100, 8};

TEST(KeyframeCurvePaint, EachStretchShowsTheEarlierKeyframesPictureAndTheSetsTakeTurns) {
  // The expected sets follow one rule: drawing starts with set 1, a stretch of any type but hold
  // flips the set for the next one, and a hold leaves it. Fractions are measured on the whole
  // stretch: with keyframes at 200 and 800 and the view starting at 300, the first visible part is
  // (300 - 200) / 600.
  const std::vector<Case> cases = {
      {"hold before, linear, a hold that keeps the set, hold after",
       {{200, kKeyframeLinear}, {400, kKeyframeHold}, {600, kKeyframeSlow}},
       0, 1000, 1000,
       {{{0, 0, 20, 8}, 0, 1, kHold, 1}, {{20, 0, 40, 8}, 0, 1, kKeyframeLinear, 1},
        {{40, 0, 60, 8}, 0, 1, kHold, 0}, {{60, 0, 100, 8}, 0, 1, kHold, 0}}},
      {"a stretch cut by the left edge starts inside its picture; the hold after stops at the extent",
       {{200, kKeyframeFast}, {800, kKeyframeSmooth}},
       300, 1300, 1000,
       {{{0, 0, 50, 8}, 100.0 / 600, 1, kKeyframeFast, 1}, {{50, 0, 70, 8}, 0, 1, kHold, 0}}},
      {"a stretch cut by the right edge ends inside its picture",
       {{200, kKeyframeSmooth}, {1500, kKeyframeLinear}},
       0, 1000, 2000,
       {{{0, 0, 20, 8}, 0, 1, kHold, 1}, {{20, 0, 100, 8}, 0, 800.0 / 1300, kKeyframeSmooth, 1}}},
      {"keyframes past the extent: the first is drawn at the extent, the rest not",
       {{200, kKeyframeLinear}, {1500, kKeyframeSlow}, {1700, kKeyframeFast}},
       0, 1000, 1000,
       {{{0, 0, 20, 8}, 0, 1, kHold, 1}, {{20, 0, 100, 8}, 0, 1, kKeyframeLinear, 1}}},
      {"a sharp keyframe's stretch shows the linear picture",
       {{100, kKeyframeSharp}, {300, kKeyframeLinear}},
       0, 1000, 1000,
       {{{0, 0, 10, 8}, 0, 1, kHold, 1}, {{10, 0, 30, 8}, 0, 1, kKeyframeLinear, 1}, {{30, 0, 100, 8}, 0, 1, kHold, 0}}},
      {"stretches wholly left of the view draw nothing, and still turn the sets",
       {{100, kKeyframeSlow}, {200, kKeyframeFast}, {700, kKeyframeLinear}},
       300, 1300, 1000,
       {{{0, 0, 40, 8}, 100.0 / 500, 1, kKeyframeFast, 0}, {{40, 0, 70, 8}, 0, 1, kHold, 1}}},
      {"a row without keyframes keeps its fill", {}, 0, 1000, 1000, {}},
  };
  Recorder recorder;
  // Install hands back the pictures that were there, and they are put back at the end because the
  // recorder is a local of this test.
  IKeyframeCurvePictures* before = KeyframeCurvePictures_Install(&recorder);
  for (const Case& c : cases) {
    recorder.drawn.clear();
    Mapping owner{c.left};
    // The answer is true for the row without keyframes as well: it tells that pictures are
    // installed, not that something was drawn.
    ASSERT_TRUE(KeyframeCurves_PaintRow(reinterpret_cast<HDC>(1), kRow, c.keys,
                                        {c.left, c.right, c.extent, TenUnitsAPixel, &owner}))
        << c.name;
    // Must stop the test on a mismatch, since the loop below indexes both lists by the expected
    // count.
    ASSERT_EQ(recorder.drawn.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const Drawn& got = recorder.drawn[i];
      const Drawn& want = c.expected[i];
      EXPECT_TRUE(EqualRect(&got.rect, &want.rect)) << c.name << ", stretch " << i << ": x " << got.rect.left << " to "
                                                    << got.rect.right;
      EXPECT_NEAR(got.from, want.from, 1e-9) << c.name << ", stretch " << i;
      EXPECT_NEAR(got.to, want.to, 1e-9) << c.name << ", stretch " << i;
      EXPECT_EQ(got.curve, want.curve) << c.name << ", stretch " << i;
      EXPECT_EQ(got.set, want.set) << c.name << ", stretch " << i;
    }
  }
  KeyframeCurvePictures_Install(before);
}

// With no pictures installed the row painter answers false, even for a row that has a keyframe in
// view, and the curves count as not shown.
TEST(KeyframeCurvePaint, WithoutPicturesNothingIsDrawn) {
  IKeyframeCurvePictures* before = KeyframeCurvePictures_Install(nullptr);
  Mapping owner{0};
  EXPECT_FALSE(KeyframeCurves_PaintRow(reinterpret_cast<HDC>(1), kRow, {{200, kKeyframeLinear}},
                                       {0, 1000, 1000, TenUnitsAPixel, &owner}));
  EXPECT_FALSE(KeyframeCurves_Shown());
  KeyframeCurvePictures_Install(before);
}

}  // namespace
