/*
 * Checks the geometric DIB operations: zoomed drawing, radial blur, rectangle shadow, data bounds
 * and fitting one rectangle into another. Zoom and blur each have a SIMD and a portable path
 * chosen by a process-wide switch, which small guard objects set for one scope so that both paths
 * can run on the same source and be compared. Zoom is also held against exact pixel repetition and
 * a floating-point reference. The remaining tests use inputs simple enough for the expected pixels
 * or rectangles to be worked out by hand.
 */
#include "ui/images/dibgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ui/tests/testimage.h"

namespace {

// Selects the zoom path for one scope. The constructor keeps what the switch call returns and the
// destructor hands it back, which also happens when a failed ASSERT leaves the test early, so
// later tests find the setting they started with.
class ZoomSimd {
 public:
  explicit ZoomSimd(bool use) : previous_(DibZoom_UseSimd(use)) {}
  ~ZoomSimd() { DibZoom_UseSimd(previous_); }

 private:
  bool previous_;
};

// Real-valued bilinear sample at a position shifted by half a pixel and clamped.
double ReferenceBilinear(TestImage& src, double x, double y, int channel) {
  // Position 2.25 becomes 1.75, so the sample takes a quarter of pixel 1 and three quarters of
  // pixel 2. Positions below 0.5 become 0 and yield the first pixel unmixed.
  x = std::max(0.0, x - 0.5);
  y = std::max(0.0, y - 0.5);
  const int x0 = std::min(static_cast<int>(x), src.width - 1), y0 = std::min(static_cast<int>(y), src.height - 1);
  // At the last column or row both neighbours are the same pixel. The weights then add up to one
  // on that pixel, so the fraction no longer matters and nothing beyond the edge is read.
  const int x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
  const double fx = x - static_cast<int>(x), fy = y - static_cast<int>(y);
  return (1 - fx) * (1 - fy) * src.At(x0, y0)[channel] + fx * (1 - fy) * src.At(x1, y0)[channel] +
         (1 - fx) * fy * src.At(x0, y1)[channel] + fx * fy * src.At(x1, y1)[channel];
}

TEST(DibZoom, NearestSamplingRepeatsSourcePixelsExactly) {
  for (const ImageSize& size : kImageSizes)
    for (RowLayout layout : kLayouts)
      for (int factor : {1, 2, 3}) {
        TestImage src(size.width, size.height, layout);
        src.FillNoise(static_cast<uint32_t>(size.width * 31 + factor));
        const int zw = size.width * factor, zh = size.height * factor;
        // The target is two columns and one row larger than the zoomed picture, which is drawn at
        // 1,1. That leaves an untouched column on either side and an untouched row on top. Factors
        // 1, 2 and 3 pick target layouts 2, 0 and 1, so each source layout is paired with all
        // three of them.
        TestImage dst(zw + 2, zh + 1, kLayouts[(factor + 1) % 3]);
        const RECT view{0, 0, zw, zh};
        // The final TRUE asks for nearest sampling. With whole-number factors, output pixel x
        // comes from source pixel x / factor: at factor 3, columns 3 to 5 all show source column
        // 1.
        ASSERT_EQ(S_OK, QzDibDrawZoomed(&dst.header, dst.pixels, dst.stride, 1, 1, &view, zw, zh, &src.header,
                                        src.pixels, src.stride, TRUE));
        for (int y = 0; y < zh; ++y)
          for (int x = 0; x < zw; ++x)
            ASSERT_EQ(0, memcmp(dst.At(x + 1, y + 1), src.At(x / factor, y / factor), 4))
                << CaseName(size, layout, 0) << " factor " << factor << " at " << x << "," << y;
        // Nothing outside the output block is written.
        ASSERT_EQ(0u, *reinterpret_cast<uint32_t*>(dst.At(0, 0)));
      }
}

// Bilinear samples within two steps of the real-valued interpolation (the
// weights are 14-bit and truncated); SIMD and portable agree exactly.
TEST(DibZoom, BilinearFollowsTheRealInterpolationAndSimdEqualsPortable) {
  const ImageSize zooms[] = {{1, 1}, {5, 3}, {9, 7}, {40, 13}};
  for (const ImageSize& size : kImageSizes)
    for (const ImageSize& zoom : zooms)
      for (uint32_t seed : kSeeds) {
        TestImage src(size.width, size.height, kLayouts[seed % 3]);
        src.FillNoise(seed);
        // The two targets have different row orders on purpose. TopDownCopy brings both into the
        // same order before they are compared.
        TestImage portable(zoom.width, zoom.height, RowLayout::kBottomUp), simd(zoom.width, zoom.height, RowLayout::kTopDown);
        const RECT view{0, 0, zoom.width, zoom.height};
        {
          // The guard lives in its own block so that the earlier setting is back before the other
          // path is chosen.
          ZoomSimd use(false);
          ASSERT_EQ(S_OK, QzDibDrawZoomed(&portable.header, portable.pixels, portable.stride, 0, 0, &view, zoom.width,
                                          zoom.height, &src.header, src.pixels, src.stride, FALSE));
        }
        {
          ZoomSimd use(true);
          ASSERT_EQ(S_OK, QzDibDrawZoomed(&simd.header, simd.pixels, simd.stride, 0, 0, &view, zoom.width, zoom.height,
                                          &src.header, src.pixels, src.stride, FALSE));
        }
        const std::string what = CaseName(size, kLayouts[seed % 3], seed) + " to " + std::to_string(zoom.width) + "x" +
                                 std::to_string(zoom.height);
        // After this exact match, comparing the portable result with the reference covers the SIMD
        // result as well.
        ASSERT_EQ(portable.TopDownCopy(), simd.TopDownCopy()) << what;
        for (int y = 0; y < zoom.height; ++y)
          for (int x = 0; x < zoom.width; ++x)
            for (int c = 0; c < 4; ++c) {
              // An output pixel maps to the source by its left edge: 4 source pixels drawn 9 wide
              // put output column 4 at 1.78. The half-pixel shift follows inside the reference,
              // giving 1.28.
              const double sx = x * static_cast<double>(size.width) / zoom.width;
              const double sy = y * static_cast<double>(size.height) / zoom.height;
              ASSERT_LE(std::fabs(portable.At(x, y)[c] - ReferenceBilinear(src, sx, sy, c)), 2.0)
                  << what << " at " << x << "," << y << " channel " << c;
            }
      }
}

TEST(DibZoom, ViewIsClampedAndBadArgumentsAreRefused) {
  TestImage src(4, 4, RowLayout::kBottomUp), dst(3, 3, RowLayout::kBottomUp);
  src.FillNoise(5);
  // The view reaches past the 8x8 zoomed picture on all sides and is cut back to it, so it starts
  // at 0,0 again. The 3x3 target clips the rest. At a zoom of two, target pixel 2,2 shows source
  // pixel 1,1.
  const RECT view{-5, -5, 100, 100};
  EXPECT_EQ(S_OK, QzDibDrawZoomed(&dst.header, dst.pixels, 0, 0, 0, &view, 8, 8, &src.header, src.pixels, 0, TRUE));
  EXPECT_EQ(0, memcmp(dst.At(2, 2), src.At(1, 1), 4));
  EXPECT_EQ(E_INVALIDARG, QzDibDrawZoomed(&dst.header, dst.pixels, 0, 0, 0, &view, 0, 8, &src.header, src.pixels, 0, TRUE));
  EXPECT_EQ(E_INVALIDARG, QzDibDrawZoomed(&dst.header, dst.pixels, 0, 0, 0, nullptr, 8, 8, &src.header, src.pixels, 0, TRUE));
}

TEST(DibRadialBlur, InsideTheEllipseAndAtStrengthZeroPixelsAreCopied) {
  for (RowLayout layout : kLayouts)
    for (uint32_t seed : kSeeds) {
      TestImage src(21, 15, layout), dst(21, 15, RowLayout::kBottomUp);
      src.FillNoise(seed);
      const RECT ellipse{4, 3, 16, 12};
      ASSERT_EQ(S_OK, QzDibRadialBlur(&dst.header, dst.pixels, nullptr, 0, &src.header, src.pixels, nullptr, src.stride,
                                      &ellipse, 0.0, nullptr));
      // The source layout varies while the target stays bottom-up, so this also checks that rows
      // are matched by picture position and not by memory position.
      ASSERT_EQ(src.TopDownCopy(), dst.TopDownCopy()) << LayoutName(layout) << " seed " << seed;
      ASSERT_EQ(S_OK, QzDibRadialBlur(&dst.header, dst.pixels, nullptr, 0, &src.header, src.pixels, nullptr, src.stride,
                                      &ellipse, 0.8, nullptr));
      // The centre lies well inside the ellipse.
      ASSERT_EQ(0, memcmp(dst.At(10, 7), src.At(10, 7), 4)) << LayoutName(layout) << " seed " << seed;
    }
}

// A blur averages: a flat picture stays flat exactly, and each blurred pixel
// stays within the range of the source values.
TEST(DibRadialBlur, AveragesStayWithinTheSourceRange) {
  for (uint32_t seed : kSeeds) {
    TestImage flat(17, 11, RowLayout::kBottomUp), out(17, 11, RowLayout::kTopDown);
    // The four bytes all differ, so a blur that mixed up channels would not go unnoticed.
    flat.Fill(0x80402010u);
    // An ellipse without width or height at the middle of the 17x11 picture leaves practically no
    // inside to be copied, so almost the whole picture is blurred.
    const RECT point{8, 5, 8, 5};
    ASSERT_EQ(S_OK, QzDibRadialBlur(&out.header, out.pixels, nullptr, 0, &flat.header, flat.pixels, nullptr, 0, &point,
                                    0.9, nullptr));
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 17; ++x) ASSERT_EQ(0x80402010u, *reinterpret_cast<uint32_t*>(out.At(x, y))) << seed;
    TestImage noise(17, 11, RowLayout::kNegativeStride);
    noise.FillNoise(seed);
    ASSERT_EQ(S_OK, QzDibRadialBlur(&out.header, out.pixels, nullptr, 0, &noise.header, noise.pixels, nullptr,
                                    noise.stride, &point, 0.9, nullptr));
    int changed = 0;
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 17; ++x) changed += memcmp(out.At(x, y), noise.At(x, y), 4) != 0;
    // The picture has 187 pixels and 187 / 2 is 93, so at least 94 must change. A few may keep
    // their value, such as those at the centre.
    EXPECT_GT(changed, 17 * 11 / 2) << "seed " << seed;
  }
}

// Does for the blur's own switch what ZoomSimd does for the zoom's. The two switches are separate,
// so one guard has no effect on the other operation.
class BlurSimd {
 public:
  explicit BlurSimd(bool use) : previous_(DibRadialBlur_UseSimd(use)) {}
  ~BlurSimd() { DibRadialBlur_UseSimd(previous_); }

 private:
  bool previous_;
};

// The SSE2 sample loop against the portable one, positions inside, on and far
// outside the window's edges (the fetch clamps), on every seed.
TEST(DibRadialBlur, SimdSampleLoopEqualsPortableToTheBit) {
  for (uint32_t seed : kSeeds)
    for (const ImageSize& size : kImageSizes) {
      TestImage window(size.width, size.height, RowLayout::kBottomUp, 1);
      window.FillNoise(seed);
      // The generator starts again from the seed for each window size, so a failing round can be
      // repeated from the seed, size and round number in the message.
      std::mt19937 random(seed);
      for (int round = 0; round < 200; ++round) {
        // Positions are fixed-point with 14 fraction bits and run from one window width left of
        // the window to one width right of it. For width 4 that is -65536 to 131071.
        const int px = static_cast<int>(random() % (size.width * 3 * 16384)) - size.width * 16384;
        const int py = static_cast<int>(random() % (size.height * 3 * 16384)) - size.height * 16384;
        // A step is at most one pixel in either direction, from -16384 to 16383.
        const int stepX = static_cast<int>(random() % 32768) - 16384, stepY = static_cast<int>(random() % 32768) - 16384;
        // Counts from 0 to 39 include the empty run and lengths that are no multiple of a vector's
        // width.
        const int count = static_cast<int>(random() % 40);
        // The sums start from different non-zero values, so a loop that overwrote its totals
        // instead of adding to them, or swapped two channels, would show up.
        uint32_t portable[4] = {1, 2, 3, 4}, simd[4] = {1, 2, 3, 4};
        RadialBlur_AddSamples_Portable(portable, window.pixels, size.width, size.height, window.stride, px, py, stepX,
                                       stepY, count);
        RadialBlur_AddSamples_Sse2(simd, window.pixels, size.width, size.height, window.stride, px, py, stepX, stepY,
                                   count);
        for (int c = 0; c < 4; ++c)
          ASSERT_EQ(portable[c], simd[c]) << CaseName(size, RowLayout::kBottomUp, seed) << " round " << round;
      }
    }
}

TEST(DibRadialBlur, SimdBlurEqualsPortableInEveryLayout) {
  // The last strength lies above 1, so the two paths must agree there too.
  const double strengths[] = {0.1, 0.5, 0.99, 3.0};
  for (RowLayout layout : kLayouts)
    for (uint32_t seed : kSeeds) {
      TestImage src(41, 29, layout);
      src.FillNoise(seed, true);
      const RECT ellipse{12, 9, 27, 19};
      for (double strength : strengths) {
        TestImage a(41, 29, RowLayout::kBottomUp), b(41, 29, RowLayout::kBottomUp);
        {
          BlurSimd portable(false);
          ASSERT_EQ(S_OK, QzDibRadialBlur(&a.header, a.pixels, nullptr, 0, &src.header, src.pixels, nullptr,
                                          src.stride, &ellipse, strength, nullptr));
        }
        {
          BlurSimd simd(true);
          ASSERT_EQ(S_OK, QzDibRadialBlur(&b.header, b.pixels, nullptr, 0, &src.header, src.pixels, nullptr,
                                          src.stride, &ellipse, strength, nullptr));
        }
        ASSERT_EQ(a.TopDownCopy(), b.TopDownCopy()) << LayoutName(layout) << " seed " << seed << " strength " << strength;
      }
    }
}

TEST(DibRadialBlur, CancelledProgressStopsEarlyAndSucceeds) {
  // Progress object that asks to stop at the third poll: the first two CheckCancel calls return
  // S_OK and later ones E_ABORT. It lives on the stack, so AddRef and Release return a constant
  // and nothing is ever deleted.
  struct Cancel : IQzPixelProgress {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SetRange(LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetPosition(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetText(const wchar_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Step() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CheckCancel() override { return ++rows > 2 ? E_ABORT : S_OK; }
    int rows = 0;
  } cancel;
  TestImage src(6, 6, RowLayout::kBottomUp), dst(6, 6, RowLayout::kBottomUp);
  src.Fill(0xFFFFFFFFu);
  const RECT ellipse{0, 0, 0, 0};
  // A cancelled blur still returns S_OK, so a caller can't tell from the result that the picture
  // is incomplete. The source is plain white, so a finished pixel is white and a 0 marks one never
  // written.
  EXPECT_EQ(S_OK, QzDibRadialBlur(&dst.header, dst.pixels, nullptr, 0, &src.header, src.pixels, nullptr, 0, &ellipse,
                                  0.5, &cancel));
  EXPECT_EQ(0xFFFFFFFFu, *reinterpret_cast<uint32_t*>(dst.At(0, 5)));  // bottom rows done first
  EXPECT_EQ(0u, *reinterpret_cast<uint32_t*>(dst.At(0, 0)));           // top rows never reached
  EXPECT_EQ(E_FAIL, QzDibRadialBlur(&dst.header, dst.pixels, nullptr, 0, &src.header, src.pixels, nullptr, 0, nullptr,
                                    0.5, nullptr));
}

// A black shadow on white: full strength right under the rectangle, fading
// outwards, nothing inside the rectangle or far from it touched.
TEST(DibShadow, FadesOutwardsBelowAndRightOfTheRectangle) {
  for (RowLayout layout : kLayouts)
    for (int size : {1, 3, 6}) {
      TestImage image(30, 24, layout);
      image.Fill(0xFFFFFFFFu);
      // With the largest size, 6, the shadow reaches column 25 and row 19, which still fits the
      // 30x24 picture; the pixels tested just beyond it exist as well.
      const RECT rect{8, 6, 20, 14};
      const tQZDIBPIXEL black{0, 0, 0, 1};
      ASSERT_EQ(S_OK, QzDibRectShadowFast(&image.header, image.pixels, &rect, image.stride, size, &black, FALSE));
      const std::string what = std::string(LayoutName(layout)) + " size " + std::to_string(size);
      for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) ASSERT_EQ(0xFFFFFFFFu, *reinterpret_cast<uint32_t*>(image.At(x, y))) << what;
      // Row B, inside the fully shaded span: strength 255 gives black.
      EXPECT_EQ(0, image.At(15, rect.bottom)[0]) << what;
      // Alpha is darkened together with the colour, from 255 down to 0.
      EXPECT_EQ(0, image.At(15, rect.bottom)[3]) << what;
      // Down the bottom band the shadow lightens row by row.
      for (int n = 1; n < size; ++n) EXPECT_GE(image.At(15, rect.bottom + n)[0], image.At(15, rect.bottom + n - 1)[0]) << what;
      // Beyond the band and far to the left nothing changes.
      EXPECT_EQ(0xFFFFFFFFu, *reinterpret_cast<uint32_t*>(image.At(15, rect.bottom + size))) << what;
      EXPECT_EQ(0xFFFFFFFFu, *reinterpret_cast<uint32_t*>(image.At(0, rect.bottom))) << what;
      EXPECT_EQ(0xFFFFFFFFu, *reinterpret_cast<uint32_t*>(image.At(rect.right + size, 10))) << what;
      // Strength in the right band falls from the rectangle's edge outwards.
      for (int x = rect.right + 1; x < rect.right + size; ++x) EXPECT_GE(image.At(x, 10)[0], image.At(x - 1, 10)[0]) << what;
    }
}

TEST(DibShadow, AdditiveModeAddsTheColourByStrength) {
  TestImage image(12, 12, RowLayout::kBottomUp);
  image.Fill(0xFF101010u);
  const RECT rect{2, 2, 6, 6};
  const tQZDIBPIXEL colour{0.5f, 0.5f, 0.5f, 1};
  ASSERT_EQ(S_OK, QzDibRectShadowFast(&image.header, image.pixels, &rect, 0, 3, &colour, TRUE));
  // Strength 255 at row B adds about 127 · 255 / 256.
  EXPECT_NEAR(0x10 + 127, image.At(4, 6)[0], 1);
}

TEST(DibDataRect, BoundsTheCountingPixelsInMemoryRows) {
  TestImage image(10, 8, RowLayout::kBottomUp);
  image.Fill(0);
  image.AtMemoryRow(3, 2)[3] = 200;
  image.AtMemoryRow(6, 5)[3] = 9;
  image.AtMemoryRow(1, 4)[3] = 10;
  RECT result;
  // Byte 3 of a pixel counts from 10 upwards, so 200 and 10 qualify and 9 does not. Right and
  // bottom are exclusive: columns 1 to 3 and rows 2 to 4 give 1, 2, 4, 5.
  ASSERT_EQ(S_OK, QzDibGetDataRect(&result, &image.header, image.pixels, nullptr, 0, 3, 10));
  EXPECT_EQ(1, result.left);
  EXPECT_EQ(2, result.top);
  EXPECT_EQ(4, result.right);
  EXPECT_EQ(5, result.bottom);
  const RECT part{2, 1, 9, 7};
  // No pixel reaches 250. The result is then an empty rectangle at the left bottom corner of the
  // searched part, and the call still succeeds.
  ASSERT_EQ(S_OK, QzDibGetDataRect(&result, &image.header, image.pixels, &part, 0, 3, 250));
  EXPECT_EQ((RECT{2, 7, 2, 7}.left), result.left);
  EXPECT_EQ(7, result.top);
  EXPECT_EQ(7, result.bottom);
  // A pixel has channels 0 to 3, so 4 is refused.
  EXPECT_EQ(E_FAIL, QzDibGetDataRect(&result, &image.header, image.pixels, nullptr, 0, 4, 1));
}

TEST(DibFitting, ModesPlaceTheSourceAsTheyPromise) {
  // In the first case the scale is the smaller of 1920 / 640 = 3 and 1080 / 480 = 2.25. The
  // picture becomes 1440x1080, and the 480 columns left over are split into 240 on each side.
  // Filling cuts the source instead: 640 columns at 16:9 need 360 rows, so 60 go at the top and
  // bottom. Odd remainders round down: 5 rows in 100 start at 47. The unknown mode 99 leaves both
  // rectangles as they were.
  struct Case {
    int mode;
    RECT dst, src;
    double dstAspect, srcAspect;
    RECT expectedDst, expectedSrc;
  } cases[] = {
      {QZFIT_FIT, {0, 0, 1920, 1080}, {0, 0, 640, 480}, 1, 1, {240, 0, 1680, 1080}, {0, 0, 640, 480}},
      {QZFIT_FIT, {0, 0, 640, 480}, {0, 0, 1920, 1080}, 1, 1, {0, 60, 640, 420}, {0, 0, 1920, 1080}},
      {QZFIT_FILL, {0, 0, 1920, 1080}, {0, 0, 640, 480}, 1, 1, {0, 0, 1920, 1080}, {0, 60, 640, 420}},
      {QZFIT_CENTRE, {0, 0, 100, 100}, {0, 0, 40, 20}, 1, 1, {30, 40, 70, 60}, {0, 0, 40, 20}},
      {QZFIT_CROP, {0, 0, 100, 50}, {0, 0, 200, 20}, 1, 1, {0, 15, 100, 35}, {50, 0, 150, 20}},
      {QZFIT_STRETCH, {0, 0, 100, 50}, {0, 0, 200, 20}, 1, 1, {0, 0, 100, 50}, {0, 0, 200, 20}},
      {QZFIT_SCALE, {0, 0, 100, 100}, {0, 0, 20, 10}, 1, 1, {0, 25, 100, 75}, {0, 0, 20, 10}},
      {QZFIT_SCALE_DOWN, {0, 0, 100, 100}, {0, 0, 20, 10}, 1, 1, {40, 45, 60, 55}, {0, 0, 20, 10}},
      {QZFIT_CENTRE_OR_FIT, {0, 0, 100, 100}, {0, 0, 200, 10}, 1, 1, {0, 47, 100, 52}, {0, 0, 200, 10}},
      {99, {1, 2, 3, 4}, {5, 6, 7, 8}, 1, 1, {1, 2, 3, 4}, {5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    // The call rewrites both rectangles in place, so it works on copies and the table keeps its
    // inputs.
    RECT d = c.dst, s = c.src;
    tQZDIBCSRPROPS props;
    ScalingProps_Init(&props, c.mode);
    ASSERT_EQ(S_OK, QzDibCalculateScalingRectangles(&d, c.dstAspect, &s, c.srcAspect, &props));
    EXPECT_EQ(c.expectedDst.left, d.left) << "mode " << c.mode;
    EXPECT_EQ(c.expectedDst.top, d.top) << "mode " << c.mode;
    EXPECT_EQ(c.expectedDst.right, d.right) << "mode " << c.mode;
    EXPECT_EQ(c.expectedDst.bottom, d.bottom) << "mode " << c.mode;
    EXPECT_EQ(c.expectedSrc.left, s.left) << "mode " << c.mode;
    EXPECT_EQ(c.expectedSrc.top, s.top) << "mode " << c.mode;
    EXPECT_EQ(c.expectedSrc.right, s.right) << "mode " << c.mode;
    EXPECT_EQ(c.expectedSrc.bottom, s.bottom) << "mode " << c.mode;
  }
  // A null record stands for fit with centred alignment; an empty source changes nothing.
  RECT d{0, 0, 1920, 1080}, s{0, 0, 640, 480};
  QzDibCalculateScalingRectangles(&d, 1, &s, 1, nullptr);
  EXPECT_EQ(240, d.left);
  RECT e{0, 0, 10, 10}, z{0, 0, 0, 10};
  QzDibCalculateScalingRectangles(&e, 1, &z, 1, nullptr);
  EXPECT_EQ(10, e.right);
}

}  // namespace
