/*
 * Checks the 32-bit alpha blending routines against arithmetic written out in the tests. Noise
 * images are filled from fixed seeds, copied before the blend, blended in place and compared byte
 * by byte with the expected result. The portable and SSE2 row kernels must agree exactly, while
 * straight blends through the public calls may differ from the real-valued result by rounding. The
 * choice between the two kernels is a global switch, so a test that changes it has to put it back.
 */
#include "ui/images/dibblend.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/tests/testimage.h"

namespace {

// Switches the kernels for the length of a scope. DibBlend_UseSimd returns the former setting, and
// the destructor restores it even when a failed ASSERT leaves the test early.
class SimdChoice {
 public:
  explicit SimdChoice(bool use) : previous_(DibBlend_UseSimd(use)) {}
  ~SimdChoice() { DibBlend_UseSimd(previous_); }

 private:
  bool previous_;
};

// Both ends, their neighbours and values in between; the ends have to be exact in straight
// blending.
const int kAlphas[] = {0, 1, 77, 128, 254, 255};

// Straight blending against the real-valued lerp: within one step, exact at the
// two ends; premultiplied blending against its definition with saturation.
TEST(DibBlend, ConstantAlphaMatchesReferenceInEveryLayoutAndSize) {
  for (bool simd : {false, true}) {
    SimdChoice choice(simd);
    for (const ImageSize& size : kImageSizes)
      for (RowLayout layout : kLayouts)
        for (uint32_t seed : kSeeds)
          for (int alpha : kAlphas)
            for (BOOL premultiplied : {FALSE, TRUE}) {
              const std::string what = CaseName(size, layout, seed) + " alpha " + std::to_string(alpha) +
                                       (premultiplied ? " premultiplied" : " straight") + (simd ? " simd" : " portable");
              TestImage dst(size.width, size.height, layout), src(size.width, size.height, RowLayout::kBottomUp);
              dst.FillNoise(seed, premultiplied);
              src.FillNoise(seed + 1, premultiplied);
              // The blend overwrites dst, so its old pixels are saved first. Copies in top-down
              // order let one byte index serve every row layout.
              const std::vector<uint8_t> before = dst.TopDownCopy();
              const std::vector<uint8_t> source = src.TopDownCopy();
              ASSERT_EQ(S_OK, QzDibAlphaValueBlend(&dst.header, dst.pixels, nullptr, dst.stride, &src.header, src.pixels,
                                                   nullptr, src.stride, static_cast<BYTE>(alpha), premultiplied))
                  << what;
              const std::vector<uint8_t> after = dst.TopDownCopy();
              for (size_t i = 0; i < after.size(); ++i) {
                const int d = before[i], s = source[i];
                if (premultiplied) {
                  // The source counts as already multiplied and is not scaled by alpha. With d =
                  // 200, s = 100 and alpha 77 this gives 100 + ((200 * 178 + 127) >> 8) = 239.
                  // Alpha 0 still takes a destination of 255 down to 254 before the source is
                  // added.
                  const int expected = std::min(255, s + ((d * (255 - alpha) + 127) >> 8));
                  ASSERT_EQ(expected, after[i]) << what << " byte " << i;
                } else {
                  // For d = 200, s = 100 and alpha 77 the exact value is 169.8, so 169 and 170
                  // both pass.
                  const double exact = (d * (255.0 - alpha) + s * alpha) / 255.0;
                  ASSERT_LT(std::fabs(after[i] - exact), 1.0) << what << " byte " << i;
                  if (alpha == 0) ASSERT_EQ(d, after[i]) << what;
                  if (alpha == 255) ASSERT_EQ(s, after[i]) << what;
                }
              }
            }
  }
}

TEST(DibBlend, SimdRowsEqualPortableRowsBitForBit) {
  // An SSE2 register holds four pixels. The counts cover an empty row, rows shorter than one
  // group, whole groups, and groups with pixels left over.
  for (uint32_t seed : kSeeds)
    for (int count : {0, 1, 3, 4, 5, 8, 31, 64, 1001})
      for (int alpha = 0; alpha < 256; alpha += 17) {
        std::mt19937 random(seed);
        // The four spare bytes make room for the shifted starts. Comparing the whole vectors later
        // also shows a kernel that writes in front of the row or behind it.
        std::vector<uint8_t> dst(count * 4 + 4), src(count * 4 + 4);
        for (auto& b : dst) b = static_cast<uint8_t>(random());
        for (auto& b : src) b = static_cast<uint8_t>(random());
        // Offset by one byte: the kernels must not rely on alignment.
        std::vector<uint8_t> a = dst, b = dst;
        BlendRow_StraightExact_Portable(a.data() + 1, src.data() + 3, count, alpha);
        BlendRow_StraightExact_Sse2(b.data() + 1, src.data() + 3, count, alpha);
        ASSERT_EQ(a, b) << "straight seed " << seed << " count " << count << " alpha " << alpha;
        // The straight kernels have overwritten both rows, so both start again from the same
        // bytes.
        a = b = dst;
        BlendRow_Premultiplied_Portable(a.data() + 1, src.data() + 3, count, alpha);
        BlendRow_Premultiplied_Sse2(b.data() + 1, src.data() + 3, count, alpha);
        ASSERT_EQ(a, b) << "premultiplied seed " << seed << " count " << count << " alpha " << alpha;
      }
}

// The SSE2 test variant: (d·(255 − a) + s·a) >> 8 everywhere, whatever part of
// a row falls on aligned groups.
TEST(DibBlend, SseTestVariantUsesTheShiftedBlendOnEveryPixel) {
  for (const ImageSize& size : {ImageSize{1, 1}, ImageSize{9, 2}, ImageSize{40, 3}, ImageSize{67, 2}})
    for (uint32_t seed : kSeeds)
      for (int padding : {0, 1, 3}) {
        TestImage dst(size.width, size.height, RowLayout::kBottomUp, padding), src(size.width, size.height, RowLayout::kTopDown);
        dst.FillNoise(seed);
        src.FillNoise(seed * 3);
        const auto before = dst.TopDownCopy(), source = src.TopDownCopy();
        // Alpha comes from the low byte of the seed, so a change to the seeds also changes which
        // alphas are tried.
        const int alpha = static_cast<int>(seed % 256);
        ASSERT_EQ(S_OK, QzDibAlphaValueBlend_SSE2_Test(&dst.header, dst.pixels, nullptr, dst.stride, &src.header,
                                                       src.pixels, nullptr, src.stride, static_cast<BYTE>(alpha), FALSE));
        const auto after = dst.TopDownCopy();
        for (size_t i = 0; i < after.size(); ++i)
          ASSERT_EQ((before[i] * (255 - alpha) + source[i] * alpha) >> 8, after[i])
              << CaseName(size, RowLayout::kBottomUp, seed) << " padding " << padding << " byte " << i;
      }
  // Alpha 0 keeps 255 in the exact blend and gives 254 in the shifted one.
  TestImage a(8, 1, RowLayout::kBottomUp), b(8, 1, RowLayout::kBottomUp);
  a.Fill(0xFFFFFFFFu);
  b.Fill(0);
  TestImage c = a;
  // Copying a TestImage copies its pixel pointer, which still points into the storage of a.
  // Without this line both blends would write to a, and c would keep its old pixels.
  c.pixels = c.storage.data();
  QzDibAlphaValueBlend(&a.header, a.pixels, nullptr, 0, &b.header, b.pixels, nullptr, 0, 0, FALSE);
  QzDibAlphaValueBlend_SSE2_Test(&c.header, c.pixels, nullptr, 0, &b.header, b.pixels, nullptr, 0, 0, FALSE);
  EXPECT_EQ(255, a.At(3, 0)[0]);
  // The shifted form divides by 256 instead of 255: 255 * 255 = 65025, and 65025 >> 8 is 254.
  EXPECT_EQ(254, c.At(3, 0)[0]);
}

TEST(DibBlend, RegionsOfDifferentSizeOrOtherPixelTypesAreRefused) {
  TestImage dst(4, 4, RowLayout::kBottomUp), src(4, 4, RowLayout::kBottomUp);
  const RECT a{0, 0, 2, 2}, b{0, 0, 3, 2};
  // The regions are two and three pixels wide. The blend does not scale, so it refuses them.
  EXPECT_EQ(E_NOTIMPL, QzDibAlphaValueBlend(&dst.header, dst.pixels, &a, 0, &src.header, src.pixels, &b, 0, 9, FALSE));
  BITMAPINFOHEADER rgb = src.header;
  rgb.biBitCount = 24;
  EXPECT_EQ(E_NOTIMPL, QzDibAlphaValueBlend(&dst.header, dst.pixels, nullptr, 0, &rgb, src.pixels, nullptr, 0, 9, FALSE));
  // Lies wholly outside the 4 by 4 destination. With nothing to draw the call succeeds before it
  // needs a source, so even null source pointers are accepted.
  const RECT outside{10, 10, 20, 20};
  EXPECT_EQ(S_OK, QzDibAlphaValueBlend(&dst.header, dst.pixels, &outside, 0, nullptr, nullptr, &outside, 0, 9, FALSE));
}

// Premultiplied: the source over the checker colour by the source alpha;
// straight: the real-valued mix of checker colour and source, within one step.
TEST(DibBlend, CheckerboardComposesOverTheCellColourOfEachPixel) {
  const tQZDIBPIXEL white{1, 1, 1, 1}, grey{0.5f, 0.25f, 0.75f, 1};
  // The same two colours as bytes. Fractions are cut off, not rounded: 0.5 * 255 = 127.5 gives
  // 127, and 0.25 * 255 = 63.75 gives 63.
  const BYTE k[2][3] = {{255, 255, 255}, {127, 63, 191}};
  struct Cell {
    int w, h, xOffset, yOffset;
  } cells[] = {{1, 1, 0, 0}, {0, 0, 0, 0}, {2, 3, 1, 0}, {4, 2, 3, 5}};
  for (const Cell& cell : cells)
    for (RowLayout layout : kLayouts)
      for (BOOL premultiplied : {FALSE, TRUE})
        for (uint32_t seed : kSeeds) {
          TestImage src(9, 7, layout), dst(9, 7, RowLayout::kBottomUp);
          src.FillNoise(seed, premultiplied);
          ASSERT_EQ(S_OK, QzDibAlphaToCheckers(&dst.header, dst.pixels, nullptr, dst.stride, &src.header, src.pixels,
                                               src.stride, cell.w, cell.h, &white, &grey, premultiplied, cell.xOffset,
                                               cell.yOffset));
          // A cell size of 0 counts as 1, which also keeps the divisions below valid.
          const int cw = std::max(cell.w, 1), ch = std::max(cell.h, 1);
          for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
              // The colour changes whenever a cell border is crossed in one direction. With cells
              // 2 wide and an offset of 1, x = 0 is in cell 0 and white, while x = 1 is in cell 1
              // and grey.
              const BYTE* c = k[(((cell.xOffset + x) / cw) ^ ((cell.yOffset + y) / ch)) & 1];
              const uint8_t* s = src.At(x, y);
              const uint8_t* d = dst.At(x, y);
              for (int i = 0; i < 3; ++i) {
                if (premultiplied) {
                  // Same rounding as the constant-alpha blend, so a fully transparent black pixel
                  // over white gives 254, not 255.
                  ASSERT_EQ(std::min(255, s[i] + (((255 - s[3]) * c[i] + 127) >> 8)), d[i]) << x << "," << y;
                } else {
                  const double exact = c[i] + s[3] * (s[i] - c[i]) / 255.0;
                  ASSERT_LE(std::fabs(d[i] - exact), 1.0) << x << "," << y << " seed " << seed;
                }
              }
              // The checkers are opaque, so the result is too, whatever alpha the source had.
              ASSERT_EQ(255, d[3]);
            }
        }
}

TEST(DibBlend, DualAlphaBlendCombinesBothAlphas) {
  struct Case {
    tQZRGBA dst, src, expected;
  } cases[] = {
      {{10, 20, 30, 0}, {40, 50, 60, 0}, {10, 20, 30, 0}},        // both transparent: untouched
      {{0, 0, 0, 0}, {200, 100, 50, 255}, {255, 200, 100, 255}},  // over nothing the gain doubles and saturates
      {{100, 100, 100, 255}, {200, 200, 200, 255}, {200, 200, 200, 255}},
  };
  for (const Case& c : cases) {
    // The blend writes its result into the destination, so it works on a copy and the table stays
    // unchanged.
    tQZRGBA d = c.dst;
    PMBlend_DUALALPHACH(&d, &c.src, 1, 0);
    EXPECT_EQ(c.expected.alpha, d.alpha);
    EXPECT_EQ(c.expected.blue, d.blue);
    EXPECT_EQ(c.expected.green, d.green);
    EXPECT_EQ(c.expected.red, d.red);
  }
  // The result alpha is ad + as − as·ad/255 for every pair.
  for (int as = 0; as < 256; as += 15)
    for (int ad = 0; ad < 256; ad += 15) {
      tQZRGBA d{50, 60, 70, static_cast<BYTE>(ad)}, s{90, 80, 70, static_cast<BYTE>(as)};
      PMBlend_DUALALPHACH(&d, &s, 1, 0);
      // The product is divided in whole numbers: 60 and 120 give 180 - 7200 / 255 = 180 - 28 =
      // 152. If either alpha is 255 the result is 255, so the sum always fits a byte.
      EXPECT_EQ(ad + as - as * ad / 255, d.alpha) << as << " " << ad;
    }
}

}  // namespace
