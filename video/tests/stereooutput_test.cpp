// Every stereoscopic output layout from two known views, checked pixel by
// pixel against the layout computed here.
#include "video/output/stereooutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "video/buffers/imagebuffer.h"
#include "video/buffers/imagebufferpool.h"

namespace {

// Builds two small pictures whose pixels follow a formula, has Stereo3D_CombineViews lay them out,
// and compares the result with each layout worked out a second time here. ViewPixel supplies both
// the views' contents and the expected values, with y counted from the top as shown. CheckMode
// runs a whole case and takes a callback that gives the expected pixel; the later tests call the
// kernels and the mode and size queries directly. Views and output each hold a use of the pool, so
// they go back before Pool's destructor expects none left and deletes it.
struct Pool {
  CImageBufferPool* pool = CImageBufferPool::Create();
  ~Pool() {
    ImageBufferPoolStats stats;
    pool->GetStatistics(&stats);
    EXPECT_EQ(stats.uses, 0);
    delete pool;
  }
};

// View v's pixel at (x, y as shown): B G R A.
void ViewPixel(int v, int x, int y, uint8_t out[4]) {
  out[0] = static_cast<uint8_t>(10 + 7 * x + 50 * v);
  out[1] = static_cast<uint8_t>(20 + 11 * y + 90 * v);
  // The cast wraps modulo 256: view 1 at (11, 6) gives 200 - 99 - 18 - 100 = -17, stored as 239.
  out[2] = static_cast<uint8_t>(200 - 9 * x - 3 * y - 100 * v);
  out[3] = static_cast<uint8_t>(v ? 200 : 255);
}

BYTE* At(CImageBuffer* b, int x, int y) {
  const int bpp = b->GetPixelType() == QZPIXEL_RGBAFLOAT ? 16 : 4;
  return b->GetData(1) + static_cast<ptrdiff_t>(y) * b->GetStride(1) + bpp * x;
}

CImageBuffer* MakeView(CImageBufferPool* pool, int v, int w, int h) {
  CImageBuffer* b = pool->Acquire(w, h, QZPIXEL_BGRA32, 0.0, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ViewPixel(v, x, y, At(b, x, y));
  return b;
}

constexpr int kW = 12, kH = 7;

// The expected pixel of a layout at (x, y as shown); false where the layout scales (checked apart).
using Expect = std::function<void(int x, int y, uint8_t out[4])>;

// w and h are the size the output must have; the views are kW x kH in each mode. Quality 2 is
// passed, below the level at which crosstalk is taken out of the views themselves.
void CheckMode(int mode, const StereoParams& params, int w, int h, const Expect& expect) {
  Pool p;
  CImageBuffer* views[2] = {MakeView(p.pool, 0, kW, kH), MakeView(p.pool, 1, kW, kH)};
  CImageBuffer* out = nullptr;
  ASSERT_EQ(Stereo3D_CombineViews(mode, params, views, p.pool, &out, 2), S_OK) << mode;
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->GetWidth(), w) << mode;
  ASSERT_EQ(out->GetHeight(), h) << mode;
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t want[4];
      expect(x, y, want);
      const BYTE* got = At(out, x, y);
      for (int c = 0; c < 4; ++c)
        if (std::abs(int(got[c]) - int(want[c])) > 0) {
          // Every wrong channel is counted, but only the first four are printed, so a wholly
          // misplaced layout doesn't flood the log.
          if (++wrong < 5) ADD_FAILURE() << "mode " << mode << " swap " << params.swap << " at " << x << "," << y
                                          << " channel " << c << ": " << int(got[c]) << " for " << int(want[c]);
        }
    }
  EXPECT_EQ(wrong, 0) << mode;
  p.pool->Release(out);
  p.pool->Release(views[0]);
  p.pool->Release(views[1]);
}

// Clamping comes before the cast, which would otherwise wrap. lrint takes halves to the even
// neighbour by default, so 237.5 gives 238.
uint8_t Round(double v) { return static_cast<uint8_t>(std::lrint(std::fmin(255.0, std::fmax(0.0, v)))); }

// The coefficients come from Stereo3D_BuildMatrix itself, so this checks how a matrix is applied,
// not what is in it; the known cases below check some results by value.
void MatrixPixel(int mode, const StereoParams& params, int x, int y, uint8_t out[4]) {
  StereoMatrix m;
  Stereo3D_BuildMatrix(mode, &m, params);
  uint8_t l[4], r[4];
  ViewPixel(0, x, y, l);
  ViewPixel(1, x, y, r);
  // The matrix works in R, G, B order, left view then right, while pixels are stored B, G, R;
  // hence the reversed indices here and out[2 - row] below. m[18] is one offset shared by the
  // three rows, on a 0 to 1 scale.
  const double in[6] = {double(l[2]), double(l[1]), double(l[0]), double(r[2]), double(r[1]), double(r[0])};
  for (int row = 0; row < 3; ++row) {
    double v = 255 * m.m[18];
    for (int i = 0; i < 6; ++i) v += m.m[6 * row + i] * in[i];
    out[2 - row] = Round(v);
  }
  // Alpha bypasses the matrix and is the mean of the two views: (255 + 200) / 2 = 227.5, rounded
  // to 228.
  out[3] = Round(0.5 * (l[3] + r[3]));
}

TEST(StereoOutput, FullSideBySideAndTopBottomPutEachViewInItsHalf) {
  for (int swap : {0, 1}) {
    const StereoParams params{swap, 0.0f};
    CheckMode(kStereoSideBySideFull, params, 2 * kW, kH, [&](int x, int y, uint8_t o[4]) {
      // Column 15 lies in half 1 and shows column 3 of view 1, or of view 0 when swapped.
      const int half = x / kW;
      ViewPixel(swap ? 1 - half : half, x % kW, y, o);
    });
    CheckMode(kStereoTopBottomFull, params, kW, 2 * kH, [&](int x, int y, uint8_t o[4]) {
      const int half = y / kH;
      ViewPixel(swap ? 1 - half : half, x, y % kH, o);
    });
  }
}

TEST(StereoOutput, HalfSideBySideSqueezesEachViewIntoItsHalf) {
  // Nearest-sample scaling by two: column x of the half shows column 2x of the view.
  const StereoParams params{0, 0.0f};
  CheckMode(kStereoSideBySideHalf, params, kW, kH, [&](int x, int y, uint8_t o[4]) {
    const int half = x / (kW / 2);
    ViewPixel(half, (x % (kW / 2)) * 2, y, o);
  });
}

TEST(StereoOutput, AnaglyphsBlendAndDifferenceFollowTheirMatrices) {
  for (int mode : {kStereoAnaglyphRedCyan, kStereoAnaglyphAmberBlue, kStereoAnaglyphGreenMagenta, kStereoBlend,
                   kStereoDifference})
    for (const StereoParams params : {StereoParams{0, 0.0f}, StereoParams{1, 0.0f}, StereoParams{0, 0.1f}})
      CheckMode(mode, params, kW, kH, [&](int x, int y, uint8_t o[4]) { MatrixPixel(mode, params, x, y, o); });
}

TEST(StereoOutput, LineAlternateAndCheckerboardInterleaveTheViews) {
  for (int swap : {0, 1}) {
    const StereoParams params{swap, 0.0f};
    // Rows in memory order: a bottom-up picture's memory row m is row (h - 1 - m) as shown.
    CheckMode(kStereoLineAlternate, params, kW, kH, [&](int x, int y, uint8_t o[4]) {
      const int m = kH - 1 - y;
      const bool rightFirst = swap == (kH & 1);
      // Both rows of a pair show the pair's even memory row, one from each view. Unswapped with kH
      // = 7, the bottom row (m = 0) is view 0's row 6 and the one above it (m = 1) is view 1's row
      // 6 again. The odd row left over at the top has no partner.
      const int pairRow = m & ~1;
      const bool first = (m & 1) == 0;
      ViewPixel(first == rightFirst ? 1 : 0, x, kH - 1 - pairRow, o);
    });
    CheckMode(kStereoCheckerboard, params, kW, kH, [&](int x, int y, uint8_t o[4]) {
      const int m = kH - 1 - y;
      // The odd height flips the phase: unswapped, effective is 1, so memory row 0 starts with the
      // left view at column 0 and memory row 1 with the right. Unlike line alternation, each pixel
      // keeps its own row.
      const int effective = (swap ^ (kH & 1)) & 1;
      const bool rightEven = (m & 1) == effective;
      const bool fromRight = ((x & 1) == 0) == rightEven;
      ViewPixel(fromRight ? 1 : 0, x, y, o);
    });
  }
}

TEST(StereoOutput, KnownCasesOfTheKernels) {
  // White left, black right in red/cyan gives pure red; identical views give mid grey in difference.
  uint8_t white[4] = {255, 255, 255, 255}, black[4] = {0, 0, 0, 255}, out[4] = {1, 1, 1, 1};
  BITMAPINFOHEADER h{sizeof(h), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  StereoMatrix m;
  Stereo3D_BuildMatrix(kStereoAnaglyphRedCyan, &m, StereoParams{0, 0});
  ASSERT_EQ(Stereo3D_ApplyMatrix({&h, white, 0}, {&h, black, 0}, {&h, out, 0}, m), S_OK);
  EXPECT_EQ(out[2], 255);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[0], 0);
  Stereo3D_BuildMatrix(kStereoDifference, &m, StereoParams{0, 0});
  ASSERT_EQ(Stereo3D_ApplyMatrix({&h, white, 0}, {&h, white, 0}, {&h, out, 0}, m), S_OK);
  EXPECT_EQ(out[0], 128);
  EXPECT_EQ(out[2], 128);
  // Crosstalk: l' = l - c r, r' = r - c l from the old values; alpha untouched.
  uint8_t a[4] = {200, 100, 50, 255}, b[4] = {100, 40, 250, 77};
  // Both results must use the values from before the call: b[0] is 100 - 0.25 x 200 = 50, whereas
  // the already reduced 175 would give 56.
  Stereo3D_CancelCrosstalk({&h, a, 0}, {&h, b, 0}, 0.25f);
  EXPECT_EQ(a[0], 175);
  EXPECT_EQ(a[2], 0);  // 50 - 62.5 clamps
  EXPECT_EQ(b[0], 50);
  EXPECT_EQ(b[2], 238);  // 250 - 12.5 rounds to nearest (even)
  EXPECT_EQ(b[3], 77);
  // Views of different size: E_NOTIMPL and nothing written.
  BITMAPINFOHEADER h2 = h;
  h2.biWidth = 2;
  uint8_t wide[8] = {9, 9, 9, 9, 9, 9, 9, 9}, dst[4] = {5, 5, 5, 5};
  EXPECT_EQ(Stereo3D_LineAlternate({&h, white, 0}, {&h2, wide, 0}, {&h, dst, 0}, 0), E_NOTIMPL);
  EXPECT_EQ(Stereo3D_Checkerboard({&h, white, 0}, {&h2, wide, 0}, {&h, dst, 0}, 0), E_NOTIMPL);
  // The matrix kernel refuses unequal sizes with a different code from the two interleaving ones.
  // The check of dst after it covers all three calls.
  EXPECT_EQ(Stereo3D_ApplyMatrix({&h, white, 0}, {&h2, wide, 0}, {&h, dst, 0}, m), E_INVALIDARG);
  EXPECT_EQ(dst[0], 5);
}

TEST(StereoOutput, CrosstalkIsCancelledOnlyFromQualityThreeAndOnCopiesOfCachedViews) {
  Pool p;
  CImageBuffer* views[2] = {MakeView(p.pool, 0, kW, kH), MakeView(p.pool, 1, kW, kH)};
  uint8_t before[4];
  std::memcpy(before, At(views[0], 3, 3), 4);
  CImageBuffer* out = nullptr;
  // Quality 2 has to run first, since the quality 3 call below changes these same views.
  ASSERT_EQ(Stereo3D_CombineViews(kStereoSideBySideFull, StereoParams{0, 0.2f}, views, p.pool, &out, 2), S_OK);
  EXPECT_EQ(std::memcmp(At(out, 3, 3), before, 4), 0) << "quality 2: no cancellation";
  p.pool->Release(out);
  ASSERT_EQ(Stereo3D_CombineViews(kStereoSideBySideFull, StereoParams{0, 0.2f}, views, p.pool, &out, 3), S_OK);
  // The expected values are worked out afresh because the views no longer hold the original
  // pixels. Blue on the left is 31 - 0.2 x 81 = 14.8, so 15; green on the right is 143 - 0.2 x 53
  // = 132.4, so 132.
  uint8_t l[4], r[4];
  ViewPixel(0, 3, 3, l);
  ViewPixel(1, 3, 3, r);
  EXPECT_EQ(At(out, 3, 3)[0], Round(l[0] - 0.2 * r[0]));
  EXPECT_EQ(At(out, kW + 3, 3)[1], Round(r[1] - 0.2 * l[1]));
  EXPECT_NE(std::memcmp(At(views[0], 3, 3), before, 4), 0) << "an untagged view is changed in place";
  p.pool->Release(out);
  p.pool->Release(views[0]);
  p.pool->Release(views[1]);
}

TEST(StereoOutput, ModesSizesAndViews) {
  EXPECT_EQ(Stereo3D_GetViewCount(0), 1);
  for (int m = 1; m <= 14; ++m) EXPECT_EQ(Stereo3D_GetViewCount(m), 2) << m;
  EXPECT_EQ(Stereo3D_GetViewCount(15), 1);
  EXPECT_TRUE(Stereo3D_NeedsView(kStereoLeftOnly, 0));
  EXPECT_FALSE(Stereo3D_NeedsView(kStereoLeftOnly, 1));
  EXPECT_FALSE(Stereo3D_NeedsView(kStereoRightOnly, 0));
  EXPECT_TRUE(Stereo3D_NeedsView(kStereoBlend, 1));
  SIZE s{720, 480};
  EXPECT_EQ(Stereo3D_AdjustFrameSize(kStereoSideBySideFull, &s), 1);
  EXPECT_EQ(s.cx, 1440);
  EXPECT_EQ(Stereo3D_ReduceFrameSize(kStereoSideBySideFull, &s), 1);
  EXPECT_EQ(s.cx, 720);
  EXPECT_EQ(Stereo3D_AdjustFrameSize(kStereoTopBottomHalf, &s), 0);
  double aspect = 1.0;
  EXPECT_EQ(Stereo3D_AdjustPixelAspect(kStereoMediaSideBySideFull, &aspect), 1);
  EXPECT_DOUBLE_EQ(aspect, 0.5);
  EXPECT_TRUE(Stereo3D_SameSettings(5, {1, 0.1f}, 5, {1, 0.1f}));
  EXPECT_FALSE(Stereo3D_SameSettings(5, {1, 0.1f}, 5, {0, 0.1f}));
  Pool p;
  CImageBuffer* views[2] = {MakeView(p.pool, 0, 4, 4), MakeView(p.pool, 1, 4, 4)};
  CImageBuffer* out = nullptr;
  ASSERT_EQ(Stereo3D_CombineViews(kStereoRightOnly, {0, 0}, views, p.pool, &out, 2), S_OK);
  // The view itself is handed out with a use of its own, so it is released once as out and once
  // more as views[1].
  EXPECT_EQ(out, views[1]);
  p.pool->Release(out);
  EXPECT_EQ(Stereo3D_CombineViews(kStereoBothOutputs, {0, 0}, views, p.pool, &out, 2), S_FALSE);
  // out still held the pointer from the call before, so null here shows that the call clears it.
  EXPECT_EQ(out, nullptr);
  p.pool->Release(views[0]);
  p.pool->Release(views[1]);
}

}  // namespace
