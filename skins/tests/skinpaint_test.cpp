// The skin engine's pixel work against plain references of its integer
// rules: colour pairs and adjustments, image compositing (1:1, mask, tiled),
// tile offsets, ellipse rows, image analysis, translucent fills, nine-grid
// layouts and samples, and the framed picture's fit.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kernel/dib/qzdibops.h"
#include "kernel/vocabulary/results.h"
#include "skins/paint/ninegrid.h"
#include "skins/skincolourpair.h"
#include "skins/paint/skinpixels.h"
#include "skins/wskynmanager.h"
#include "ui/images/dib.h"

namespace {

// ---- colours ----

WSKYN_COLOR_DESC Adjusted(uint32_t bgra, uint32_t flags, float hueOffset, float satFactor, float lightFactor) {
  WSKYN_COLOR_DESC d = WSkyn_LiteralColour(bgra);
  d.adjustFlags = flags;
  d.hueOffset = hueOffset;
  d.saturationFactor = satFactor;
  d.lightnessFactor = lightFactor;
  return d;
}

QZHSL HslOf(uint32_t c) {
  QZBGRA8 p{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 24)};
  QZHSL hsl{};
  QZRGBA_To_QZHSL(p, &hsl);
  return hsl;
}

TEST(SkinColours, AdjustmentsAlphaFactorsAndPairBlends) {
  // Hue offset 0.25 turns pure red to 90 degrees.
  const uint32_t turned = WSkyn_ResolveColour(Adjusted(0xFFFF0000u, WSKYN_ADJUST_RELATIVE, 0.25f, 1, 1), nullptr);
  EXPECT_NEAR(90.0, HslOf(turned).hue * 360.0, 0.6);
  EXPECT_EQ(0xFFu, turned >> 24);
  // Saturation factor 3 on saturation 0.5 clamps to 1; a negative lightness factor to 0.
  const uint32_t half = 0xFFBF4040u;  // saturation 0.5, lightness 0.5
  EXPECT_NEAR(1.0, HslOf(WSkyn_ResolveColour(Adjusted(half, 1, 0, 3, 1), nullptr)).saturation, 0.01);
  EXPECT_EQ(0xFF000000u, WSkyn_ResolveColour(Adjusted(half, 1, 0, 1, -2), nullptr));
  // Set lightness with a saturation factor of 0: a grey.
  WSKYN_COLOR_DESC grey = Adjusted(0xFFFF0000u, WSKYN_ADJUST_RELATIVE | WSKYN_ADJUST_SET_LIGHTNESS, 0, 0, 1);
  grey.lightness = 0.5f;
  const uint32_t g = WSkyn_ResolveColour(grey, nullptr);
  EXPECT_EQ(g & 0xFF, (g >> 8) & 0xFF);
  EXPECT_EQ(g & 0xFF, (g >> 16) & 0xFF);
  struct AlphaCase {
    float factor;
    uint32_t alpha;
  } alphas[] = {{0.5f, 128}, {1.0f, 255}, {0.0f, 0}};
  for (const AlphaCase& c : alphas) {
    WSKYN_COLOR_DESC d = WSkyn_LiteralColour(0xFF102030u);
    d.alphaFactor = c.factor;
    EXPECT_EQ(c.alpha, WSkyn_ResolveColour(d, nullptr) >> 24) << c.factor;
  }
  // The 8-bit blend: weight 0.75 of black against white gives 64, alpha stays 255.
  EXPECT_EQ(0xFF404040u, WSkyn_BlendColours(0xFF000000u, 0xFFFFFFFFu, 0.75f));
  std::mt19937 random(7);
  for (int i = 0; i < 500; ++i) {
    const uint32_t c1 = random(), c2 = random();
    const float weight = static_cast<float>(random() % 1001) / 1000.0f;
    const int w = static_cast<int>(weight * 255.0f + 0.5f) & 0xFF, u = 255 - w;
    uint32_t expected = 0;
    for (int s = 0; s < 32; s += 8) {
      const int a = (c1 >> s) & 0xFF, b = (c2 >> s) & 0xFF;
      const int d = (b - a) * u + 128;
      int v = a + ((d + (d >> 8)) >> 8);
      expected |= static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v) << s;
    }
    ASSERT_EQ(expected, WSkyn_BlendColours(c1, c2, weight)) << "case " << i;
  }
}

TEST(SkinColours, PairsNamingElementsAreCachedUntilTheirOwnerIsRefreshed) {
  CQzWSkynManager manager;
  WSKYN_START start{};
  start.instance = GetModuleHandleW(nullptr);
  ASSERT_EQ(S_OK, manager.Init(&start));
  WSKYN_COLOR_DESC named = WSkyn_LiteralColour(0);
  named.kind = WSKYN_COLOR_ELEMENT;
  named.value = 1006;
  WSKYN_COLOR_PAIR pair = WSkyn_ColourPair(named);
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  EXPECT_EQ(0xFF000000u | (GetRValue(window) << 16) | (GetGValue(window) << 8) | GetBValue(window),
            WSkyn_EvaluateColourPair(&pair, &manager));
  ASSERT_EQ(S_OK, manager.SetSkinElement(1006, new CQzWSkynElementColor(WSKYN_COLORVALUE{1, 2, 3, 255})));
  EXPECT_NE(0xFF030201u, WSkyn_EvaluateColourPair(&pair, &manager));  // the cached value
  pair.cached = 0;
  EXPECT_EQ(0xFF030201u, WSkyn_EvaluateColourPair(&pair, &manager));
  named.value = 1031;  // a font, not a colour
  EXPECT_EQ(0u, WSkyn_ResolveColour(named, &manager));
  WSKYN_COLOR_DESC unknown = WSkyn_LiteralColour(0xFFFFFFFFu);
  unknown.kind = 9;
  EXPECT_EQ(0u, WSkyn_ResolveColour(unknown, &manager));
}

// ---- compositing ----

struct Image {
  CQzPtr<CQzDib> dib;
  Image(int w, int h) : dib(CQzDib::Create(28, w, h)) {}
  BYTE* At(int x, int y) const { return WSkyn_PixelAt(dib.Get(), x, y); }
};

// Premultiplied random pixels.
void FillRandom(const Image& image, std::mt19937& random) {
  for (int y = 0; y < image.dib->Height(); ++y)
    for (int x = 0; x < image.dib->Width(); ++x) {
      BYTE* p = image.At(x, y);
      const int a = static_cast<int>(random() % 256);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>(random() % (a + 1));
      p[3] = static_cast<BYTE>(a);
    }
}

// The compositing rule written out, per channel.
void Reference(int mode, BYTE* d, const BYTE* s, int k) {
  const int sA = s[3];
  BYTE out[4];
  if (mode == 0 && k == 255) {
    for (int c = 0; c < 4; ++c) out[c] = static_cast<BYTE>((((255 - sA) * d[c] + 127) >> 8) + s[c]);
  } else if (mode == 1 && k == 255) {
    for (int c = 0; c < 3; ++c) out[c] = static_cast<BYTE>(d[c] * sA / 255);
    out[3] = static_cast<BYTE>(sA);
  } else {
    const int t = sA * k / 255;
    for (int c = 0; c < 3; ++c) out[c] = static_cast<BYTE>(((d[c] * (255 - t) + 127) >> 8) + s[c] * k / 255);
    out[3] = static_cast<BYTE>(sA + (((255 - sA) * d[3] + 127) >> 8));
  }
  for (int c = 0; c < 4; ++c) d[c] = out[c];
}

TEST(SkinCompositing, OneToOneMaskAndTiledCompositesMatchTheRulesOnEverySeed) {
  struct Case {
    int mode;
    int alpha;
    int xOffset, yOffset;
  } cases[] = {{0, 255, 0, 0}, {1, 255, 0, 0}, {0, 128, 0, 0}, {1, 77, 0, 0}, {0, 255, -3, 13}, {1, 255, 13, -3}};
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    for (const Case& c : cases) {
      std::mt19937 random(seed);
      Image dst(24, 18), src(10, 10), expected(24, 18);
      FillRandom(dst, random);
      FillRandom(src, random);
      memcpy(expected.dib->GetBits(), dst.dib->GetBits(), dst.dib->GetImageSize());
      const RECT dRect{3, 2, 23, 16}, sRect{1, 1, 9, 9};
      const bool tiled = c.xOffset || c.yOffset;
      HRESULT hr = tiled ? WSkyn_CompositeDibTiled(c.mode, dst.dib.Get(), src.dib.Get(), dRect, sRect,
                                                   static_cast<BYTE>(c.alpha), c.xOffset, c.yOffset)
                         : WSkyn_CompositeDib(c.mode, dst.dib.Get(), src.dib.Get(), static_cast<BYTE>(c.alpha),
                                              RECT{3, 2, 11, 10}, sRect);
      ASSERT_EQ(S_OK, hr);
      const int w = tiled ? 20 : 8, h = tiled ? 14 : 8;
      const int ox = ((c.xOffset % 8) + 8) % 8, oy = ((c.yOffset % 8) + 8) % 8;
      for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
          const int sx = 1 + (tiled ? ((j - ox) % 8 + 8) % 8 : j), sy = 1 + (tiled ? ((i - oy) % 8 + 8) % 8 : i);
          Reference(c.mode, expected.At(3 + j, 2 + i), src.At(sx, sy), c.alpha);
        }
      ASSERT_EQ(0, memcmp(expected.dib->GetBits(), dst.dib->GetBits(), dst.dib->GetImageSize()))
          << "seed " << seed << " mode " << c.mode << " alpha " << c.alpha << " offsets " << c.xOffset;
    }
  }
  // The edges of the rules: a mask of alpha 128 halves the colours; over with alpha 0 only rounds.
  Image d(1, 1), s(1, 1);
  BYTE* p = d.At(0, 0);
  p[0] = 200, p[1] = 101, p[2] = 7, p[3] = 255;
  s.At(0, 0)[3] = 128;
  ASSERT_EQ(S_OK, WSkyn_CompositeDib(1, d.dib.Get(), s.dib.Get(), 255, RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1}));
  EXPECT_EQ(100, p[0]);
  EXPECT_EQ(50, p[1]);
  EXPECT_EQ(3, p[2]);
  EXPECT_EQ(128, p[3]);
  s.At(0, 0)[3] = 0;
  ASSERT_EQ(S_OK, WSkyn_CompositeDib(0, d.dib.Get(), s.dib.Get(), 255, RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1}));
  EXPECT_EQ((255 * 100 + 127) >> 8, p[0]);
  // Refusals.
  CQzPtr<CQzDib> rgb = CQzDib::Create(27, 2, 2);
  EXPECT_EQ(E_INVALIDARG, WSkyn_CompositeDib(0, d.dib.Get(), rgb.Get(), 255, RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1}));
  EXPECT_EQ(QZSKYN_S_NOTHING, WSkyn_CompositeDib(0, d.dib.Get(), s.dib.Get(), 255, RECT{}, RECT{0, 0, 1, 1}));
  EXPECT_EQ(1, WSkyn_CompositeDib(2, d.dib.Get(), s.dib.Get(), 255, RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1}));
  EXPECT_EQ(7, WSkyn_ReduceOffset(-3, 10));
  EXPECT_EQ(3, WSkyn_ReduceOffset(13, 10));
}

TEST(SkinCompositing, EllipseRowsAndColours) {
  const RECT r{0, 0, 10, 10};
  double p[10];
  uint32_t c[10];
  // The middle row of a 10 x 10 ellipse with a 1-pixel border.
  WSkyn_EllipseRowGeometry(r, 5, 1, 0xFF00FF00u, 0xFFFF0000u, 0, p, c);
  const double middle[10] = {0, 0, 1, 1, 2, 8, 9, 9, 10, 10};
  for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(middle[i], p[i]) << i;
  EXPECT_EQ(0u, c[0]);
  EXPECT_EQ(0xFFFF0000u, c[2]);
  EXPECT_EQ(0xFF00FF00u, c[4]);
  // Row 2: dy = -3, the outer half chord 5 * sqrt(1 - 9/25) = 4.
  WSkyn_EllipseRowGeometry(r, 2, 1, 1, 2, 0, p, c);
  EXPECT_DOUBLE_EQ(1.0, p[1]);
  EXPECT_DOUBLE_EQ(5 - 4 * std::sqrt(1 - 9.0 / 16), p[2]);
  EXPECT_DOUBLE_EQ(9.0, p[8]);
  // The top row misses the ellipse: every position is the centre.
  WSkyn_EllipseRowGeometry(RECT{20, 0, 30, 10}, 0, 3, 1, 2, 0, p, c);
  for (int i = 1; i < 9; ++i) EXPECT_DOUBLE_EQ(25.0, p[i]) << i;
  EXPECT_EQ(0u, WSkyn_EllipseColorAt(RECT{20, 0, 30, 10}, 21, 0, 3, 1, 2));
  // Thickness 0: no border band, straight from outside to the fill.
  WSkyn_EllipseRowGeometry(r, 5, 0, 0xFF00FF00u, 0xFFFF0000u, 0, p, c);
  EXPECT_EQ(0xFF00FF00u, c[2]);
  EXPECT_EQ(0xFF00FF00u, WSkyn_EllipseColorAt(r, 5, 5, 0, 0xFF00FF00u, 0xFFFF0000u));
  EXPECT_EQ(0u, WSkyn_EllipseColorAt(r, 10, 5, 0, 0xFF00FF00u, 0xFFFF0000u));
  // A wide ellipse is filled in its left half too, between its edge and the centre.
  EXPECT_EQ(0xFF00FF00u, WSkyn_EllipseColorAt(RECT{0, 0, 100, 10}, 20, 5, 0, 0xFF00FF00u, 0));
  EXPECT_EQ(0xFF00FF00u, WSkyn_EllipseColorAt(RECT{0, 0, 100, 10}, 80, 5, 0, 0xFF00FF00u, 0));
  EXPECT_EQ(0x7F7F7F7Fu, WSkyn_LerpColor(0, 2, 0xFFFFFFFFu, 0, 1.0));  // halfway, truncated
  Image e(10, 10);
  WSkyn_RasterizeEllipse(e.dib.Get(), RECT{0, 0, 10, 10}, 0x80FF0000u, 0, 0);
  EXPECT_EQ(128, e.At(5, 5)[3]);
  EXPECT_EQ(255 * 128 / 255, e.At(5, 5)[2]);  // premultiplied
  EXPECT_EQ(0, e.At(0, 0)[3]);
}

TEST(SkinCompositing, AnalysisTellsTransparentTranslucentVaryingAndSolid) {
  Image image(8, 8);
  image.dib->Fill(0);
  uint32_t colour = 1;
  EXPECT_EQ(WSKYN_PF_INVISIBLE | WSKYN_PF_TRANSLUCENT, WSkyn_AnalyzeImage(image.dib.Get(), RECT{0, 0, 8, 8}, &colour));
  image.dib->Fill(0xFF336699u);
  EXPECT_EQ(WSKYN_PF_SOLID, WSkyn_AnalyzeImage(image.dib.Get(), RECT{0, 0, 8, 8}, &colour));
  EXPECT_EQ(0xFF336699u, colour);
  image.At(3, 4)[3] = 200;
  const uint32_t flags = WSkyn_AnalyzeImage(image.dib.Get(), RECT{0, 0, 8, 8}, &colour);
  EXPECT_TRUE(flags & WSKYN_PF_TRANSLUCENT);
  EXPECT_FALSE(flags & WSKYN_PF_SOLID);
  EXPECT_EQ(WSKYN_PF_SOLID, WSkyn_AnalyzeImage(image.dib.Get(), RECT{0, 0, 8, 3}, &colour));  // above the odd pixel
  EXPECT_EQ(WSKYN_PF_INVISIBLE, WSkyn_AnalyzeImage(image.dib.Get(), RECT{4, 4, 12, 12}, &colour));  // outside
}

// A 32-bit section with a DC to fill.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  BYTE* bits = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
    this->w = w;
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  const BYTE* At(int x, int y) const { return bits + 4 * (y * w + x); }
  int w;
};

TEST(SkinCompositing, TranslucentFillsBlendAndAlphaZeroDrawsNothing) {
  Canvas canvas(20, 10);
  RECT all{0, 0, 20, 10};
  WSkyn_FillRectAlpha(canvas.dc, nullptr, 0xFF204080u, all, FALSE, nullptr);
  EXPECT_EQ(0x80, canvas.At(5, 5)[0]);
  EXPECT_EQ(0x20, canvas.At(5, 5)[2]);
  WSkyn_FillRectAlpha(canvas.dc, nullptr, 0x00FFFFFFu, all, TRUE, nullptr);  // alpha 0: erase only (no window)
  EXPECT_EQ(0x80, canvas.At(5, 5)[0]);
  WSkyn_FillRectAlpha(canvas.dc, nullptr, 0x80FFFFFFu, RECT{0, 0, 10, 10}, FALSE, nullptr);
  // 128 of white over (0x80, 0x40, 0x20): colour * 128 / 255 + rest, within a step of GDI's rounding.
  EXPECT_NEAR(0x80 + (255 - 0x80) * 128 / 255, canvas.At(5, 5)[0], 1);
  EXPECT_NEAR(0x20 + (255 - 0x20) * 128 / 255, canvas.At(5, 5)[2], 1);
  EXPECT_EQ(0x80, canvas.At(15, 5)[0]);  // outside the rectangle
  const RECT clip{12, 0, 14, 10};
  WSkyn_FillRectAlpha(canvas.dc, nullptr, 0xFF000000u, all, FALSE, &clip);
  EXPECT_EQ(0, canvas.At(13, 5)[0]);
  EXPECT_EQ(0x80, canvas.At(15, 5)[0]);
}

// ---- nine-grid ----

// The fixture's panel: a 30 x 30 nine-grid with edges 10, each cell its own colour.
const uint32_t kCellColours[9] = {0xFFC80000u, 0xFF00C800u, 0xFF0000C8u, 0xFFC8C800u, 0xFF285078u,
                                  0xFF00C8C8u, 0xFFC800C8u, 0xFF646464u, 0xFFFA9632u};

Image Panel() {
  Image image(30, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const uint32_t c = kCellColours[(y / 10) * 3 + x / 10];
      memcpy(image.At(x, y), &c, 4);
    }
  return image;
}

WSKYN_3X3_DEF Grid(int edge, uint32_t mode) {
  WSKYN_3X3_DEF grid{};
  grid.edges = RECT{edge, edge, edge, edge};
  for (uint32_t& m : grid.modes) m = mode;
  return grid;
}

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

TEST(SkinNineGrid, LayoutsGiveTheCellRectangles) {
  const RECT source{0, 0, 30, 30};
  WSKYN_GRID_BLIT blits[9];
  // Into 100 x 60 at scale 1: the full grid.
  ASSERT_EQ(9, WSkyn_NineGridBlits(Grid(10, WSKYN_FILL_TILE), source, RECT{0, 0, 100, 60}, 1, 1, blits));
  EXPECT_TRUE(Same(RECT{0, 0, 10, 10}, blits[0].destination));
  EXPECT_TRUE(Same(RECT{90, 50, 100, 60}, blits[3].destination));
  EXPECT_EQ(1, blits[4].cell);
  EXPECT_TRUE(Same(RECT{10, 0, 90, 10}, blits[4].destination));
  EXPECT_TRUE(Same(RECT{10, 0, 20, 10}, blits[4].source));
  EXPECT_EQ(4, blits[8].cell);
  EXPECT_TRUE(Same(RECT{10, 10, 90, 50}, blits[8].destination));
  // Scale 2: corners 20 x 20, the centre (20, 20, 80, 40).
  ASSERT_EQ(9, WSkyn_NineGridBlits(Grid(10, WSKYN_FILL_TILE), source, RECT{0, 0, 100, 60}, 2, 2, blits));
  EXPECT_TRUE(Same(RECT{0, 0, 20, 20}, blits[0].destination));
  EXPECT_TRUE(Same(RECT{80, 40, 100, 60}, blits[3].destination));
  EXPECT_TRUE(Same(RECT{20, 20, 80, 40}, blits[8].destination));
  // Into 15 x 60: three bands, the middle one stretched smoothly.
  EXPECT_EQ(WSKYN_GRID_BANDS, WSkyn_NineGridLayout(RECT{10, 10, 10, 10}, 15, 60, 1, 1));
  ASSERT_EQ(3, WSkyn_NineGridBlits(Grid(10, WSKYN_FILL_TILE), source, RECT{0, 0, 15, 60}, 1, 1, blits));
  EXPECT_TRUE(Same(RECT{0, 0, 15, 10}, blits[0].destination));
  EXPECT_TRUE(blits[0].fixed && blits[0].smooth);
  EXPECT_TRUE(Same(RECT{0, 50, 15, 60}, blits[1].destination));
  EXPECT_TRUE(Same(RECT{0, 10, 15, 50}, blits[2].destination));
  EXPECT_EQ(WSKYN_FILL_STRETCH_SMOOTH, blits[2].mode);
  // Into 15 x 15: the whole source stretched.
  ASSERT_EQ(1, WSkyn_NineGridBlits(Grid(10, WSKYN_FILL_TILE), source, RECT{0, 0, 15, 15}, 1, 1, blits));
  EXPECT_TRUE(Same(source, blits[0].source));
  EXPECT_TRUE(Same(RECT{0, 0, 15, 15}, blits[0].destination));
  EXPECT_EQ(WSKYN_GRID_COLUMNS, WSkyn_NineGridLayout(RECT{10, 10, 10, 10}, 60, 15, 1, 1));
  // Source cells are clamped into the source rectangle.
  EXPECT_TRUE(Same(RECT{5, 7, 15, 17}, WSkyn_SourceCellRect(RECT{10, 10, 10, 10}, RECT{5, 7, 35, 37}, 0)));
  EXPECT_TRUE(Same(RECT{5, 7, 8, 9}, WSkyn_SourceCellRect(RECT{10, 10, 10, 10}, RECT{5, 7, 8, 9}, 0)));
}

TEST(SkinNineGrid, CompositedPixelsAreTheSampledOnes) {
  const Image panel = Panel();
  const RECT source{0, 0, 30, 30};
  CQzPtr<CQzDib> scratch;
  struct Case {
    RECT destination;
    uint32_t mode;
  } cases[] = {{{0, 0, 100, 60}, WSKYN_FILL_TILE}, {{5, 3, 105, 63}, WSKYN_FILL_STRETCH},
               {{0, 0, 15, 15}, WSKYN_FILL_TILE}, {{2, 0, 17, 60}, WSKYN_FILL_TILE}};
  for (const Case& c : cases) {
    Image target(110, 64);
    target.dib->Fill(0);
    const WSKYN_3X3_DEF grid = Grid(10, c.mode);
    ASSERT_EQ(S_OK, WSkyn_NineGridComposite(0, target.dib.Get(), panel.dib.Get(), source, grid, c.destination, 255,
                                            1, 1, &scratch));
    // Corners and cells of one colour come out exact wherever they land.
    const RECT& d = c.destination;
    uint32_t corner = 0, centre = 0;
    memcpy(&corner, target.At(d.left, d.top), 4);
    memcpy(&centre, target.At((d.left + d.right) / 2, (d.top + d.bottom) / 2), 4);
    const bool whole = (d.right - d.left) < 20 && (d.bottom - d.top) < 20;
    EXPECT_EQ(kCellColours[0], corner) << d.right;
    if (!whole) {
      EXPECT_EQ(WSkyn_NineGridSample(panel.dib.Get(), source, grid, d, (d.left + d.right) / 2, (d.top + d.bottom) / 2, 0,
                                     0),
                centre)
          << "destination " << d.left << "," << d.top << "," << d.right << "," << d.bottom;
    }
    for (int y = d.top; y < d.bottom; y += 3)
      for (int x = d.left; x < d.right; x += 3) {
        const uint32_t sampled = WSkyn_NineGridSample(panel.dib.Get(), source, grid, d, x, y, 0, 0);
        uint32_t drawn = 0;
        memcpy(&drawn, target.At(x, y), 4);
        const bool plain = c.mode == WSKYN_FILL_TILE && !whole && (d.right - d.left) >= 20;
        if (plain) ASSERT_EQ(sampled, drawn) << "at " << x << "," << y;
      }
  }
  // All edges 0 with the centre tiled: column 17 of a 16-wide source is column 1; origin -3 makes it column 4.
  Image strip(16, 4);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 4; ++y) {
      const uint32_t c = 0xFF000000u | static_cast<uint32_t>(x);
      memcpy(strip.At(x, y), &c, 4);
    }
  const WSKYN_3X3_DEF flat = Grid(0, WSKYN_FILL_TILE);
  EXPECT_EQ(0xFF000001u, WSkyn_NineGridSample(strip.dib.Get(), RECT{0, 0, 16, 4}, flat, RECT{0, 0, 64, 8}, 17, 0, 0, 0));
  EXPECT_EQ(0xFF000004u, WSkyn_NineGridSample(strip.dib.Get(), RECT{0, 0, 16, 4}, flat, RECT{0, 0, 64, 8}, 17, 0, -3, 0));
}

// A stretched cell keeps the picture's own colours; a smooth one ("STRETCH_BICUBIC")
// blends between them.
TEST(SkinNineGrid, SmoothCellsBlendAndPlainOnesKeepTheColours) {
  Image edge(2, 1);
  const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu;
  memcpy(edge.At(0, 0), &black, 4);
  memcpy(edge.At(1, 0), &white, 4);
  CQzPtr<CQzDib> scratch;
  const struct {
    uint32_t mode;
    bool blended;
  } cases[] = {{WSKYN_FILL_STRETCH, false}, {WSKYN_FILL_STRETCH | WSKYN_FILL_SMOOTH, true}};
  for (const auto& c : cases) {
    Image target(16, 1);
    target.dib->Fill(0);
    ASSERT_EQ(S_OK, WSkyn_NineGridComposite(0, target.dib.Get(), edge.dib.Get(), RECT{0, 0, 2, 1}, Grid(0, c.mode),
                                            RECT{0, 0, 16, 1}, 255, 1, 1, &scratch));
    bool between = false;
    for (int x = 0; x < 16; ++x) {
      uint32_t drawn = 0;
      memcpy(&drawn, target.At(x, 0), 4);
      between = between || (drawn != black && drawn != white);
    }
    EXPECT_EQ(c.blended, between) << "mode " << c.mode;
  }
}

TEST(SkinNineGrid, FramedPicturesAreFittedInsideTheInsets) {
  const RECT insets{10, 10, 10, 10};
  EXPECT_TRUE(Same(RECT{10, 22, 110, 97}, WSkyn_FramedFitRect(insets, 120, 120, 40, 30)));
  Image picture(40, 30), target(120, 120);
  picture.dib->Fill(0xFF2060A0u);
  CQzPtr<CQzDib> scratch;
  const WSKYN_3X3_DEF none = Grid(0, WSKYN_FILL_STRETCH);
  ASSERT_EQ(S_OK, WSkyn_FramedRender(target.dib.Get(), picture.dib.Get(), insets, 64, nullptr, none, nullptr, none,
                                     &scratch));
  uint32_t inside = 0, above = 0, left = 0;
  memcpy(&inside, target.At(60, 60), 4);
  memcpy(&above, target.At(60, 20), 4);
  memcpy(&left, target.At(5, 60), 4);
  EXPECT_EQ(0xFF2060A0u, inside);
  EXPECT_EQ(0u, above);  // above (10, 22)
  EXPECT_EQ(0u, left);
  // A mask of half alpha halves the picture inside the frame rectangle.
  Image mask(3, 3);
  mask.dib->Fill(0x80000000u);
  ASSERT_EQ(S_OK, WSkyn_FramedRender(target.dib.Get(), picture.dib.Get(), insets, 64, nullptr, none, mask.dib.Get(),
                                     none, &scratch));
  EXPECT_EQ(128, target.At(60, 60)[3]);
  EXPECT_EQ(0xA0 * 128 / 255, target.At(60, 60)[0]);
  // A minimum size of 200 renders large and shrinks; the centre keeps the picture.
  ASSERT_EQ(S_OK, WSkyn_FramedRender(target.dib.Get(), picture.dib.Get(), insets, 200, nullptr, none, nullptr, none,
                                     &scratch));
  EXPECT_NEAR(0xA0, target.At(60, 60)[0], 1);
  EXPECT_EQ(E_INVALIDARG, WSkyn_FramedRender(target.dib.Get(), nullptr, insets, 64, nullptr, none, nullptr, none,
                                             &scratch));
}

}  // namespace
