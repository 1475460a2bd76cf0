// The pixel kernels against plain reference versions written straight from
// their definitions, for every instruction set the processor has and for one
// and several OpenMP threads, over seeds and sizes (1x1, widths that are no
// multiple of the vector width, 4096 wide).
#include "video/kernels/kernels.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kernel/dib/qzpixeltype.h"

namespace {

// Checks blending, fading to a colour, summed-area tables and averaged texels by comparing kernel
// results with values worked out independently. The blend, fade and table comparisons build seeded
// random input, compute the expected buffer once, then run the kernel on a fresh buffer under
// different settings and compare whole buffers, so a stray write into padding fails too. Averaged
// texels are compared with an exact double-precision average inside a derived rounding bound.
// Smaller tests pin hand-computed values, error returns and row order. Fixed-point weights and
// coordinates share one scale, in which 16384 stands for 1.0 or one pixel.
constexpr int kOne = 16384;

struct Size {
  int width, height;
};
const Size kSizes[] = {{1, 1}, {1, 7}, {3, 5}, {7, 2}, {17, 9}, {33, 3}, {4096, 3}, {37, 67}, {250, 41}};

// An image of one pixel type: header, rows `stride` bytes apart with padding
// that the kernels must leave alone.
struct Image {
  // The header is filled in by the constructor and describes the layout without the extra padding,
  // which is why tests that ask for padding must also pass `stride` to the kernel.
  BITMAPINFOHEADER header{};
  int stride = 0;
  std::vector<uint8_t> bytes;

  // A negative height makes a top-down image, so the buffer size uses its absolute value. Bytes
  // start as 0xA5, a pattern that reveals writes to padding or to pixels that should stay
  // untouched. Tests that pass 0 as the stride build their images without extra padding, so the
  // default stride fits them.
  Image(int type, int width, int height, int padding = 0) {
    QzDibInfo(type, width, height, nullptr, 0, &header, nullptr, nullptr);
    stride = QzDib_DefaultStride(&header, 0) + padding;
    bytes.assign(static_cast<size_t>(stride) * std::abs(height), 0xA5);
  }
  int width() const { return header.biWidth; }
  int height() const { return std::abs(header.biHeight); }
  // Rows are counted in memory order, not as shown: in a bottom-up image of 3 rows, row 2 is the
  // top one on screen. The cast to size_t keeps the product out of int range limits.
  uint8_t* row(int memoryRow) { return bytes.data() + static_cast<size_t>(memoryRow) * stride; }
  float* frow(int memoryRow) { return reinterpret_cast<float*>(row(memoryRow)); }
  int pixelBytes() const { return header.biBitCount / 8; }
};

// Fills pixel bytes and leaves the padding at 0xA5. The draws come in a fixed order from the
// caller's generator, so a seed gives the same image again.
void FillRandom(Image* image, std::mt19937* rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  for (int r = 0; r < image->height(); ++r)
    for (int i = 0; i < image->width() * image->pixelBytes(); ++i) image->row(r)[i] = static_cast<uint8_t>(byte(*rng));
}

// Writes four floats per pixel, so the image must be QZPIXEL_RGBAFLOAT. The range reaches below 0
// and above 1 on purpose, to show whether a kernel clamps where it should not.
void FillRandomFloat(Image* image, std::mt19937* rng, bool specials = false) {
  std::uniform_real_distribution<float> value(-0.25f, 1.75f);
  std::uniform_int_distribution<int> pick(0, 40);
  for (int r = 0; r < image->height(); ++r)
    for (int i = 0; i < image->width() * 4; ++i) {
      float v = value(*rng);
      // NaN, 1.0 and 0.0 each come up about once in 41 values. Tables are tested without them,
      // because one NaN would spread into all later sums.
      if (specials) {
        const int p = pick(*rng);
        if (p == 0) v = std::numeric_limits<float>::quiet_NaN();
        if (p == 1) v = 1.0f;
        if (p == 2) v = 0.0f;
      }
      image->frow(r)[i] = v;
    }
}

// Runs `body` for every instruction set and for 1 and several threads.
template <class Body>
void ForEachIsaAndThreads(Body body) {
  // Both settings outlive the test that changes them, so they are saved here and put back after
  // the loops. A failing ASSERT in `body` returns from the lambda alone, so the other combinations
  // and the restore still run.
  const int previousIsa = VideoKernels_Isa();
  const int previousThreads = omp_get_max_threads();
  // Relies on the instruction set numbers being consecutive, from the portable one up to the best
  // one this processor offers.
  for (int isa = kKernelIsaPortable; isa <= VideoKernels_BestIsa(); ++isa)
    for (int threads : {1, 4}) {
      VideoKernels_SetIsa(isa);
      omp_set_num_threads(threads);
      // Adds the current combination to failure messages, since the message inside `body` does not
      // know it.
      SCOPED_TRACE(testing::Message() << "isa " << isa << ", threads " << threads);
      body();
    }
  VideoKernels_SetIsa(previousIsa);
  omp_set_num_threads(previousThreads);
}

// ---------------------------------------------------------------- cross-fade

uint8_t RefCrossFade8(uint8_t s, uint8_t d, double sourceWeight, double destinationWeight) {
  // Weights are cut, not rounded, to 1/16384 steps: 0.75 gives 12288 and -0.3 gives -4915. The
  // kernel must cut them the same way or results differ by one in places.
  const int64_t wS = static_cast<int64_t>(std::trunc(sourceWeight * kOne));
  const int64_t wD = static_cast<int64_t>(std::trunc(destinationWeight * kOne));
  // Adding 8192, half of 16384, turns the truncating division into rounding for positive sums.
  // Weights may be negative or add up to more than 1, so the quotient can leave 0..255 and is
  // clamped before it is narrowed to a byte.
  const int64_t t = s * wS + d * wD + 8192;
  return static_cast<uint8_t>(std::clamp<int64_t>(t / kOne, 0, 255));
}

void RefCrossFadeFloat(float* d, const float* s, double sourceWeight, double destinationWeight) {
  // The weights are narrowed to float before multiplying. Products formed in double would round
  // differently and break the bit-for-bit comparison.
  const float fS = static_cast<float>(sourceWeight), fD = static_cast<float>(destinationWeight);
  for (int c = 0; c < 4; ++c) {
    const float v = s[c] * fS + d[c] * fD;
    // Colours pass through unclamped, while alpha is capped at 1. The comparison is written so
    // that a NaN alpha fails it and becomes 1; a NaN colour stays NaN.
    d[c] = c < 3 ? v : (v <= 1.0f ? v : 1.0f);
  }
}

TEST(CrossFadeKernel, EightBitMatchesReferenceBitForBit) {
  for (int type : {QZPIXEL_BGRA32, QZPIXEL_BGR24}) {
    const int bpp = type == QZPIXEL_BGR24 ? 3 : 4;
    for (const Size size : kSizes)
      for (unsigned seed = 1; seed <= 3; ++seed) {
        std::mt19937 rng(seed * 7919 + size.width);
        // Source and destination get different padding, so a kernel that steps one image by the
        // other's stride is caught.
        Image src(type, size.width, size.height, 4), dst(type, size.width, size.height, 8);
        FillRandom(&src, &rng);
        FillRandom(&dst, &rng);
        std::uniform_real_distribution<double> weight(-0.3, 1.3);
        // Each pair is destination weight, then source weight. 0.5 and 0.5 is a plain mix, 0.75
        // twice can overflow 255, 3.0 with -1.5 can leave the byte range at both ends, and 0.0
        // with 1.0 copies the source.
        const double weights[][2] = {{0.5, 0.5}, {0.75, 0.75}, {weight(rng), weight(rng)}, {3.0, -1.5}, {0.0, 1.0}};
        for (const auto& w : weights) {
          Image expected = dst;
          // Expected values cover pixel bytes and leave the destination's padding as it was. The
          // reference takes the source weight first, hence w[1] before w[0].
          for (int r = 0; r < dst.height(); ++r)
            for (int i = 0; i < size.width * bpp; ++i)
              expected.row(r)[i] = RefCrossFade8(src.row(r)[i], dst.row(r)[i], w[1], w[0]);
          ForEachIsaAndThreads([&] {
            // The kernel blends in place, so each combination needs its own copy of the
            // destination; reusing one would blend twice.
            Image out = dst;
            // Any result of zero or more counts as success here; errors are negative.
            ASSERT_GE(QzDibWeightedCrossFade_OMP(out.bytes.data(), &out.header, out.stride, 0, w[0], src.bytes.data(),
                                                 &src.header, src.stride, 0, w[1], bpp),
                      0);
            ASSERT_EQ(out.bytes, expected.bytes) << size.width << "x" << size.height << " type " << type
                                                 << " weights " << w[0] << ", " << w[1];
          });
        }
      }
  }
}

TEST(CrossFadeKernel, FloatMatchesReferenceBitForBit) {
  for (const Size size : kSizes)
    for (unsigned seed = 1; seed <= 3; ++seed) {
      std::mt19937 rng(seed * 104729 + size.height);
      Image src(QZPIXEL_RGBAFLOAT, size.width, size.height, 16), dst(QZPIXEL_RGBAFLOAT, size.width, size.height);
      // Special values are on for both images, so NaN reaches colour and alpha from either side.
      FillRandomFloat(&src, &rng, true);
      FillRandomFloat(&dst, &rng, true);
      // 0.8 with 0.7 pushes some alphas past 1. Values such as 0.3 and 1/3 have no exact float
      // form, so a different precision or order of operations shows up in the last bits.
      const double weights[][2] = {{0.5, 0.5}, {0.8, 0.7}, {0.3, 1.0 / 3.0}};
      for (const auto& w : weights) {
        Image expected = dst;
        for (int r = 0; r < dst.height(); ++r)
          for (int x = 0; x < size.width; ++x) RefCrossFadeFloat(expected.frow(r) + 4 * x, src.frow(r) + 4 * x, w[1], w[0]);
        ForEachIsaAndThreads([&] {
          Image out = dst;
          ASSERT_GE(QzDibWeightedCrossFade_OMP(out.bytes.data(), &out.header, out.stride, 0, w[0], src.bytes.data(),
                                               &src.header, src.stride, 0, w[1], 16),
                    0);
          // Compares bytes rather than floats, since NaN is unequal to itself and would fail a
          // float comparison even when the bits match.
          ASSERT_EQ(out.bytes, expected.bytes) << size.width << "x" << size.height;
        });
      }
    }
}

// Pins the rounding with one number: 301 x 8192 + 8192 = 2473984, and divided by 16384 that is
// exactly 151. Without the added half the result would be 150.
TEST(CrossFadeKernel, HalfAndHalfOf100And201Is151) {
  Image a(QZPIXEL_BGRA32, 3, 2), b(QZPIXEL_BGRA32, 3, 2);
  std::fill(a.bytes.begin(), a.bytes.end(), 100);
  std::fill(b.bytes.begin(), b.bytes.end(), 201);
  ASSERT_GE(QzDibWeightedCrossFade_OMP(a.bytes.data(), &a.header, 0, 0, 0.5, b.bytes.data(), &b.header, 0, 0, 0.5, 4), 0);
  for (uint8_t v : a.bytes) EXPECT_EQ(v, 151);
}

// At 0.75 each, (250 + 240) x 12288 + 8192 divided by 16384 gives 368, which must become 255 and
// not wrap to 112. At 0.5 each the same inputs give 245.5, cut to 245.
TEST(CrossFadeKernel, WeightsAboveOneAreHeldAt255) {
  Image a(QZPIXEL_BGRA32, 9, 2), b(QZPIXEL_BGRA32, 9, 2);
  std::fill(a.bytes.begin(), a.bytes.end(), 250);
  std::fill(b.bytes.begin(), b.bytes.end(), 240);
  // Copied before the first blend overwrites `a`, so the second call starts from 250 again.
  Image half = a;
  ASSERT_GE(QzDibWeightedCrossFade_OMP(a.bytes.data(), &a.header, 0, 0, 0.75, b.bytes.data(), &b.header, 0, 0, 0.75, 4), 0);
  for (uint8_t v : a.bytes) EXPECT_EQ(v, 255);
  ASSERT_GE(QzDibWeightedCrossFade_OMP(half.bytes.data(), &half.header, 0, 0, 0.5, b.bytes.data(), &b.header, 0, 0, 0.5, 4), 0);
  for (uint8_t v : half.bytes) EXPECT_EQ(v, 245);
}

// 10 x 1.0 + 200 x -0.5 is about -90. The result must stop at 0 instead of wrapping round to a
// bright byte.
TEST(CrossFadeKernel, NegativeResultsAreHeldAtZero) {
  Image a(QZPIXEL_BGRA32, 5, 1), b(QZPIXEL_BGRA32, 5, 1);
  std::fill(a.bytes.begin(), a.bytes.end(), 10);
  std::fill(b.bytes.begin(), b.bytes.end(), 200);
  ASSERT_GE(QzDibWeightedCrossFade_OMP(a.bytes.data(), &a.header, 0, 0, 1.0, b.bytes.data(), &b.header, 0, 0, -0.5, 4), 0);
  for (uint8_t v : a.bytes) EXPECT_EQ(v, 0);
}

// 0.9 x 0.75 + 0.8 x 0.75 = 1.275, which colours keep and alpha does not.
TEST(CrossFadeKernel, FloatColoursStayAboveOneButAlphaIsHeldAtOne) {
  Image a(QZPIXEL_RGBAFLOAT, 3, 1), b(QZPIXEL_RGBAFLOAT, 3, 1);
  for (int i = 0; i < 12; ++i) {
    a.frow(0)[i] = 0.9f;
    b.frow(0)[i] = 0.8f;
  }
  // Index 7 is the alpha of the second pixel. A NaN there must also end up as 1, as in the
  // reference.
  a.frow(0)[7] = std::numeric_limits<float>::quiet_NaN();
  ASSERT_GE(QzDibWeightedCrossFade_OMP(a.bytes.data(), &a.header, 0, 0, 0.75, b.bytes.data(), &b.header, 0, 0, 0.75, 16), 0);
  for (int x = 0; x < 3; ++x) {
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(a.frow(0)[4 * x + c], 0.9f * 0.75f + 0.8f * 0.75f);
    EXPECT_EQ(a.frow(0)[4 * x + 3], 1.0f);
  }
}

// The first call gives 4 as bytes per pixel for a 24-bit image, the second passes 7 where the
// other calls pass 0. Both must be refused before any destination byte is written.
TEST(CrossFadeKernel, PlanningErrorLeavesTheDestinationAlone) {
  Image a(QZPIXEL_BGR24, 4, 4), b(QZPIXEL_BGR24, 4, 4);
  const std::vector<uint8_t> before = a.bytes;
  EXPECT_LT(QzDibWeightedCrossFade_OMP(a.bytes.data(), &a.header, 0, 0, 0.5, b.bytes.data(), &b.header, 0, 0, 0.5, 4), 0);
  EXPECT_LT(QzDibWeightedCrossFade_OMP(a.bytes.data(), &a.header, 0, 7, 0.5, b.bytes.data(), &b.header, 0, 0, 0.5, 3), 0);
  EXPECT_EQ(a.bytes, before);
}

// The destination is 7 x 5 and the source 4 x 9, so the common area is 4 x 5. Pixels outside it
// must keep their old values, which the comparison of the full buffer checks.
TEST(CrossFadeKernel, ImagesOfDifferentSizesBlendTheirCommonAreaFromTheTopLeftAsShown) {
  std::mt19937 rng(5);
  Image dst(QZPIXEL_BGRA32, 7, 5), src(QZPIXEL_BGRA32, 4, 9);
  FillRandom(&dst, &rng);
  FillRandom(&src, &rng);
  Image expected = dst;
  // Both images are bottom-up, so shown row y lies at memory row 4 - y in the destination and 8 -
  // y in the source. Pairing equal memory rows would align the bottoms instead of the tops.
  for (int y = 0; y < 5; ++y)
    for (int i = 0; i < 4 * 4; ++i)
      expected.row(5 - 1 - y)[i] = RefCrossFade8(src.row(9 - 1 - y)[i], dst.row(5 - 1 - y)[i], 0.25, 0.75);
  ForEachIsaAndThreads([&] {
    Image out = dst;
    ASSERT_GE(QzDibWeightedCrossFade_OMP(out.bytes.data(), &out.header, 0, 0, 0.75, src.bytes.data(), &src.header, 0, 0,
                                         0.25, 4),
              0);
    EXPECT_EQ(out.bytes, expected.bytes);
  });
}

// ---------------------------------------------------------------- fade to colour

// The fade written out step by step, tables included.
void RefFade(Image* image, const int32_t* rect, const float colour[4], float amount, bool keepAlpha, bool fixedPoint) {
  // `rect` holds left, top, right, bottom, counted from the top left as shown; null means the
  // whole image. From here on, edges are in units of 1/16384 pixel, whether they came in as whole
  // pixels or as fixed point.
  const int width = image->width(), height = image->height();
  int64_t l = 0, t = 0, r = int64_t{width} * kOne, b = int64_t{height} * kOne;
  if (rect) {
    const int64_t scale = fixedPoint ? 1 : kOne;
    l = std::max<int64_t>(l, rect[0] * scale);
    t = std::max<int64_t>(t, rect[1] * scale);
    r = std::min<int64_t>(r, rect[2] * scale);
    b = std::min<int64_t>(b, rect[3] * scale);
  }
  // Leaves before any coverage is computed when the clipped rectangle is empty or inverted. After
  // this check, the left and top edges are at least 0, so division and remainder give the pixel
  // index and the fraction inside it.
  if (r <= l || b <= t) return;
  // First pixels round down, end pixels round up and are exclusive. Edges 8192 and 24576 give x0 =
  // 0 and x1 = (24576 + 16383) / 16384 = 2, so two columns are touched.
  const int64_t x0 = l / kOne, y0 = t / kOne, x1 = (r + kOne - 1) / kOne, y1 = (b + kOne - 1) / kOne;
  int64_t left = kOne - l % kOne, top = kOne - t % kOne;
  // A remainder of 0 means the edge lies on a pixel boundary and the last pixel is fully covered,
  // so it must count as 16384 and not as 0.
  const int64_t right = r % kOne ? r % kOne : kOne, bottom = b % kOne ? b % kOne : kOne;
  // When both edges fall in the same pixel, coverage is the distance between them. For edges 4096
  // and 12288 that is 8192, while the left edge alone would claim 12288.
  if (x1 - x0 == 1) left = r - l;
  if (y1 - y0 == 1) top = b - t;
  const float a = std::clamp(amount, 0.0f, 1.0f);
  // Two forms of the amount are kept: the float `a` for float images and the table weight, and the
  // truncated A for byte coverage.
  const int A = static_cast<int>(a * kOne);
  const int channels = keepAlpha ? 3 : 4;
  int C[4], table[4][256];
  const int k = static_cast<int>(a * 255.0f);
  for (int c = 0; c < 4; ++c) {
    // The colour is not clamped, so C can lie outside 0..255 and the clamp on the table entry is
    // needed.
    C[c] = static_cast<int>(colour[c] * 255.0f);
    for (int v = 0; v < 256; ++v) {
      // Divides by 255 with rounding, using shifts. With C = 255, v = 0 and k = 255: tt = 65153,
      // tt >> 8 = 254, and (65153 + 254) >> 8 = 255, so full weight reaches the colour exactly.
      // With k = 0 the added term is 0 and v is unchanged.
      const int tt = (C[c] - v) * k + 128;
      table[c][v] = std::clamp(v + ((tt + (tt >> 8)) >> 8), 0, 255);
    }
  }
  const bool isFloat = image->header.biBitCount == 128;
  for (int64_t y = y0; y < y1; ++y) {
    // Shown row y is taken from the end of the buffer, so this reference fits bottom-up images;
    // top-down order has its own test.
    uint8_t* row = image->row(static_cast<int>(height - 1 - y));
    // The first-row test comes first, so a rectangle one row high uses `top`, which was set to the
    // full distance between its edges. The product is cut to an integer here, before column
    // coverage is applied.
    const int64_t rowWeight = y == y0 ? A * top / kOne : (y == y1 - 1 ? A * bottom / kOne : A);
    const float rowFloat = y == y0 ? a * (top / float(kOne)) : (y == y1 - 1 ? a * (bottom / float(kOne)) : a);
    for (int64_t x = x0; x < x1; ++x) {
      if (isFloat) {
        float* p = reinterpret_cast<float*>(row) + 4 * x;
        const float w = x == x0 ? rowFloat * (left / float(kOne)) : (x == x1 - 1 ? rowFloat * (right / float(kOne)) : rowFloat);
        // The form p + (colour - p) x w has to match the kernel; the algebraically equal p x (1 -
        // w) + colour x w rounds differently. Nothing is clamped for float pixels.
        for (int c = 0; c < channels; ++c) p[c] = p[c] + (colour[c] - p[c]) * w;
        continue;
      }
      uint8_t* p = row + 4 * x;
      // Column coverage is applied to the already truncated row weight. Multiplying both coverages
      // first and dividing once could give a different last digit.
      const int64_t u = x == x0 ? rowWeight * left / kOne : (x == x1 - 1 ? rowWeight * right / kOne : rowWeight);
      for (int c = 0; c < channels; ++c) {
        // Full-weight pixels go through the table, including edge pixels that are wholly covered.
        // The choice affects the result: for amount 0.2 the table weight is 51, while the other
        // branch would derive 3276 x 255 / 16384 = 50.
        if (u == A) {
          p[c] = static_cast<uint8_t>(table[c][p[c]]);
        } else {
          const int kk = static_cast<int>(u * 255 / kOne) & 255;
          const int tt = (C[c] - p[c]) * kk + 128;
          p[c] = static_cast<uint8_t>(std::clamp(p[c] + ((tt + (tt >> 8)) >> 8), 0, 255));
        }
      }
    }
  }
}

TEST(FadeKernel, MatchesReferenceBitForBit) {
  for (int type : {QZPIXEL_BGRA32, QZPIXEL_RGBAFLOAT})
    for (const Size size : kSizes)
      for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed * 31 + size.width * 7 + type);
        Image image(type, size.width, size.height, 12);
        if (type == QZPIXEL_RGBAFLOAT)
          FillRandomFloat(&image, &rng);
        else
          FillRandom(&image, &rng);
        std::uniform_real_distribution<float> unit(-0.3f, 1.3f);
        // Braced initialisers are evaluated left to right, so the draws keep their order.
        // Components may lie outside 0..1 to exercise the clamping of bytes and the lack of it for
        // floats.
        const float colour[4] = {unit(rng), unit(rng), unit(rng), unit(rng)};
        // Even seeds pass edges in 1/16384 pixel, odd seeds in whole pixels.
        const bool fixedPoint = seed % 2 == 0;
        const int64_t scale = fixedPoint ? kOne : 1;
        // Edges are drawn from one pixel before the image to one pixel past it, so clipping on all
        // sides and rectangles wholly outside can occur.
        std::uniform_int_distribution<int64_t> px(-1 * scale, (size.width + 1) * scale);
        std::uniform_int_distribution<int64_t> py(-1 * scale, (size.height + 1) * scale);
        int32_t rect[4] = {static_cast<int32_t>(px(rng)), static_cast<int32_t>(py(rng)), 0, 0};
        // Keeps right at least one unit beyond left, and the next line does so for bottom, so the
        // rectangle is not inverted here; empty and inverted ones are tested separately.
        rect[2] = static_cast<int32_t>(std::max<int64_t>(rect[0] + 1, px(rng)));
        rect[3] = static_cast<int32_t>(std::max<int64_t>(rect[1] + 1, py(rng)));
        // 2.0 and -1.0 lie outside the valid range and must behave like 1 and 0.
        const float amounts[] = {unit(rng), 1.0f, 0.5f, 2.0f, -1.0f};
        for (float amount : amounts)
          for (bool keepAlpha : {false, true})
            for (bool whole : {false, true}) {
              Image expected = image;
              RefFade(&expected, whole ? nullptr : rect, colour, amount, keepAlpha, fixedPoint);
              ForEachIsaAndThreads([&] {
                Image out = image;
                ASSERT_EQ(QzDibFadeToColor_OMP(&out.header, out.bytes.data(), whole ? nullptr : rect, out.stride,
                                               colour, amount, keepAlpha, fixedPoint ? kQzDibFixedPointRect : 0),
                          0);
                ASSERT_EQ(out.bytes, expected.bytes)
                    << size.width << "x" << size.height << " type " << type << " rect " << rect[0] << "," << rect[1]
                    << "," << rect[2] << "," << rect[3] << " amount " << amount << " keep " << keepAlpha;
              });
            }
      }
}

// The refusal is the exact code E_NOTIMPL, not just any failure.
TEST(FadeKernel, TwentyFourBitImagesAreNotImplemented) {
  Image image(QZPIXEL_BGR24, 4, 4);
  const float colour[4] = {1, 1, 1, 1};
  EXPECT_EQ(QzDibFadeToColor_OMP(&image.header, image.bytes.data(), nullptr, 0, colour, 1.0f, 0, 0), E_NOTIMPL);
}

// The call with -1 comes first, while the buffer still holds the random bytes it is compared with.
// The second call then acts as amount 1, where the old pixel value no longer matters.
TEST(FadeKernel, AmountTwoPaintsTheColourAndMinusOneChangesNothing) {
  std::mt19937 rng(3);
  Image image(QZPIXEL_BGRA32, 13, 3);
  FillRandom(&image, &rng);
  const std::vector<uint8_t> before = image.bytes;
  const float colour[4] = {0.2f, 0.4f, 0.6f, 1.0f};
  ASSERT_EQ(QzDibFadeToColor_OMP(&image.header, image.bytes.data(), nullptr, 0, colour, -1.0f, 0, 0), 0);
  EXPECT_EQ(image.bytes, before);
  ASSERT_EQ(QzDibFadeToColor_OMP(&image.header, image.bytes.data(), nullptr, 0, colour, 2.0f, 0, 0), 0);
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 13; ++x) {
      const uint8_t* p = image.row(r) + 4 * x;
      // colour[0] lands in byte 0 and so on in memory order: 0.2 x 255 = 51, 0.4 x 255 = 102, 0.6
      // x 255 = 153.
      EXPECT_EQ(p[0], 51);
      EXPECT_EQ(p[1], 102);
      EXPECT_EQ(p[2], 153);
      EXPECT_EQ(p[3], 255);
    }
}

TEST(FadeKernel, HalfPixelEdgesCoverTwoColumnsByHalf) {
  Image image(QZPIXEL_BGRA32, 4, 1);
  std::fill(image.bytes.begin(), image.bytes.end(), 0);
  const float white[4] = {1, 1, 1, 1};
  // Runs from 0.5 to 1.5 pixels across and covers the single row in full, so columns 0 and 1 are
  // half covered and columns 2 and 3 are untouched.
  const int32_t rect[4] = {kOne / 2, 0, kOne * 3 / 2, kOne};
  ASSERT_EQ(QzDibFadeToColor_OMP(&image.header, image.bytes.data(), rect, 0, white, 1.0f, 0, kQzDibFixedPointRect), 0);
  // Coverage 8192 of 16384: weight byte 127, t = 255 x 127 + 128.
  const int t = 255 * 127 + 128, half = (t + (t >> 8)) >> 8;
  // `half` is (32513 + 127) >> 8 = 127. Checking byte 0 of each pixel is enough, as the colour is
  // equal in all channels.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(image.row(0)[4 * x], x < 2 ? half : 0) << x;
}

TEST(FadeKernel, EmptyIntersectionChangesNothing) {
  std::mt19937 rng(4);
  Image image(QZPIXEL_BGRA32, 8, 8);
  FillRandom(&image, &rng);
  const std::vector<uint8_t> before = image.bytes;
  const float colour[4] = {1, 0, 0, 1};
  // With whole-pixel edges on an 8 x 8 image, the first starts at column 9, the second has right
  // before left, and the third has zero width. All three count as success with nothing to do, not
  // as errors.
  const int32_t outside[4] = {9, 0, 12, 4}, inverted[4] = {5, 5, 2, 2}, thin[4] = {3, 3, 3, 6};
  for (const int32_t* rect : {outside, inverted, thin})
    EXPECT_EQ(QzDibFadeToColor_OMP(&image.header, image.bytes.data(), rect, 0, colour, 1.0f, 0, 0), 0);
  EXPECT_EQ(image.bytes, before);
}

TEST(FadeKernel, KeepAlphaKeepsTheFourthByte) {
  std::mt19937 rng(6);
  Image image(QZPIXEL_BGRA32, 21, 5);
  FillRandom(&image, &rng);
  const Image before = image;
  // Alpha 0 in the colour makes the test meaningful: a kernel that ignored the keep flag would
  // pull the random alpha bytes towards 0.
  const float colour[4] = {1, 1, 1, 0};
  ASSERT_EQ(QzDibFadeToColor_OMP(&image.header, image.bytes.data(), nullptr, 0, colour, 0.7f, 1, 0), 0);
  // row() is not a const method, so the saved copy is read through its byte vector.
  for (int r = 0; r < 5; ++r)
    for (int x = 0; x < 21; ++x) EXPECT_EQ(image.row(r)[4 * x + 3], before.bytes[r * image.stride + 4 * x + 3]);
}

// The one-row rectangle must hit memory row 2 of the bottom-up image and row 0 of the top-down
// one. The row at the other end still holds the 0xA5 filler.
TEST(FadeKernel, RectangleTopCountsFromTheFirstRowShown) {
  const float black[4] = {0, 0, 0, 0};
  const int32_t firstRow[4] = {0, 0, 2, 1};
  Image bottomUp(QZPIXEL_BGRA32, 2, 3), topDown(QZPIXEL_BGRA32, 2, -3);
  ASSERT_EQ(QzDibFadeToColor_OMP(&bottomUp.header, bottomUp.bytes.data(), firstRow, 0, black, 1.0f, 0, 0), 0);
  ASSERT_EQ(QzDibFadeToColor_OMP(&topDown.header, topDown.bytes.data(), firstRow, 0, black, 1.0f, 0, 0), 0);
  EXPECT_EQ(bottomUp.row(2)[0], 0);
  EXPECT_EQ(bottomUp.row(0)[0], 0xA5);
  EXPECT_EQ(topDown.row(0)[0], 0);
  EXPECT_EQ(topDown.row(2)[0], 0xA5);
}

TEST(FadeKernel, NullPixelsMeanThePixelsBehindThePackedHeader) {
  BITMAPINFOHEADER* packed = nullptr;
  ASSERT_EQ(QzDibAlloc(QZPIXEL_BGRA32, 3, 2, nullptr, 0, &packed), S_OK);
  const float white[4] = {1, 1, 1, 1};
  // With a null pixel pointer the kernel has to locate the pixels from the header, so the result
  // is read back through QzDib_PackedBits, before the block is freed.
  ASSERT_EQ(QzDibFadeToColor_OMP(packed, nullptr, nullptr, 0, white, 1.0f, 0, 0), 0);
  const BYTE* bits = QzDib_PackedBits(packed);
  for (int i = 0; i < 3 * 2 * 4; ++i) EXPECT_EQ(bits[i], 255);
  QzDibFree(packed, 0);
}

// ---------------------------------------------------------------- summed-area tables

struct Table {
  int width, height, stride;  // stride in bytes
  std::vector<tQZRGBADOUBLE> entries;
  // An entry is four doubles, 32 bytes, and `padEntries` adds unused entries at the end of each
  // row. All start at -7, so a write into that padding changes a value the comparison looks at.
  Table(int w, int h, int padEntries = 0) : width(w), height(h), stride((w + padEntries) * 32) {
    entries.assign(static_cast<size_t>(w + padEntries) * h, tQZRGBADOUBLE{{-7, -7, -7, -7}});
  }
  double& at(int x, int y, int c) { return entries[static_cast<size_t>(y) * (stride / 32) + x].c[c]; }
};

// Texel (x, y, c) of an image whose row y is at base + y x stride.
double TexelValue(const uint8_t* base, ptrdiff_t stride, bool isFloat, int x, int y, int c) {
  // `stride` is signed: with a negative one, `base` is the last row in memory and y walks back
  // through the buffer.
  const uint8_t* row = base + y * stride;
  return isFloat ? reinterpret_cast<const float*>(row)[4 * x + c] : row[4 * x + c];
}

void RefTable(Table* table, const uint8_t* base, ptrdiff_t stride, bool isFloat) {
  // Each entry becomes the sum of all texels above and to the left of it, its own included: the
  // running sum of its row plus the entry above. Texels 1 2 / 3 4 give 1 3 / 4 10. Rows must be
  // filled from the top, since each one reads the row before.
  for (int y = 0; y < table->height; ++y)
    for (int c = 0; c < 4; ++c) {
      double s = 0;
      for (int x = 0; x < table->width; ++x) {
        s += TexelValue(base, stride, isFloat, x, y, c);
        table->at(x, y, c) = (y ? table->at(x, y - 1, c) : 0.0) + s;
      }
    }
}

// Bytes add up to integers, at most 1920 x 1080 x 255 = 528768000 per channel here. That is far
// below 2^53, so doubles hold each sum exactly and the order in which threads add cannot change a
// bit.
TEST(SummedAreaTable, EightBitTablesAreExact) {
  const Size sizes[] = {{1, 1}, {5, 1}, {1, 40}, {17, 9}, {37, 67}, {4096, 40}, {1920, 1080}};
  for (const Size size : sizes)
    for (bool negativeStride : {false, true}) {
      std::mt19937 rng(size.width * 3 + size.height + negativeStride);
      Image image(QZPIXEL_BGRA32, size.width, size.height, 4);
      FillRandom(&image, &rng);
      // For the negative stride the table starts from the last memory row, so the same image is
      // summed upside down.
      const uint8_t* base = negativeStride ? image.row(image.height() - 1) : image.row(0);
      const ptrdiff_t stride = negativeStride ? -image.stride : image.stride;
      Table expected(size.width, size.height, 1);
      RefTable(&expected, base, stride, false);
      ForEachIsaAndThreads([&] {
        Table table(size.width, size.height, 1);
        SummedAreaTable_Prepare(table.entries.data(), 0, 0, table.stride, base, QZPIXEL_BGRA32, size.width,
                                size.height, static_cast<int32_t>(stride));
        ASSERT_EQ(std::memcmp(table.entries.data(), expected.entries.data(), table.entries.size() * 32), 0)
            << size.width << "x" << size.height;
      });
    }
}

// Float sums in other orders: each of the sequential and the banded table is
// a recursive sum of at most W + H + bands + 2 rounded additions of values
// whose magnitudes add up to at most S = the sum of |texel| over the whole
// image, so each is within (W + H + bands + 2) x 2^-53 x S of the exact sum
// and the two within twice that. With one thread the order is the same and
// the bits are too.
TEST(SummedAreaTable, FloatTablesAgreeWithinTheRoundingBound) {
  const Size sizes[] = {{1, 1}, {3, 50}, {33, 64}, {4096, 40}, {301, 203}};
  for (const Size size : sizes) {
    std::mt19937 rng(size.width + 11 * size.height);
    Image image(QZPIXEL_RGBAFLOAT, size.width, size.height);
    FillRandomFloat(&image, &rng);
    Table expected(size.width, size.height);
    RefTable(&expected, image.row(0), image.stride, true);
    // Adds the magnitudes of all four channels. That is at least as large as the sum for any one
    // channel, so the bound built on it holds for each of them.
    double absolute = 0;
    for (int y = 0; y < size.height; ++y)
      for (int i = 0; i < size.width * 4; ++i) absolute += std::fabs(image.frow(y)[i]);
    ForEachIsaAndThreads([&] {
      Table table(size.width, size.height);
      SummedAreaTable_Prepare(table.entries.data(), 0, 0, table.stride, image.bytes.data(), QZPIXEL_RGBAFLOAT,
                              size.width, size.height, image.stride);
      // Read inside the lambda, because the thread count is set just before it runs and the bound
      // depends on it.
      const int bands = omp_get_max_threads();
      const double bound = 2.0 * (size.width + size.height + bands + 2) * std::ldexp(1.0, -53) * absolute;
      for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
          for (int c = 0; c < 4; ++c) {
            if (bands == 1)
              ASSERT_EQ(table.at(x, y, c), expected.at(x, y, c));
            else
              ASSERT_NEAR(table.at(x, y, c), expected.at(x, y, c), bound) << x << "," << y;
          }
    });
  }
}

// Checks by comparing with a saved copy that an unsupported type leaves even the first entry
// alone.
TEST(SummedAreaTable, OtherPixelTypesWriteNothing) {
  Image image(QZPIXEL_BGR24, 4, 4);
  Table table(4, 4);
  const auto before = table.entries;
  SummedAreaTable_Prepare(table.entries.data(), 0, 0, table.stride, image.bytes.data(), QZPIXEL_BGR24, 4, 4,
                          image.stride);
  EXPECT_EQ(std::memcmp(table.entries.data(), before.data(), before.size() * 32), 0);
}

// ---------------------------------------------------------------- integrated texels

// The exact average of the normalised rectangle: each texel weighed by the
// part of it the rectangle covers, in double.
void ExactTexel(double out[4], double* absoluteSum, int* texels, const uint8_t* base, ptrdiff_t stride, bool isFloat,
                int width, int height, int64_t x, int64_t y, int64_t w, int64_t h) {
  // A rectangle smaller than one texel is widened to one texel, so a zero size is valid input.
  const int64_t sw = std::max<int64_t>(w, kOne), sh = std::max<int64_t>(h, kOne);
  // The start is held inside the image, at most at the start of the last texel.
  const int64_t x0 = std::clamp<int64_t>(x, 0, (width - 1) * int64_t{kOne});
  const int64_t y0 = std::clamp<int64_t>(y, 0, (height - 1) * int64_t{kOne});
  // The end is measured from the unclamped x, stays at least one unit past x0 so the area is not
  // zero, and stops one unit short of the image edge. With x = -5 texels and w = 0, x0 is 0 and x1
  // is 1: a strip 1/16384 texel wide.
  const int64_t x1 = std::min<int64_t>(std::max<int64_t>(x + sw, x0 + 1), width * int64_t{kOne} - 1);
  const int64_t y1 = std::min<int64_t>(std::max<int64_t>(y + sh, y0 + 1), height * int64_t{kOne} - 1);
  const double area = double(x1 - x0) / kOne * (double(y1 - y0) / kOne);
  double sum[4] = {0, 0, 0, 0}, absolute = 0;
  *texels = 0;
  for (int j = 0; j < height; ++j) {
    // Overlap of texel row j with the rectangle, in 1/16384 texel. Zero or less means they do not
    // meet.
    const int64_t cover = std::min<int64_t>(y1, (j + 1) * int64_t{kOne}) - std::max<int64_t>(y0, j * int64_t{kOne});
    if (cover <= 0) continue;
    for (int i = 0; i < width; ++i) {
      const int64_t across = std::min<int64_t>(x1, (i + 1) * int64_t{kOne}) - std::max<int64_t>(x0, i * int64_t{kOne});
      if (across <= 0) continue;
      // The number of texels touched goes back to the caller, whose rounding bound grows with it.
      ++*texels;
      const double weight = double(across) / kOne * (double(cover) / kOne);
      for (int c = 0; c < 4; ++c) {
        const double v = TexelValue(base, stride, isFloat, i, j, c);
        sum[c] += v * weight;
        absolute += std::fabs(v) * weight;
      }
    }
  }
  // Byte images are returned in 0..1, float images in their own units. The magnitude average gets
  // the same scale, so it can be used directly in the bounds.
  const double scale = isFloat ? 1.0 : 1.0 / 255.0;
  for (int c = 0; c < 4; ++c) out[c] = sum[c] / area * scale;
  *absoluteSum = absolute / area * scale;
}

struct TexelCase {
  int64_t x, y, w, h;
};

std::vector<TexelCase> TexelCases(int width, int height, std::mt19937* rng) {
  // Fixed cases cover zero size, an aligned texel, half-texel offsets, starts left of and beyond
  // the image, a rectangle running over the right edge, one smaller than a texel, and the whole
  // image.
  std::vector<TexelCase> cases = {{0, 0, 0, 0},
                                  {kOne, kOne, kOne, kOne},
                                  {kOne / 2, kOne / 2, 2 * kOne, 2 * kOne},
                                  {-5 * kOne, 0, 0, kOne},
                                  {(width - 1) * int64_t{kOne}, 0, 3 * kOne, kOne},
                                  {kOne / 4, kOne / 4, kOne / 2, kOne / 2},
                                  {0, 0, width * int64_t{kOne}, height * int64_t{kOne}},
                                  {width * int64_t{kOne} * 2, height * int64_t{kOne} * 2, kOne, kOne}};
  std::uniform_int_distribution<int64_t> px(-kOne, (width + 1) * int64_t{kOne}), py(-kOne, (height + 1) * int64_t{kOne});
  // Sizes start at 0, so some random rectangles fall below one texel and take the widening path.
  std::uniform_int_distribution<int64_t> size(0, 6 * int64_t{kOne});
  for (int i = 0; i < 40; ++i) cases.push_back({px(*rng), py(*rng), size(*rng), size(*rng)});
  return cases;
}

TEST(IntegratedTexel, DirectAndTableFormsAgreeWithTheExactAverageWithinTheirBounds) {
  const Size sizes[] = {{1, 1}, {3, 5}, {17, 9}, {4096, 3}, {64, 64}};
  for (int type : {QZPIXEL_BGRA32, QZPIXEL_BGRA32_MASKS, QZPIXEL_RGBAFLOAT})
    for (const Size size : sizes) {
      std::mt19937 rng(size.width * 5 + size.height + type);
      Image image(type, size.width, size.height, 8);
      const bool isFloat = type == QZPIXEL_RGBAFLOAT;
      if (isFloat)
        FillRandomFloat(&image, &rng);
      else
        FillRandom(&image, &rng);
      Table table(size.width, size.height);
      SummedAreaTable_Prepare(table.entries.data(), 0, 0, table.stride, image.bytes.data(), type, size.width,
                              size.height, image.stride);
      // The largest channel total of magnitudes is an upper limit for the size of any table entry,
      // and so for the rounding error of the look-ups.
      double tableMax = 0;
      for (int c = 0; c < 4; ++c) {
        double absolute = 0;
        for (int y = 0; y < size.height; ++y)
          for (int x = 0; x < size.width; ++x) absolute += std::fabs(TexelValue(image.row(0), image.stride, isFloat, x, y, c));
        tableMax = std::max(tableMax, absolute);
      }
      for (const TexelCase& t : TexelCases(size.width, size.height, &rng)) {
        double exact[4], absolute;
        int texels;
        ExactTexel(exact, &absolute, &texels, image.row(0), image.stride, isFloat, size.width, size.height, t.x, t.y,
                   t.w, t.h);
        // Repeats the clamping in ExactTexel to get the area for the table bound; if those rules
        // change, both places must change together.
        const int64_t sw = std::max<int64_t>(t.w, kOne), sh = std::max<int64_t>(t.h, kOne);
        const int64_t x0 = std::clamp<int64_t>(t.x, 0, (size.width - 1) * int64_t{kOne});
        const int64_t y0 = std::clamp<int64_t>(t.y, 0, (size.height - 1) * int64_t{kOne});
        const double area =
            double(std::min<int64_t>(std::max<int64_t>(t.x + sw, x0 + 1), size.width * int64_t{kOne} - 1) - x0) / kOne *
            (double(std::min<int64_t>(std::max<int64_t>(t.y + sh, y0 + 1), size.height * int64_t{kOne} - 1) - y0) / kOne);
        tQZDIBPIXEL direct{{-1, -1, -1, -1}}, fromTable{{-1, -1, -1, -1}};
        GetIntegratedTexelDirect(&direct, image.bytes.data(), type, size.width, size.height, image.stride,
                                 static_cast<int32_t>(t.x), static_cast<int32_t>(t.y), static_cast<int32_t>(t.w),
                                 static_cast<int32_t>(t.h));
        SummedAreaTable_GetIntegratedTexel(&fromTable, table.entries.data(), type, size.width, size.height,
                                           table.stride, static_cast<int32_t>(t.x), static_cast<int32_t>(t.y),
                                           static_cast<int32_t>(t.w), static_cast<int32_t>(t.h));
        // Direct: n texel x weight products (2 roundings each: the weight and
        // the product) summed in n - 1 single-precision additions, then a
        // division, a scale and the area's own rounding: at most
        // (n + 5) x 2^-24 x the average of |texel| x weight.
        const double directBound = (texels + 5) * std::ldexp(1.0, -24) * absolute + 1e-30;
        // Table: each of the four look-ups adds four products of two roundings
        // each (at most 5 x 2^-53 x the largest entry), the three combining
        // additions at most 6 x 2^-53 of it, then / area and x scale round, and
        // the float result rounds once (2^-24 of the value).
        const double scale = isFloat ? 1.0 : 1.0 / 255.0;
        // The counts above give 4 x 5 + 6 = 26 roundings, taken as 32 for margin. Division by the
        // area matters: the table form subtracts large entries, so for a strip 1/16384 texel wide
        // the allowed error grows 16384 times. The 1e-30 keeps the bound above zero when the
        // texels are all 0.
        const double tableBound = 32 * std::ldexp(1.0, -53) * tableMax / area * scale +
                                  4 * std::ldexp(1.0, -53) * absolute + std::ldexp(1.0, -24) * absolute + 1e-30;
        for (int c = 0; c < 4; ++c) {
          ASSERT_NEAR(direct.c[c], exact[c], directBound)
              << size.width << "x" << size.height << " type " << type << " rect " << t.x << "," << t.y << "," << t.w
              << "," << t.h;
          ASSERT_NEAR(fromTable.c[c], exact[c], tableBound)
              << size.width << "x" << size.height << " type " << type << " rect " << t.x << "," << t.y << "," << t.w
              << "," << t.h;
        }
      }
    }
}

TEST(IntegratedTexel, OneAlignedTexelIsThatTexel) {
  std::mt19937 rng(9);
  Image image(QZPIXEL_BGRA32, 5, 4);
  FillRandom(&image, &rng);
  Table table(5, 4);
  SummedAreaTable_Prepare(table.entries.data(), 0, 0, table.stride, image.bytes.data(), QZPIXEL_BGRA32, 5, 4,
                          image.stride);
  // A size of 0 must give the same result as one full texel, as it is widened to that.
  for (int32_t w : {kOne, 0}) {
    tQZDIBPIXEL direct, fromTable;
    GetIntegratedTexelDirect(&direct, image.bytes.data(), QZPIXEL_BGRA32, 5, 4, image.stride, 2 * kOne, kOne, w, w);
    SummedAreaTable_GetIntegratedTexel(&fromTable, table.entries.data(), QZPIXEL_BGRA32, 5, 4, table.stride, 2 * kOne,
                                       kOne, w, w);
    for (int c = 0; c < 4; ++c) {
      // Offset 8 is texel 2 of row 1, matching the start at (2, 1). The rectangle ends well inside
      // the 5 x 4 image, so the cut at the far edge plays no part.
      const float expected = image.row(1)[8 + c] * (1.0f / 255.0f);
      EXPECT_FLOAT_EQ(direct.c[c], expected);
      EXPECT_FLOAT_EQ(fromTable.c[c], expected);
    }
  }
}

TEST(IntegratedTexel, HalfTexelOffsetWeighsCornersByAQuarterAndEdgesByAHalf) {
  Image image(QZPIXEL_BGRA32, 4, 4);
  std::fill(image.bytes.begin(), image.bytes.end(), 0);
  // Only texel (1, 1) is lit, then only (0, 0), then only (1, 0).
  const struct {
    // The rectangle spans 0.5 to 2.5 both ways, an area of 4. Texel (1, 1) is wholly inside, (1,
    // 0) is half covered, (0, 0) and (2, 2) are covered by 0.5 x 0.5, and (3, 3) lies outside.
    int x, y;
    float expected;
  } lit[] = {{1, 1, 1.0f / 4}, {0, 0, 0.25f / 4}, {1, 0, 0.5f / 4}, {2, 2, 0.25f / 4}, {3, 3, 0.0f}};
  for (const auto& l : lit) {
    // Cleared for each case, so the previous lit texel does not add to the average.
    std::fill(image.bytes.begin(), image.bytes.end(), 0);
    image.row(l.y)[4 * l.x] = 255;
    tQZDIBPIXEL direct;
    GetIntegratedTexelDirect(&direct, image.bytes.data(), QZPIXEL_BGRA32, 4, 4, image.stride, kOne / 2, kOne / 2,
                             2 * kOne, 2 * kOne);
    EXPECT_FLOAT_EQ(direct.c[0], l.expected) << l.x << "," << l.y;
  }
}

TEST(IntegratedTexel, TheEightBitFormWithTypeThirtyTwoGivesByteAverages) {
  Image image(QZPIXEL_BGRA32, 2, 1);
  const uint8_t bytes[8] = {10, 20, 30, 40, 30, 40, 50, 60};
  std::memcpy(image.row(0), bytes, 8);
  tQZDIBPIXEL raw, scaled;
  // The pixels are bytes in both calls; the type passed in just decides the scale.
  // QZPIXEL_RGBAFLOAT gives averages in 0..255, QZPIXEL_BGRA32 divides them by 255.
  GetIntegratedTexelDirect32(&raw, image.bytes.data(), QZPIXEL_RGBAFLOAT, 2, 1, image.stride, 0, 0, 2 * kOne, kOne);
  GetIntegratedTexelDirect32(&scaled, image.bytes.data(), QZPIXEL_BGRA32, 2, 1, image.stride, 0, 0, 2 * kOne, kOne);
  // The rectangle is cut at 2 x 16384 - 1, so the second texel weighs a hair less.
  const double second = double(kOne - 1) / kOne, area = 1 + second;
  for (int c = 0; c < 4; ++c) {
    const double expected = (bytes[c] + bytes[4 + c] * second) / area;
    // The tolerance is tight enough to see the cut edge: channel 0 averages 19.9997 rather than
    // 20, a gap of 0.0003 against the allowed 0.0001.
    EXPECT_NEAR(raw.c[c], expected, 1e-4);
    EXPECT_NEAR(scaled.c[c], expected / 255.0, 1e-6);
  }
}

TEST(IntegratedTexel, OtherPixelTypesLeaveTheResultAlone) {
  Image image(QZPIXEL_BGR24, 4, 4);
  // Starts at -2, a value no average of bytes can give, so any write to the result is noticed.
  tQZDIBPIXEL result{{-2, -2, -2, -2}};
  GetIntegratedTexelDirect(&result, image.bytes.data(), QZPIXEL_BGR24, 4, 4, image.stride, 0, 0, kOne, kOne);
  for (float v : result.c) EXPECT_EQ(v, -2);
}

}  // namespace
