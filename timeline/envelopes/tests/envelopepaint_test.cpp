// Envelope drawing and coordinates: the pixel mapping of values and times
// (round trips, flat lanes, switches, far-off points held inside the drawing
// range), the drawing order with the current envelope last, and what a paint
// puts on a bitmap for shown, hidden and differently curved envelopes.
#include <gtest/gtest.h>

#include <vector>

#include "framework/appprefs.h"
#include "model/core/envelope.h"
#include "model/core/envelopeeval.h"
#include "timeline/envelopes/envelopepaint.h"
#include "timeline/view/tests/paintbitmap.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr RECT kLane = {100, 20, 500, 122};  // width 400, 100 value rows

class EnvelopePaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPrefs_ = g_appPrefs;
    savedDraw_ = g_envelopeDrawSettings;
    g_appPrefs.shownEnvelopeMask = 0xffffffffu;
    ASSERT_EQ(EnvelopeList_Init(&list, nullptr), S_OK);
    list.start = 0;
    list.length = kEnvelopeEndless;
    list.currentEnvelope = -1;
    list.selectedFirst = -1;
    list.displayRect = kLane;
    list.viewStart = 0;
    list.viewDuration = 10 * kSecond;
  }
  void TearDown() override {
    EnvelopeList_Clear(&list);
    g_appPrefs = savedPrefs_;
    g_envelopeDrawSettings = savedDraw_;
  }
  Envelope* Add(int32_t key, std::vector<tQZENVELOPE_PT> points, float minimum = 0.0f, float maximum = 2.0f) {
    EXPECT_EQ(EnvelopeList_Add(&list, 0, kEnvelopeEndless, minimum, maximum, minimum, key,
                               static_cast<int32_t>(points.size()), points.data()),
              S_OK);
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

 private:
  AppPrefs savedPrefs_;
  EnvelopeDrawSettings savedDraw_;
};

TEST_F(EnvelopePaintTest, PixelsAndPointsMapBothWays) {
  Envelope* e = Add(kEnvVolume, {P(0, 1.0f)});
  struct Case {
    int64_t time;
    float value;
    int x, y;
  } cases[] = {
      {0, 0.0f, 100, 121},            // left edge, minimum on the bottom row
      {10 * kSecond, 2.0f, 500, 21},  // right edge, maximum
      {5 * kSecond, 1.0f, 300, 71},
      {kSecond / 4, 0.5f, 110, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(EnvelopeList_ValueToY(&list, e, c.value), c.y);
    EXPECT_EQ(EnvelopeList_TimeToX(&list, c.time), c.x);
    tQZENVELOPE_PT back;
    EnvelopeList_PixelToPoint(&list, e, c.x, c.y, &back);
    EXPECT_EQ(back.time, c.time);
    EXPECT_FLOAT_EQ(back.value, c.value);
    EXPECT_EQ(back.curve, 0);
  }
  // Pixels above and below the lane give the range's ends.
  tQZENVELOPE_PT out;
  EnvelopeList_PixelToPoint(&list, e, 300, 0, &out);
  EXPECT_FLOAT_EQ(out.value, 2.0f);
  EnvelopeList_PixelToPoint(&list, e, 300, 400, &out);
  EXPECT_FLOAT_EQ(out.value, 0.0f);
  EXPECT_EQ(EnvelopeList_PixelsToTime(&list, 40), kSecond);
  list.displayRect.right = list.displayRect.left;
  EXPECT_EQ(EnvelopeList_PixelsToTime(&list, 40), 0);
}

TEST_F(EnvelopePaintTest, FlatLanePutsEveryValueOnTheTopRow) {
  Envelope* e = Add(kEnvVolume, {P(0, 1.0f)});
  for (int height : {0, 1, 2}) {
    list.displayRect.bottom = list.displayRect.top + height;
    for (float v : {0.0f, 1.0f, 2.0f}) EXPECT_EQ(EnvelopeList_ValueToY(&list, e, v), kLane.top) << height;
  }
}

TEST_F(EnvelopePaintTest, SwitchTakesTheNearerEnd) {
  Envelope* e = Add(305, {P(0, 0.0f)}, 0.0f, 1.0f);
  e->paramType = 2;
  const int middle = EnvelopeList_ValueToY(&list, e, 0.5f);
  struct Case {
    int y;
    float value;
  } cases[] = {{middle - 1, 1.0f}, {middle + 1, 0.0f}, {kLane.top, 1.0f}, {kLane.bottom, 0.0f}};
  for (const Case& c : cases) {
    tQZENVELOPE_PT p;
    EnvelopeList_PixelToPoint(&list, e, 200, c.y, &p);
    EXPECT_FLOAT_EQ(p.value, c.value) << c.y;
  }
  e->paramType = 0;  // integers round to the nearest step
  e->maximum = 10.0f;
  tQZENVELOPE_PT p;
  EnvelopeList_PixelToPoint(&list, e, 200, EnvelopeList_ValueToY(&list, e, 6.96f), &p);
  EXPECT_FLOAT_EQ(p.value, 7.0f);
}

TEST_F(EnvelopePaintTest, FarPointsAreHeldAtTheDrawingLimitWithTheirSegmentsValue) {
  // A ramp from 0 at 0 s to 2 at 1000 s, viewed around 500 s: both points
  // lie far outside the 16-bit drawing range (about 207 s each way).
  Envelope* e = Add(kEnvVolume, {P(0, 0.0f), P(1000 * kSecond, 2.0f)});
  list.viewStart = 500 * kSecond;
  int x0, y0, x1, y1;
  EnvelopeList_PointToPixel(&list, e, 0, &x0, &y0, FALSE);
  EnvelopeList_PointToPixel(&list, e, 1, &x1, &y1, FALSE);
  EXPECT_EQ(x0, -8192);
  EXPECT_EQ(x1, 8191);
  // The segment still has the ramp's slope: the value at the limit times.
  tQZENVELOPE_PT left, right;
  EnvelopeList_PixelToPoint(&list, e, x0, y0, &left);
  EnvelopeList_PixelToPoint(&list, e, x1, y1, &right);
  EXPECT_NEAR(left.value, Envelope_ValueAtTime(e, left.time), 0.02);
  EXPECT_NEAR(right.value, Envelope_ValueAtTime(e, right.time), 0.02);
  EXPECT_LT(y1 + 30, y0);  // rising by about 0.8 between the limits
  // Length limit: a point beyond the list's length is drawn at the length.
  list.viewStart = 0;
  Envelope* g = Add(kEnvPan, {P(0, 0.0f), P(8 * kSecond, 1.0f)}, -1.0f, 1.0f);
  list.length = 5 * kSecond;
  EnvelopeList_PointToPixel(&list, g, 1, &x1, &y1, TRUE);
  EXPECT_EQ(x1, 300);
  EnvelopeList_PointToPixel(&list, g, 7, &x1, &y1, FALSE);  // the index is limited to the last point
  EXPECT_EQ(x1, 420);
}

TEST_F(EnvelopePaintTest, CurrentEnvelopeIsDrawnLast) {
  Add(kEnvVolume, {P(0, 1.0f)});
  Add(kEnvPan, {P(0, 0.0f)}, -1.0f, 1.0f);
  Add(kEnvMute, {P(0, 1.0f)}, 0.0f, 1.0f);
  struct Case {
    int32_t current;
    std::vector<int32_t> order;
  } cases[] = {{0, {2, 1, 0}}, {1, {0, 2, 1}}, {2, {0, 1, 2}}, {-1, {0, 1, 2}}};
  for (const Case& c : cases) {
    list.currentEnvelope = c.current;
    int32_t order[3];
    ASSERT_EQ(EnvelopeList_DrawingOrder(&list, order, 3), 3);
    EXPECT_EQ(std::vector<int32_t>(order, order + 3), c.order) << c.current;
  }
}

TEST_F(EnvelopePaintTest, VisibilityFollowsTheKeyMasksAndTheLane) {
  struct Case {
    int32_t key;
    uint32_t* mask;
    int bit;
  } cases[] = {
      {kEnvVolume, &g_appPrefs.shownEnvelopeMask, 0},
      {kEnvMute, &g_appPrefs.shownEnvelopeMask, 31},
      {40, &g_appPrefs.shownEnvelopeMaskB, 8},
      {70, &g_appPrefs.editing.shownFxSendEnvelopes, 6},
      {kEnvTransition, &g_appPrefs.shownEnvelopeMaskC, 1},
      {240, &g_appPrefs.shownEnvelopeMaskC, 41 % 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    *c.mask = 0xffffffffu;
    EXPECT_TRUE(EnvelopeList_KeyShown(&list, c.key));
    *c.mask &= ~(1u << c.bit);
    EXPECT_FALSE(EnvelopeList_KeyShown(&list, c.key));
    *c.mask = 0xffffffffu;
  }
  for (int32_t key : {96, 97, 98, 101}) EXPECT_TRUE(EnvelopeList_KeyShown(&list, key)) << key;
  list.shownLane = -1;
  EXPECT_TRUE(EnvelopeList_KeyShown(&list, 310));
  list.shownLane = -2;
  EXPECT_FALSE(EnvelopeList_KeyShown(&list, 310));
  list.shownLane = 310;
  EXPECT_TRUE(EnvelopeList_KeyShown(&list, 310));
  EXPECT_FALSE(EnvelopeList_KeyShown(&list, 311));
  // Colour indexes of keys that share a colour.
  EXPECT_EQ(EnvelopeType_ColourIndex(3), 6);
  EXPECT_EQ(EnvelopeType_ColourIndex(7), 6);
  EXPECT_EQ(EnvelopeType_ColourIndex(301), 10);
  EXPECT_EQ(EnvelopeType_ColourIndex(311), 10);
}

class EnvelopeDrawTest : public EnvelopePaintTest {
 protected:
  void SetUp() override {
    EnvelopePaintTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(EnvelopeGlyphs_Create()));
  }
  void TearDown() override {
    EnvelopeGlyphs_Free();
    EnvelopePaintTest::TearDown();
  }
  void Paint(PaintBitmap& bitmap) {
    RECT lane = kLane;
    EnvelopeList_Paint(&list, bitmap.dc(), nullptr, &lane, 0, 10 * kSecond, &lane, FALSE);
  }
  static int CountColour(const PaintBitmap& b, int x, COLORREF c) {
    int n = 0;
    for (int y = 0; y < b.height(); ++y) n += b.At(x, y) == c;
    return n;
  }
  static int RowOf(const PaintBitmap& b, int x, COLORREF c) {
    for (int y = 0; y < b.height(); ++y)
      if (b.At(x, y) == c) return y;
    return -1;
  }
};

TEST_F(EnvelopeDrawTest, HiddenEnvelopeLeavesTheLaneEmptyUntilItsBitReturns) {
  Add(kEnvVolume, {P(0, 1.0f), P(5 * kSecond, 1.0f)});
  list.currentEnvelope = -1;  // drawn with the thin pen
  const COLORREF colour = g_envelopeDrawSettings.colours[kEnvelopeColoursNormal][0];
  g_appPrefs.shownEnvelopeMask = ~1u;
  {
    PaintBitmap bitmap(600, 140);
    Paint(bitmap);
    for (int x = kLane.left; x < kLane.right; x += 7) ASSERT_EQ(CountColour(bitmap, x, colour), 0) << x;
    EXPECT_TRUE(EnvelopeList_At(&list, 0)->flags & 0x8);
  }
  g_appPrefs.shownEnvelopeMask = 1u;
  PaintBitmap bitmap(600, 140);
  Paint(bitmap);
  EXPECT_FALSE(EnvelopeList_At(&list, 0)->flags & 0x8);
  EXPECT_EQ(RowOf(bitmap, 200, colour), 71);
  EXPECT_EQ(RowOf(bitmap, 450, colour), 71);  // held on after the last point
  EXPECT_EQ(CountColour(bitmap, 200, colour), 1);
  // The point glyph: a bevelled square around the point's pixel, not a line.
  EXPECT_GE(CountColour(bitmap, 300, colour), 3);
  // The current envelope is drawn with the wider pen.
  list.currentEnvelope = 0;
  PaintBitmap wide(600, 140);
  Paint(wide);
  EXPECT_EQ(CountColour(wide, 200, colour), 2);
}

TEST_F(EnvelopeDrawTest, CurvesDrawTheirSegmentShape) {
  // From value 0 at 0 s to 2 at 5 s; the middle column (x 200) shows the shape.
  struct Case {
    int32_t curve;
    int minRow, maxRow;  // where the curve crosses x 200
    bool black;
  } cases[] = {
      {kCurveHold, 121, 121, false}, {kCurveLinear, 70, 72, false}, {kCurveFast, 21, 60, false},
      {kCurveSlow, 80, 121, false},  {kCurveSmooth, 60, 82, false}, {77, 70, 72, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curve);
    EnvelopeList_Clear(&list);
    Add(kEnvVolume, {P(0, 0.0f, c.curve), P(5 * kSecond, 2.0f)});
    list.currentEnvelope = -1;
    PaintBitmap bitmap(600, 140);
    Paint(bitmap);
    const COLORREF colour = c.black ? RGB(0, 0, 0) : g_envelopeDrawSettings.colours[kEnvelopeColoursNormal][0];
    const int row = RowOf(bitmap, 200, colour);
    EXPECT_GE(row, c.minRow);
    EXPECT_LE(row, c.maxRow);
  }
}

}  // namespace
