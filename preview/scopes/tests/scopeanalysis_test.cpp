// The scope plots on small frames whose answers are known: where a colour
// lands, how levels saturate, the column mapping, bar heights, statistics and
// the graticule overlay.
#include <gtest/gtest.h>

#include <cmath>

#include "preview/scopes/scopeanalysis.h"
#include "preview/scopes/tests/scopetestutil.h"

namespace {

using scopetest::OwnedFrame;
using scopetest::OwnedImage;

// Every marked pixel of a rectangle of the image, as (x, y, level).
struct Mark {
  int32_t x, y, level;
};
std::vector<Mark> Marks(const OwnedImage& image) {
  std::vector<Mark> out;
  for (int32_t y = 0; y < image.view.height; ++y)
    for (int32_t x = 0; x < image.view.width; ++x)
      if (image.Level(x, y)) out.push_back({x, y, image.Level(x, y)});
  return out;
}

TEST(ScopeLevels, StepSequencesConvergeWithoutPassingTheirLimits) {
  int32_t half = 0, quarter = 0, composite = 0;
  std::vector<int32_t> halves, quarters, composites;
  for (int i = 0; i < 60; ++i) {
    halves.push_back(half = ScopeLevel_StepHalf(half));
    quarters.push_back(quarter = ScopeLevel_StepQuarter(quarter));
    composites.push_back(composite = ScopeLevel_StepComposite(composite));
  }
  EXPECT_EQ((std::vector<int32_t>(halves.begin(), halves.begin() + 4)), (std::vector<int32_t>{110, 165, 192, 206}));
  EXPECT_EQ((std::vector<int32_t>(quarters.begin(), quarters.begin() + 7)),
            (std::vector<int32_t>{55, 96, 127, 150, 167, 180, 190}));
  EXPECT_EQ((std::vector<int32_t>(composites.begin(), composites.begin() + 10)),
            (std::vector<int32_t>{24, 36, 47, 57, 67, 76, 85, 93, 100, 107}));
  EXPECT_EQ(half, 219);
  EXPECT_EQ(quarter, 217);
  EXPECT_EQ(composite, 205);
}

// Any grey has U = V = 0: only the centre and its four neighbours are marked,
// saturated after many hits.
TEST(ScopeVectorscope, GreyFramesPlotAtTheCentreAndSaturate) {
  for (uint8_t grey : {0, 16, 128, 235, 255}) {
    OwnedFrame f(64, 64);
    f.Fill(grey, grey, grey);
    OwnedImage image(101, 102);
    Scope_PlotVectorscope(image.view, ScopeRect{0, 0, 100, 100}, ScopeSettings{}, kScopeModeVectorNormal, f.view);
    const std::vector<Mark> marks = Marks(image);
    ASSERT_EQ(marks.size(), 5u) << int(grey);
    EXPECT_EQ(image.Level(50, 50), 219);
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) EXPECT_EQ(image.Level(50 + dx, 50 + dy), 217);
    const uint8_t* c = image.view.Pixel(50, 50);
    EXPECT_TRUE(c[0] == 219 && c[1] == 219 && c[2] == 219);
  }
}

// A colour lands at round(c + k U), round(c - k V); in the zoomed mode 120/45 times further out.
TEST(ScopeVectorscope, ColoursLandWhereUAndVPutThemInBothModes) {
  struct Case {
    uint8_t r, g, b;
    int32_t mode;
  };
  for (const Case& c : {Case{180, 16, 16, kScopeModeVectorNormal}, Case{16, 180, 180, kScopeModeVectorNormal},
                        Case{60, 40, 30, kScopeModeVectorZoomed}, Case{16, 16, 100, kScopeModeVectorZoomed}}) {
    OwnedFrame f(8, 8);
    f.Fill(c.r, c.g, c.b);
    OwnedImage image(302, 302);
    const ScopeSettings s;
    Scope_PlotVectorscope(image.view, ScopeRect{0, 0, 300, 300}, s, c.mode, f.view);
    const double n = c.mode == kScopeModeVectorZoomed ? 45.0 : 120.0;
    const double k = 2.0 * 100.0 / 219.0 * 150.0 / n;
    const double u = -0.147 * c.r - 0.289 * c.g + 0.436 * c.b, v = 0.615 * c.r - 0.515 * c.g - 0.100 * c.b;
    const int32_t px = static_cast<int32_t>(std::floor(150.0 + k * u + 0.5)),
                  py = static_cast<int32_t>(std::floor(150.0 - k * v + 0.5));
    EXPECT_EQ(image.Level(px, py), 219) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(Marks(image).size(), 5u);
  }
}

// A point outside the rectangle, or on its edge, is not plotted.
TEST(ScopeVectorscope, PointsOnOrBeyondTheEdgeAreDropped) {
  OwnedFrame f(8, 8);
  f.Fill(255, 0, 0);  // far out at the top in the zoomed mode
  OwnedImage image(102, 102);
  Scope_PlotVectorscope(image.view, ScopeRect{0, 0, 100, 100}, ScopeSettings{}, kScopeModeVectorZoomed, f.view);
  EXPECT_TRUE(Marks(image).empty());
}

// Studio and computer RGB and the 7.5 IRE set-up place black and white on the
// luminance waveform (h = 160: one IRE a row, 0 IRE 30 rows above the bottom).
TEST(ScopeWaveform, BlackAndWhiteLandOnTheirIreLevels) {
  struct Case {
    bool studio, setup;
    uint8_t code;
    double ire;
  };
  for (const Case& c : {Case{true, false, 16, 0.0}, Case{true, false, 235, 100.0}, Case{false, false, 0, 0.0},
                        Case{false, false, 255, 100.0}, Case{true, true, 16, 7.5}, Case{false, true, 0, 7.5},
                        Case{true, true, 235, 100.0}}) {
    OwnedFrame f(50, 64);
    f.Fill(c.code, c.code, c.code);
    OwnedImage image(51, 162);
    const ScopeRect p{0, 0, 50, 160};
    Scope_PlotWaveform(image.view, p, ScopeSettings_Studio(c.studio, c.setup), kScopeModeWaveLuma, f.view);
    const int32_t row = static_cast<int32_t>(std::floor(130.0 - c.ire + 0.5 + 1.5e-8));
    const std::vector<Mark> marks = Marks(image);
    ASSERT_EQ(marks.size(), 50u) << "code " << int(c.code);
    for (const Mark& m : marks) {
      EXPECT_EQ(m.y, row) << "code " << int(c.code) << " studio " << c.studio << " setup " << c.setup;
      EXPECT_EQ(m.level, 217);
    }
  }
}

// Output column x shows source column min(round(x W / w), W - 1): narrower
// frames repeat columns, wider ones skip them.
TEST(ScopeWaveform, NearestColumnMappingRepeatsAndSkipsColumns) {
  for (int32_t width : {10, 37, 200}) {
    OwnedFrame f(width, 16);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < width; ++x) {
        uint8_t* q = f.At(x, y);
        q[0] = q[1] = q[2] = static_cast<uint8_t>(x * 255 / (width - 1));
        q[3] = 255;
      }
    OwnedImage image(42, 162);
    const ScopeRect p{1, 0, 41, 160};
    Scope_PlotWaveform(image.view, p, ScopeSettings_Studio(false, false), kScopeModeWaveLuma, f.view);
    for (int32_t x = 0; x < 40; ++x) {
      const int32_t source = std::min(static_cast<int32_t>(std::floor(x * double(width) / 40 + 0.5)), width - 1);
      const double luma = (source * 255 / (width - 1)) * (0.299 + 0.587 + 0.114);
      const int32_t row = static_cast<int32_t>(std::floor(130.0 - luma * 100.0 / 255.0 + 0.5 + 1.5e-8));
      int32_t found = -1;
      for (int32_t y = 0; y < 162; ++y)
        if (image.Level(p.left + x, y)) found = y;
      EXPECT_EQ(found, row) << "width " << width << " column " << x;
    }
  }
}

// A grey has no chroma: the composite run is one pixel, saturating at 205.
// (h = 320: two rows an IRE, 0 IRE at row 260; 75 rows sampled.)
TEST(ScopeWaveform, CompositeOfGreyIsOnePixelAndColourSpreadsAroundLuma) {
  const ScopeRect p{0, 0, 20, 320};
  OwnedFrame grey(20, 150);
  grey.Fill(128, 128, 128);
  OwnedImage image(21, 322);
  Scope_PlotWaveform(image.view, p, ScopeSettings_Studio(false, false), kScopeModeWaveComposite, grey.view);
  std::vector<Mark> marks = Marks(image);
  ASSERT_EQ(marks.size(), 20u);
  for (const Mark& m : marks) EXPECT_EQ(m.level, 205);

  OwnedFrame red(20, 150);
  red.Fill(200, 0, 0);
  OwnedImage spread(21, 322);
  Scope_PlotWaveform(spread.view, p, ScopeSettings_Studio(false, false), kScopeModeWaveComposite, red.view);
  const double q = 100.0 / 255.0, kp = 2.0, yc = 260.0 - 0.299 * 200 * q * kp;
  const double a = kp * q * std::sqrt(std::pow(-0.147 * 200, 2) + std::pow(0.615 * 200, 2));
  const int32_t from = static_cast<int32_t>(std::floor(yc - a + 0.5)), to = static_cast<int32_t>(std::floor(yc + a + 0.5));
  for (int32_t y = 0; y < 322; ++y) EXPECT_EQ(spread.Level(5, y) != 0, y >= std::max(0, from) && y <= to) << y;
}

// Each trace in its own column and colour, one code value a row for h = 288.
TEST(ScopeParade, TracesSitInTheirColumnsInTheirColours) {
  OwnedFrame f(30, 40);
  f.Fill(200, 100, 50);
  OwnedImage image(40, 300);
  const ScopeRect p{0, 0, 36, 288};
  Scope_PlotParade(image.view, p, f.view);
  const int32_t wc = 10;
  const int32_t starts[3] = {1, wc + 3, 2 * wc + 5};
  const uint8_t values[3] = {200, 100, 50};
  for (int32_t ch = 0; ch < 3; ++ch)
    for (int32_t i = 0; i < wc; ++i) {
      const int32_t y = 288 - 16 - values[ch];
      const uint8_t* px = image.view.Pixel(starts[ch] + i, y);
      ASSERT_EQ(px[3], 217) << ch;
      EXPECT_EQ(px[2 - ch], 217);
      EXPECT_EQ(px[(2 - ch + 1) % 3], 108);
      EXPECT_EQ(px[(2 - ch + 2) % 3], 108);
    }
  EXPECT_EQ(Marks(image).size(), 30u);
}

// One pixel in a bin draws one pixel; an empty bin nothing; a full bin fills its strip.
TEST(ScopeHistogramDraw, SinglePixelBinsDrawOnePixelAndFullBinsFillTheStrip) {
  OwnedFrame f(4, 4);
  f.Fill(0, 0, 0);
  uint8_t* white = f.At(3, 3);
  white[0] = white[1] = white[2] = 255;
  ScopeHistogram hist{};
  Scope_CountHistogram(&hist, kScopeModeHistLuma, f.view);
  OwnedImage image(260, 110);
  const ScopeRect p{0, 0, 256, 100};
  Scope_DrawHistogram(image.view, p, kScopeModeHistLuma, hist, 16);
  auto height = [&](int32_t x) {
    int32_t h = 0;
    while (h <= 100 && image.Level(x, 100 - h) == 220) ++h;
    return h;
  };
  EXPECT_EQ(height(255), 1);
  EXPECT_EQ(height(128), 0);
  EXPECT_EQ(height(0), static_cast<int32_t>(std::floor(std::log(15.0) * 99 / std::log(16.0))) + 1);

  OwnedFrame red(3, 3);
  red.Fill(255, 0, 0);
  Scope_CountHistogram(&hist, kScopeModeHistRed, red.view);
  OwnedImage full(260, 110);
  Scope_DrawHistogram(full.view, p, kScopeModeHistRed, hist, 9);
  int32_t h = 0;
  while (h <= 100 && full.Level(255, 100 - h) == 220) ++h;
  EXPECT_EQ(h, 100);
  const uint8_t* bar = full.view.Pixel(255, 100);
  EXPECT_TRUE(bar[0] == 110 && bar[1] == 110 && bar[2] == 220);
}

TEST(ScopeHistogramDraw, StatisticsOfKnownCounts) {
  uint32_t counts[256] = {};
  counts[10] = 3;
  counts[20] = 1;
  double mean = 0, sd = 0;
  Scope_HistogramStats(counts, 4, &mean, &sd);
  EXPECT_DOUBLE_EQ(mean, 12.5);
  EXPECT_NEAR(sd, std::sqrt((3 * 2.5 * 2.5 + 7.5 * 7.5) / 4), 1e-12);
}

// Captured runs clear the level byte; applying them adds the graticule faded by the data's level.
TEST(ScopeGraticuleOverlay, CaptureKeepsRunsAndApplyFadesUnderBrightData) {
  OwnedImage image(20, 10);
  const ScopeRect r{2, 1, 17, 8};
  for (int32_t x = 2; x <= 17; ++x) std::memcpy(image.view.Pixel(x, 4), "\x00\x98\xDC\x7F", 4);  // a line, byte 3 set
  GraticuleOverlay overlay;
  ASSERT_EQ(GraticuleOverlay_Capture(&overlay, image.view, r), S_OK);
  EXPECT_EQ(overlay.runs.size(), 8u);  // one run a row
  EXPECT_EQ(image.Level(5, 4), 0);
  // Data: a level of 0 at x = 3, of 220 at x = 10, on the line's row.
  std::memset(image.view.Pixel(3, 4), 0, 4);
  std::memset(image.view.Pixel(10, 4), 220, 4);
  GraticuleOverlay_Apply(overlay, image.view);
  const uint8_t* empty = image.view.Pixel(3, 4);
  EXPECT_EQ(empty[1], (0x98 * 255) >> 8);
  EXPECT_EQ(empty[2], (0xDC * 255) >> 8);
  const uint8_t* bright = image.view.Pixel(10, 4);
  EXPECT_EQ(bright[0], 220);
  EXPECT_EQ(bright[1], 220 + ((0x98 * 35) >> 8));
  EXPECT_EQ(bright[3], 220);
  EXPECT_EQ(image.view.Pixel(10, 5)[1], 0);  // background runs add nothing
}

}  // namespace
