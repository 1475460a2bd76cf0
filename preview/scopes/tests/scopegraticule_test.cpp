// Anti-aliased rings and lines, and the graticules drawn with them into a real
// DIB section, checked against the plots that must land on their marks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "preview/scopes/scopeaadraw.h"
#include "preview/scopes/scopegraticule.h"
#include "preview/scopes/tests/scopetestutil.h"

namespace {

using scopetest::OwnedFrame;
using scopetest::OwnedImage;

// A top-down 32-bit DIB section with its memory context, as the scopes window makes it.
struct Section {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // The bitmap the context came with. The destructor selects it back first, because GDI does not
  // delete a bitmap that is still selected into a context.
  HGDIOBJ old = nullptr;
  // Points into the section's own memory, so GDI output through dc and direct pixel writes meet in
  // the same bytes. It holds no memory of its own and is dead once the bitmap is deleted.
  ScopeImage view;
  Section(int32_t w, int32_t h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the section top-down: the first byte is then the top left pixel, and
    // rows can be walked with a positive stride.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    view.top = static_cast<uint8_t*>(bits);
    // DIB rows are padded to four bytes; at 32 bits a pixel there is never any padding, so the
    // stride is exactly w * 4.
    view.stride = w * 4;
    view.width = w;
    view.height = h;
  }
  ~Section() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Returns 0xRRGGBB, the reverse of a COLORREF: a line of COLORREF 0x0098DC reads back here as
  // 0xDC9800. Byte 3, the level, is left out, so colour checks do not depend on it.
  uint32_t Rgb(int32_t x, int32_t y) const {
    const uint8_t* p = view.Pixel(x, y);
    return p[0] | (p[1] << 8) | (p[2] << 16);
  }
};

// The plot starts out equal to the inner rectangle with kPanelPlot set. The tests below rely on
// this start to see whether ScopeGraticule_Draw has narrowed the plot or cleared the flag.
ScopePanel PanelOf(ScopeKind kind, const ScopeRect& inner, int32_t mode) {
  ScopePanel p;
  p.kind = kind;
  p.flags = kPanelGraticule | kPanelPlot | kPanelFrame;
  p.inner = inner;
  p.plot = inner;
  p.modeCommand = mode;
  return p;
}

TEST(ScopeAaRing, SmallRadiusDrawsNothingAndLevelsStay) {
  OwnedImage image(40, 40);
  // Byte 3 of each pixel carries the plot's level, so it is seeded with 77 here to show that
  // drawing a ring writes colour and leaves the level alone.
  for (size_t i = 3; i < image.bytes.size(); i += 4) image.bytes[i] = 77;
  AaRing_DrawPart(image.view, 20, 20, 0.9, 0, 0, 40, 40, kScopeText, ScopeRect{0, 0, 39, 39});
  for (size_t i = 0; i < image.bytes.size(); ++i) ASSERT_EQ(image.bytes[i], (i % 4 == 3) ? 77 : 0);
  AaRing_Draw(image.view, 20, 20, 10, kScopeText, ScopeRect{0, 0, 39, 39});
  int32_t touched = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      // Distances are taken from pixel centres, while the ring's centre (20, 20) is a corner
      // shared by four pixels. Pixel (30, 20) is 10.51 away and may be lit; pixel (31, 20) is
      // 11.51 away and must stay black.
      const double r = std::hypot(x + 0.5 - 20, y + 0.5 - 20);
      const uint8_t* p = image.view.Pixel(x, y);
      ASSERT_EQ(p[3], 77);
      if (p[2]) ++touched;
      if (std::fabs(r - 10) >= 0.9) EXPECT_EQ(p[2], 0) << x << "," << y;
      if (std::fabs(r - 10) < 0.05) EXPECT_GE(p[2], 215) << x << "," << y;  // red of 0x0098DC is 220
    }
  // The circumference is about 63 pixels. Without this count an empty image would pass the checks
  // for black pixels above.
  EXPECT_GT(touched, 60);
}

TEST(ScopeAaLine, HorizontalLineIsABandWithAFullCentreRow) {
  OwnedImage image(60, 40);
  // y = 20.5 is the middle of row 20, so the band is symmetrical: full on row 20, equal and
  // partial on rows 19 and 21, nothing beyond. The columns checked stay clear of both ends, where
  // coverage may differ.
  AaLine_Draw(ScopeRect{0, 0, 60, 40}, image.view, 10.5, 20.5, 50.5, 20.5, RGB(255, 255, 255));
  for (int32_t x = 14; x <= 46; ++x) {
    EXPECT_EQ(image.view.Pixel(x, 20)[0], 255) << x;
    const uint8_t above = image.view.Pixel(x, 19)[0], below = image.view.Pixel(x, 21)[0];
    EXPECT_GT(above, 0) << x;
    EXPECT_LT(above, 255) << x;
    EXPECT_EQ(above, below) << x;
    EXPECT_EQ(image.view.Pixel(x, 18)[0], 0) << x;
    EXPECT_EQ(image.view.Pixel(x, 22)[0], 0) << x;
  }
}

TEST(ScopeAaLine, LinesAreShortenedToTheClipRectangle) {
  OwnedImage image(60, 60);
  const ScopeRect clip{10, 10, 40, 40};
  // Both ends lie outside the image. With a slope of one half the line enters the clip at about
  // (10, 20) and leaves at (40, 35).
  AaLine_Draw(clip, image.view, -20, 5, 80, 55, RGB(255, 255, 255));
  int32_t inside = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      // The clip rectangle includes its right and bottom edges, so column 40 and row 40 may still
      // be drawn.
      const bool in = x >= 10 && x <= 40 && y >= 10 && y <= 40;
      if (!in) ASSERT_EQ(image.view.Pixel(x, y)[0], 0) << x << "," << y;
      else if (image.view.Pixel(x, y)[0]) ++inside;
    }
  EXPECT_GT(inside, 30);
}

// Every pixel comes out once, whatever the direction and slope.
TEST(ScopeAaLine, RasterizerOutputsEachPixelOnce) {
  for (uint32_t seed : {3u, 17u, 29u, 101u, 4242u, 77777u}) {
    std::mt19937 rng(seed);
    for (int line = 0; line < 20; ++line) {
      // Coordinates are fixed point with kOne to a pixel, giving ends from 0 up to just under 200
      // pixels. Fixed seeds make a failing line repeatable from the seed and line number in the
      // message.
      auto coord = [&] { return static_cast<int32_t>(rng() % (200 * AaLineRasterizer::kOne)); };
      const int32_t x1 = coord(), y1 = coord(), x2 = coord(), y2 = coord();
      AaLineRasterizer r;
      r.Reset();
      r.Begin(x1, y1, x2, y2, true, true);
      std::set<std::pair<int32_t, int32_t>> seen;
      int32_t x, y;
      uint32_t c;
      while (r.Next(&x, &y, &c)) {
        // insert reports false for a pair already in the set, so the first repeated pixel ends the
        // test.
        ASSERT_TRUE(seen.insert({x, y}).second) << "seed " << seed << " line " << line << " pixel " << x << "," << y;
        ASSERT_GT(c, 0u);
      }
      // Shifting by 14 drops the fraction and leaves the pixel that holds the end: 3.5 pixels is
      // 57344, which gives 3. Both end pixels must be among the output, whichever way the line
      // runs.
      EXPECT_TRUE(seen.count({x1 >> 14, y1 >> 14})) << "seed " << seed;
      EXPECT_TRUE(seen.count({x2 >> 14, y2 >> 14})) << "seed " << seed;
    }
  }
}

// A plotted 75 % bar lands on its target; the targets move with the range.
TEST(ScopeGraticuleVectorscope, BarsLandOnTheirTargetsInEveryRange) {
  // The rectangle is off the origin, with its centre at (152, 152), so a plot or target that
  // ignored left and top would miss.
  const ScopeRect a{2, 2, 302, 302};
  for (bool studio : {true, false})
    for (bool setup : {false, true}) {
      const ScopeSettings s = ScopeSettings_Studio(studio, setup);
      // Red and cyan are complements, so they test opposite sides of the centre.
      static const double kBars[2][3] = {{0.75, 0, 0}, {0, 0.75, 0.75}};
      for (const auto& rgb : kBars) {
        OwnedFrame f(8, 8);
        // Turns a fraction of full scale into an 8-bit code of the current range: 0.75 becomes 180
        // in studio range (16 + 164.25) and 191 in computer range.
        auto code = [&](double v) { return static_cast<uint8_t>(std::lround(s.blackCode + s.codeRange * v)); };
        f.Fill(code(rgb[0]), code(rgb[1]), code(rgb[2]));
        OwnedImage image(310, 310);
        Scope_PlotVectorscope(image.view, a, s, kScopeModeVectorNormal, f.view);
        double tx, ty;
        ScopeGraticule_VectorTarget(a, s, rgb[0], rgb[1], rgb[2], &tx, &ty);
        // 219 is the limit of the half step; the four neighbours of a plotted point stop at 217.
        // The target must therefore round to the very pixel of the point, not to one beside it.
        EXPECT_EQ(image.Level(static_cast<int32_t>(std::lround(tx)), static_cast<int32_t>(std::lround(ty))), 219)
            << "studio " << studio << " setup " << setup;
      }
    }
  double t1x, t1y, t2x, t2y;
  ScopeGraticule_VectorTarget(a, ScopeSettings_Studio(true, false), 0.75, 0, 0, &t1x, &t1y);
  ScopeGraticule_VectorTarget(a, ScopeSettings_Studio(false, false), 0.75, 0, 0, &t2x, &t2y);
  EXPECT_GT(std::hypot(t1x - t2x, t1y - t2y), 0.0);
}

// Colour bars against a reference made here from the textbook BT.601
// colour differences, U = 0.492 (B - Y) and V = 0.877 (R - Y): the scope
// shows chroma as twice its IRE, 120 units from the centre to the edge of the
// display. Each 75 % bar is plotted inside its target box (radii 0.8 to 1.2 of
// the target, angles within 10 degrees); of the 100 % bars, yellow and blue
// (89 units), green and magenta (118) are plotted inside the display, while
// red and cyan, 126.5 units out, lie past its edge in every range.
TEST(ScopeGraticuleVectorscope, ColourBarsAgainstTheBt601Reference) {
  struct Bar {
    const char* name;
    double r, g, b;
    // For red, Y = 0.299, so U = 200 * 0.492 * -0.299 = -29.4 and V = 200 * 0.877 * 0.701 = 123.0,
    // about 126.4 units out. A complement has both signs turned and the same distance.
    double units;  // distance from the centre at 100 %
  };
  const Bar kBars[] = {{"red", 1, 0, 0, 126.5},   {"yellow", 1, 1, 0, 89.4}, {"green", 0, 1, 0, 118.1},
                       {"cyan", 0, 1, 1, 126.5},  {"blue", 0, 0, 1, 89.4},   {"magenta", 1, 0, 1, 118.1}};
  constexpr double kFullScale = 120.0;
  const double kPi = std::acos(-1.0);
  const ScopeRect a{0, 0, 300, 300};
  const double rho = 150.0, cx = 150.0, cy = 150.0;
  for (bool studio : {true, false})
    for (bool setup : {false, true}) {
      const ScopeSettings s = ScopeSettings_Studio(studio, setup);
      for (const Bar& bar : kBars)
        for (double amount : {0.75, 1.0}) {
          SCOPED_TRACE(testing::Message() << bar.name << " " << amount * 100 << " % studio " << studio << " setup "
                                          << setup);
          auto code = [&](double v) { return static_cast<uint8_t>(std::lround(s.blackCode + s.codeRange * v)); };
          const uint8_t r = code(bar.r * amount), g = code(bar.g * amount), b = code(bar.b * amount);
          const double y = 0.299 * r + 0.587 * g + 0.114 * b;
          // IRE per code value. Set-up raises black and leaves less for the picture: 100 / 219 =
          // 0.457 in studio range without it, 92.5 / 219 = 0.422 with it.
          const double ire = (100.0 - s.setup) / s.codeRange;
          const double u = 2.0 * ire * 0.492 * (b - y), v = 2.0 * ire * 0.877 * (r - y);  // units
          // Checks the reference itself against the table before it judges the scope; the
          // tolerance takes up the rounding of the codes to 8 bits.
          EXPECT_NEAR(std::hypot(u, v), bar.units * amount * (100.0 - s.setup) / 100.0, 0.6);
          const double refX = cx + u * rho / kFullScale, refY = cy - v * rho / kFullScale;

          OwnedFrame f(8, 8);
          f.Fill(r, g, b);
          OwnedImage image(302, 302);
          Scope_PlotVectorscope(image.view, a, s, kScopeModeVectorNormal, f.view);
          // -1 stands for no saturated pixel found, which is the expected result for a bar beyond
          // the edge.
          int32_t px = -1, py = -1;
          for (int32_t yy = 0; yy <= 300; ++yy)
            for (int32_t xx = 0; xx <= 300; ++xx)
              if (image.Level(xx, yy) == 219) px = xx, py = yy;
          // Decided from the computed distance, not from the bar's name. Red at 100 % is 126.5
          // units out without set-up and must not appear; with set-up it shrinks to 126.5 * 0.925
          // = 117.0 and must be plotted.
          const bool inside = std::hypot(u, v) < kFullScale;
          if (!inside) {
            EXPECT_EQ(px, -1) << "plotted past the display's edge";
            continue;
          }
          ASSERT_GE(px, 0) << "not plotted";
          EXPECT_NEAR(px, refX, 1.0);
          EXPECT_NEAR(py, refY, 1.0);
          // The 100 % bars are done here; the target boxes are compared with 75 % bars.
          if (amount != 0.75) continue;
          double tx, ty;
          ScopeGraticule_VectorTarget(a, s, bar.r * amount, bar.g * amount, bar.b * amount, &tx, &ty);
          EXPECT_NEAR(tx, refX, 1.0);
          EXPECT_NEAR(ty, refY, 1.0);
          const double target = std::hypot(tx - cx, cy - ty), point = std::hypot(px - cx, cy - py);
          EXPECT_GE(point, 0.8 * target);
          EXPECT_LE(point, 1.2 * target);
          // remainder folds the difference into -180 to 180 degrees, so angles of 179 and -179
          // count as 2 degrees apart, not 358. Rows grow downwards, hence cy - py.
          const double turn = std::remainder(std::atan2(cy - py, px - cx) - std::atan2(cy - ty, tx - cx), 2 * kPi);
          EXPECT_LE(std::fabs(turn) * 180.0 / kPi, 10.0);
        }
    }
}

// The normal scope draws five rings and the targets; the zoomed one rings 20 and 40 only.
TEST(ScopeGraticuleVectorscope, ZoomedShowsTwoRingsAndNoTargets) {
  for (int32_t mode : {kScopeModeVectorNormal, kScopeModeVectorZoomed}) {
    Section image(322, 322);
    ScopePanel panel = PanelOf(kScopeVectorscope, ScopeRect{1, 1, 321, 321}, mode);
    ScopeGraticule_Draw(&panel, image.dc, image.view, ScopeSettings{}, true);
    // n is the number of units from centre to edge and u the pixels per unit: 160 / 120 = 1.33 in
    // the normal mode, 160 / 45 = 3.56 in the zoomed one.
    const double n = mode == kScopeModeVectorZoomed ? 45 : 120, u = 160.0 / n;
    // Ring pixels at 225 degrees (lower left, away from labels and targets).
    auto ringAt = [&](int v) {
      const double r = v * u, x = 161 - r * std::sqrt(0.5), y = 161 + r * std::sqrt(0.5);
      // Zoomed, the point for 100 units has x = -90; it counts as no ring instead of being read
      // from outside the bitmap. The point for 60 is still in the image, at (10, 311), and has to
      // be black.
      if (x < 0 || y >= 322) return false;
      return image.Rgb(static_cast<int32_t>(x), static_cast<int32_t>(y)) != 0;
    };
    EXPECT_TRUE(ringAt(20));
    EXPECT_TRUE(ringAt(40));
    EXPECT_EQ(ringAt(60), mode == kScopeModeVectorNormal);
    EXPECT_EQ(ringAt(100), mode == kScopeModeVectorNormal);
    int32_t targetPixels = 0;
    for (int32_t y = 0; y < 322; ++y)
      for (int32_t x = 0; x < 322; ++x) {
        const uint8_t* p = image.view.Pixel(x, y);
        // The graticule's line colours, 0xDC9800 and 0x6E4B00, have more red than green and are
        // not counted. The floor of 60 leaves out faint edge pixels.
        if (p[1] > p[2] && p[1] > 60) ++targetPixels;  // green-dominant: the target colour
      }
    if (mode == kScopeModeVectorNormal)
      EXPECT_GT(targetPixels, 60);
    else
      EXPECT_EQ(targetPixels, 0);
    EXPECT_TRUE(panel.flags & kPanelPlot);
    // The vectorscope takes no label column from the plot, unlike the waveform.
    EXPECT_EQ(panel.plot.left, panel.inner.left);
  }
}

TEST(ScopeGraticuleWaveform, LabelColumnNarrowsThePlotAndBarMarksMatchPlottedBars) {
  Section image(420, 340);
  ScopePanel panel = PanelOf(kScopeWaveform, ScopeRect{1, 1, 401, 321}, kScopeModeWaveLuma);
  const ScopeSettings s = ScopeSettings_Studio(true, false);
  ScopeGraticule_Draw(&panel, image.dc, image.view, s, true);
  ASSERT_TRUE(panel.flags & kPanelPlot);
  EXPECT_GT(panel.plot.left, panel.inner.left + 4);
  // The minor line at 10 IRE runs under the label column; the 0 line starts at the plot.
  const double k = 320 / 160.0, y0 = 321 - 30 * k;
  // k is 2 rows an IRE and y0 is row 261, so the 10 IRE line is on row 241. Reading both rows at
  // the inner left edge tells a line that runs under the labels from one that stops short of them.
  EXPECT_EQ(image.Rgb(panel.inner.left, static_cast<int32_t>(y0 - 10 * k)), 0x6E4B00u);
  EXPECT_EQ(image.Rgb(panel.inner.left, static_cast<int32_t>(y0)), 0u);
  EXPECT_EQ(image.Rgb(panel.plot.left + 5, static_cast<int32_t>(y0)), 0xDC9800u);
  // 75 % white plots on the first bar mark.
  OwnedFrame f(32, 32);
  const uint8_t white = static_cast<uint8_t>(std::lround(16 + 219 * 0.75));
  f.Fill(white, white, white);
  // Plotted into a separate image of the same size, so graticule pixels cannot be taken for data
  // and row numbers compare directly.
  OwnedImage plotted(420, 340);
  Scope_PlotWaveform(plotted.view, panel.plot, s, kScopeModeWaveLuma, f.view);
  int32_t markRow = -1, plotRow = -1;
  for (int32_t y = 0; y < 340; ++y) {
    if (image.Rgb(panel.plot.left + 2, y) == 0x5BB00Fu) markRow = y;
    if (plotted.Level(panel.plot.left + 2, y)) plotRow = y;
  }
  ASSERT_GE(markRow, 0);
  // 75 % white rounds to code 180, which is 74.9 IRE rather than 75, so a difference of one row is
  // accepted.
  EXPECT_LE(std::abs(markRow - plotRow), 1);
  // Too narrow for the labels: no plot.
  Section narrow(30, 200);
  // The inner rectangle is 11 pixels wide. The flag was set by PanelOf, so finding it clear shows
  // that the draw call removed it.
  ScopePanel thin = PanelOf(kScopeWaveform, ScopeRect{1, 1, 12, 190}, kScopeModeWaveLuma);
  ScopeGraticule_Draw(&thin, narrow.dc, narrow.view, s, true);
  EXPECT_FALSE(thin.flags & kPanelPlot);
}

TEST(ScopeGraticuleHistogram, PlotHasEqualBandsAboveAndBelow) {
  Section image(600, 300);
  ScopePanel panel = PanelOf(kScopeHistogramKind, ScopeRect{1, 1, 577, 281}, kScopeModeHistLuma);
  ScopeGraticule_Draw(&panel, image.dc, image.view, ScopeSettings{}, true);
  ASSERT_TRUE(panel.flags & kPanelPlot);
  EXPECT_EQ(panel.plot.top - panel.inner.top, panel.inner.bottom - panel.plot.bottom);
  // The width covers 288 code values, 256 plus a margin of 16 on each side, here at 2 pixels each.
  const double d = 576 / 288.0;
  // Code 0 falls on column 1 + 32 = 33 and the plot starts one pixel after it, at 34. It ends on
  // the column of code 255, 1 + 542 = 543.
  EXPECT_EQ(panel.plot.left, 1 + static_cast<int32_t>(16 * d) + 1);
  EXPECT_EQ(panel.plot.right, 1 + static_cast<int32_t>(271 * d));
  // The major line of code 128 from the plot's top to its bottom.
  const int32_t x128 = static_cast<int32_t>((128 + 16) * d + 1);
  // Both ends are included: the line for code 128, at column 289, must reach the first and the
  // last row of the plot without a gap.
  for (int32_t y = panel.plot.top; y <= panel.plot.bottom; ++y) ASSERT_EQ(image.Rgb(x128, y), 0xDC9800u) << y;
  EXPECT_NE(panel.labelBox.right, panel.labelBox.left);
}

TEST(ScopeGraticuleParade, LinesAtCodeValuesStartAtThePlot) {
  Section image(600, 300);
  ScopePanel panel = PanelOf(kScopeParade, ScopeRect{1, 1, 577, 289}, 0);
  ScopeGraticule_Draw(&panel, image.dc, image.view, ScopeSettings{}, true);
  ASSERT_TRUE(panel.flags & kPanelPlot);
  const double k = 288 / 288.0;
  // At one row a code value, with 16 rows below code 0, code 64 is on row 289 - 80 = 209 and code
  // 32 on row 241.
  const int32_t y64 = static_cast<int32_t>(289 - (64 + 16) * k);
  EXPECT_EQ(image.Rgb(panel.plot.left, y64), 0xDC9800u);
  // Black just left of the plot shows that the major line starts exactly at the plot's edge and
  // does not run into the label column.
  EXPECT_EQ(image.Rgb(panel.plot.left - 1, y64), 0u);
  const int32_t y32 = static_cast<int32_t>(289 - (32 + 16) * k);
  // Code 32 has the dimmer minor colour, and the line must still be there on the plot's last
  // column.
  EXPECT_EQ(image.Rgb(panel.plot.right, y32), 0x6E4B00u);
}

}  // namespace
