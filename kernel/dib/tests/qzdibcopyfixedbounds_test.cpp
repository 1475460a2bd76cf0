// The fit's reach over a seeded table of sizes: random source and destination
// sizes (odd widths, rows enough for the fit's thread team), row directions,
// padded strides and the packed rows' own (stride 0), rectangles at sub-pixel
// places partly outside either picture, both filters, 24- and 32-bit pixels.
// Each picture lies between two pages that may not be touched and the bytes
// before it within its first page are a known pattern,
// so a row read or written past either end fails the case (it names its
// seed). A flat source must give its colour to exactly the destination
// pixels whose centres lie in the destination rectangle and in the picture;
// every other byte stays. Strides shorter than a row are refused before
// anything is touched.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kernel/dib/qzdibcopyfixed.h"
#include "kernel/dib/qzpixeltype.h"

namespace {

const uint32_t kFitBoundsSeeds[] = {1, 7, 2027, 31337, 8675309};
constexpr int kFitBoundsCasesASeed = 60;
constexpr int kFitBoundsMostSide = 160;
constexpr int kFitBoundsMostPad = 3;
constexpr BYTE kFitBoundsPattern = 0xA5;
constexpr BYTE kFitBoundsColour[4] = {0x10, 0x80, 0xF0, 0xFF};

// Memory whose last byte lies just before a page that may not be touched,
// with another such page before its first page; the slack before the data
// (within its first page) holds the pattern.
class FitGuardedBytes {
 public:
  explicit FitGuardedBytes(size_t bytes) : bytes_(bytes) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    const size_t committed = (bytes + page_ - 1) / page_ * page_;
    reserved_ = static_cast<BYTE*>(VirtualAlloc(nullptr, committed + 2 * page_, MEM_RESERVE, PAGE_NOACCESS));
    base_ = reserved_ ? reserved_ + page_ : nullptr;
    if (base_ && VirtualAlloc(base_, committed, MEM_COMMIT, PAGE_READWRITE)) {
      std::memset(base_, kFitBoundsPattern, committed);
      data_ = base_ + committed - bytes;
    }
  }
  ~FitGuardedBytes() {
    if (reserved_) VirtualFree(reserved_, 0, MEM_RELEASE);
  }
  FitGuardedBytes(const FitGuardedBytes&) = delete;
  FitGuardedBytes& operator=(const FitGuardedBytes&) = delete;
  BYTE* data() const { return data_; }
  // The slack before the data still holds the pattern.
  bool SlackKept() const {
    for (const BYTE* p = base_; p < data_; ++p)
      if (*p != kFitBoundsPattern) return false;
    return true;
  }

 private:
  size_t bytes_;
  size_t page_ = 0;
  BYTE* reserved_ = nullptr;
  BYTE* base_ = nullptr;
  BYTE* data_ = nullptr;
};

struct FitSide {
  int width, height, bytesPerPixel, stride;
  bool bottomUp;
  bool packed = false;  // the fit is given stride 0: the packed rows' own
  int StrideArgument() const { return packed ? 0 : stride; }
  BITMAPINFOHEADER Header() const {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = width;
    h.biHeight = bottomUp ? height : -height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bytesPerPixel * 8);
    return h;
  }
  size_t Bytes() const { return size_t(stride) * size_t(height - 1) + size_t(width) * bytesPerPixel; }
  // The memory offset of pixel (x, shown row y).
  size_t Offset(int x, int y) const {
    return size_t(bottomUp ? height - 1 - y : y) * size_t(stride) + size_t(x) * bytesPerPixel;
  }
};

FitSide RandomFitSide(std::mt19937& random, int bytesPerPixel) {
  std::uniform_int_distribution<int> side(1, kFitBoundsMostSide), pad(0, kFitBoundsMostPad), coin(0, 1);
  FitSide s{side(random), side(random), bytesPerPixel, 0, coin(random) == 1};
  const int natural = (s.width * bytesPerPixel + 3) & ~3;
  s.stride = natural + 4 * pad(random);
  // Half the unpadded pictures (by their sizes, so that the seeds' cases stay as they were) pass stride 0.
  s.packed = s.stride == natural && ((s.width ^ s.height) & 1) == 1;
  return s;
}

// An edge in 18.14 within [-extent / 2, 3 extent / 2) pixels, at any sub-pixel place.
int RandomFitEdge(std::mt19937& random, int extent) {
  std::uniform_int_distribution<int> edge(-extent * QZDIB_FIXED_ONE / 2, 3 * extent * QZDIB_FIXED_ONE / 2);
  return edge(random);
}

// A rectangle of positive size that may stand partly outside [0, w) x [0, h).
RECT RandomFitRect(std::mt19937& random, int w, int h) {
  int l = RandomFitEdge(random, w), r = RandomFitEdge(random, w), t = RandomFitEdge(random, h), b = RandomFitEdge(random, h);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return RECT{l, t, r + 1, b + 1};
}

// A source rectangle that overlaps the picture by at least one pixel's centre.
RECT RandomFitSourceRect(std::mt19937& random, int w, int h) {
  RECT r = RandomFitRect(random, w, h);
  r.left = std::min<LONG>(r.left, (w - 1) * QZDIB_FIXED_ONE);
  r.top = std::min<LONG>(r.top, (h - 1) * QZDIB_FIXED_ONE);
  r.right = std::max<LONG>(r.right, QZDIB_FIXED_ONE);
  r.bottom = std::max<LONG>(r.bottom, QZDIB_FIXED_ONE);
  return r;
}

// Whether pixel p's centre lies in [from, to) (18.14).
bool FitCentreIn(int p, LONG from, LONG to) {
  const int64_t centre = int64_t(p) * QZDIB_FIXED_ONE + QZDIB_FIXED_ONE / 2;
  return centre >= from && centre < to;
}

TEST(QzDibCopyFixedBounds, FitsStayInsideBothPicturesAndCoverExactlyTheirRectangle) {
  for (const uint32_t seed : kFitBoundsSeeds) {
    std::mt19937 random(seed);
    for (int c = 0; c < kFitBoundsCasesASeed; ++c) {
      const int bytesPerPixel = random() % 2 ? 4 : 3;
      const FitSide src = RandomFitSide(random, bytesPerPixel), dst = RandomFitSide(random, bytesPerPixel);
      const RECT s = RandomFitSourceRect(random, src.width, src.height);
      const RECT d = RandomFitRect(random, dst.width, dst.height);
      const DWORD flags = QZDIBCOPY_FIXEDPOINT | (random() % 2 ? QZDIBCOPY_FILTER_BILINEAR : 0);
      SCOPED_TRACE(testing::Message() << "seed " << seed << " case " << c << ": " << src.width << "x" << src.height
                                      << " -> " << dst.width << "x" << dst.height << ", " << bytesPerPixel * 8
                                      << "-bit, strides " << src.StrideArgument() << "/" << dst.StrideArgument()
                                      << (src.bottomUp ? ", bottom-up" : ", top-down") << " from"
                                      << (dst.bottomUp ? ", bottom-up" : ", top-down") << " to");
      FitGuardedBytes from(src.Bytes()), to(dst.Bytes());
      ASSERT_TRUE(from.data() && to.data());
      for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) std::memcpy(from.data() + src.Offset(x, y), kFitBoundsColour, bytesPerPixel);
      const BITMAPINFOHEADER sh = src.Header(), dh = dst.Header();
      ASSERT_EQ(QzDibCopyFixedPoint(&dh, to.data(), &d, dst.StrideArgument(), &sh, from.data(), &s,
                                    src.StrideArgument(), flags, 0.0, 0.0),
                S_OK);
      EXPECT_TRUE(to.SlackKept()) << "written before the destination";
      bool rightCover = true;
      for (int y = 0; y < dst.height && rightCover; ++y)
        for (int x = 0; x < dst.width && rightCover; ++x) {
          const bool covered = FitCentreIn(x, d.left, d.right) && FitCentreIn(y, d.top, d.bottom);
          const BYTE* p = to.data() + dst.Offset(x, y);
          for (int k = 0; k < bytesPerPixel; ++k)
            if (p[k] != (covered ? kFitBoundsColour[k] : kFitBoundsPattern)) rightCover = false;
        }
      EXPECT_TRUE(rightCover) << "a pixel of the rectangle missed, or one outside it written";
      // The padding after each row but the last stays.
      bool paddingKept = true;
      for (int y = 0; y + 1 < dst.height && paddingKept; ++y)
        for (int k = dst.width * bytesPerPixel; k < dst.stride; ++k)
          if (to.data()[size_t(y) * dst.stride + k] != kFitBoundsPattern) paddingKept = false;
      EXPECT_TRUE(paddingKept) << "written into a row's padding";
    }
  }
}

TEST(QzDibCopyFixedBounds, AStrideShorterThanARowIsRefusedUntouched) {
  struct Case {
    const char* what;
    int dstStride, srcStride;
  };
  constexpr int kWidth = 9, kHeight = 70;  // rows enough for the thread team
  constexpr int kRow = kWidth * 4;
  const Case cases[] = {
      {"destination one pixel short", kRow - 4, kRow},
      {"source one pixel short", kRow, kRow - 4},
      {"destination upside down", -kRow, kRow},
      {"source upside down", kRow, -kRow},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const FitSide side{kWidth, kHeight, 4, kRow, true};
    FitGuardedBytes from(side.Bytes()), to(side.Bytes());
    ASSERT_TRUE(from.data() && to.data());
    const BITMAPINFOHEADER h = side.Header();
    EXPECT_EQ(QzDibCopyFixedPoint(&h, to.data(), nullptr, k.dstStride, &h, from.data(), nullptr, k.srcStride,
                                  QZDIBCOPY_FIXEDPOINT | QZDIBCOPY_FILTER_BILINEAR, 0.0, 0.0),
              E_INVALIDARG);
    bool untouched = to.SlackKept();
    for (size_t i = 0; i < side.Bytes(); ++i)
      if (to.data()[i] != kFitBoundsPattern) untouched = false;
    EXPECT_TRUE(untouched);
  }
}

TEST(QzDibCopyFixedBounds, APictureTooWideForFixedPointIsRefused) {
  // 131072 pixels is 2^31 in 18.14: the whole picture's rectangle would not fit a LONG.
  const FitSide wide{131072, 1, 4, 131072 * 4, false};
  const FitSide small{1, 1, 4, 4, false};
  const BITMAPINFOHEADER wh = wide.Header(), sh = small.Header();
  uint32_t pixel = 0;
  const RECT one{0, 0, QZDIB_FIXED_ONE, QZDIB_FIXED_ONE};
  EXPECT_EQ(QzDibCopyFixedPoint(&wh, &pixel, &one, wide.stride, &sh, &pixel, nullptr, 4, QZDIBCOPY_FIXEDPOINT, 0.0, 0.0),
            E_INVALIDARG);
  EXPECT_EQ(QzDibCopyFixedPoint(&sh, &pixel, nullptr, 4, &wh, &pixel, &one, wide.stride, QZDIBCOPY_FIXEDPOINT, 0.0, 0.0),
            E_INVALIDARG);
}

}  // namespace
