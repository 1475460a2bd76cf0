// The keyframe curve ramps against their formulas, and the part of a segment
// drawn on the screen: the source columns of the visible fraction.
#include <gtest/gtest.h>

#include <cmath>

#include "effectsui/videofx/keyframecurves.h"
#include "kernel/dib/qzdib.h"

namespace {

// The reference grey level: round(189 f(x)) + 51 at the pixel's middle.
int Reference(double (*f)(double), int k) { return static_cast<int>(std::floor(189.0 * f((k + 0.5) / 256.0) + 0.5)) + 51; }
double Linear(double x) { return x; }
double Slow(double x) { return std::pow(x, 3.4); }
double Fast(double x) { return 1.0 - std::pow(1.0 - x, 3.4); }
double Smooth(double x) { return 3 * x * x - 2 * x * x * x; }

class KeyframeCurvesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KeyframeCurves_Build(&set), S_OK); }
  void TearDown() override { KeyframeCurves_Free(&set); }
  // Draws into a 32 x 8 picture and answers its top row's grey levels.
  std::vector<int> Drawn(double from, double to, int curve, BOOL falling, int width = 32) {
    BITMAPINFO info = QzDib_TopDownInfo(width, 8);
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, section);
    KeyframeCurves_Draw(&set, dc, RECT{0, 0, width, 8}, from, to, curve, falling);
    GdiFlush();
    std::vector<int> row;
    for (int x = 0; x < width; ++x) row.push_back(static_cast<BYTE*>(bits)[x * 4]);
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
    return row;
  }
  KeyframeCurveSet set;
};

TEST_F(KeyframeCurvesTest, EachImageFollowsItsFormula) {
  struct Case {
    int image;
    double (*f)(double);
    bool falling;
  };
  const Case cases[] = {{2, Linear, false}, {3, Linear, true}, {4, Slow, false}, {5, Fast, true},
                        {6, Fast, false},   {7, Slow, true},   {8, Smooth, false}, {9, Smooth, true}};
  for (const Case& c : cases) {
    for (int k = 0; k < 256; k += 5) {
      const int source = c.falling ? 255 - k : k;
      EXPECT_EQ(KeyframeCurves_Level(&set, c.image, k), Reference(c.f, source)) << "image " << c.image << " pixel " << k;
    }
  }
  for (int k : {0, 100, 255}) {
    EXPECT_EQ(KeyframeCurves_Level(&set, 0, k), Reference(Linear, 0)) << "flat dark";
    EXPECT_EQ(KeyframeCurves_Level(&set, 1, k), Reference(Linear, 255)) << "flat bright";
  }
  EXPECT_EQ(KeyframeCurves_Level(&set, 0, 0), 51);
  EXPECT_EQ(KeyframeCurves_Level(&set, 1, 0), 240);
}

TEST_F(KeyframeCurvesTest, APartOfASegmentDrawsItsSourceColumns) {
  // From 0.25 to 0.5 of a linear rise: source columns 64 to 128, drawn one to one.
  const std::vector<int> row = Drawn(0.25, 0.5, kRampLinear, FALSE, 64);
  for (int x = 0; x < 64; ++x) EXPECT_EQ(row[static_cast<size_t>(x)], Reference(Linear, 64 + x)) << x;
  // Narrower than one column: still one column, the one at the fraction.
  const std::vector<int> thin = Drawn(0.5, 0.501, kRampLinear, FALSE, 4);
  for (int level : thin) EXPECT_EQ(level, Reference(Linear, 128));
  const std::vector<int> end = Drawn(1.0, 1.0, kRampLinear, FALSE, 4);
  for (int level : end) EXPECT_EQ(level, Reference(Linear, 255)) << "at the end the column before is drawn";
  // Hold: dark rising, bright falling; types above 4 draw nothing.
  for (int level : Drawn(0, 1, kRampHold, FALSE)) EXPECT_EQ(level, 51);
  for (int level : Drawn(0, 1, kRampHold, TRUE)) EXPECT_EQ(level, 240);
  for (int level : Drawn(0, 1, 5, FALSE)) EXPECT_EQ(level, 0);
}

}  // namespace
