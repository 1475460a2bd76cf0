// Layered skin window images: nine-grid stretching against the per-pixel
// rule (borders copied, middles tiled) on seeded random sizes, regions cut
// from alpha, premultiplying and the constant alpha.
#include "ui/skinwndimage.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct DibDeleter {
  void operator()(QZDIB* dib) const { QzDib_Destroy(dib); }
};
using DibPtr = std::unique_ptr<QZDIB, DibDeleter>;

// A 32-bit source whose every pixel names its own position.
DibPtr PositionSource(int w, int h) {
  QZDIB* dib = nullptr;
  EXPECT_EQ(S_OK, QzDib_Create(w, h, 32, &dib));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = QzDib_Pixel(dib, x, y);
      p[0] = static_cast<BYTE>(x);
      p[1] = static_cast<BYTE>(y);
      p[2] = static_cast<BYTE>(x >> 8);
      p[3] = 255;
    }
  return DibPtr(dib);
}

// Where a target coordinate takes its source coordinate from.
int SourceOf(int t, int size, int sourceSize, int first, int second) {
  if (size < first + second) {
    const int total = first + second;
    const int cutFirst = total ? size * first / total : 0;
    return t < cutFirst ? t : sourceSize - (size - t);
  }
  if (t < first) return t;
  if (t >= size - second) return sourceSize - (size - t);
  return first + (t - first) % std::max(1, sourceSize - first - second);
}

void ExpectStretch(const QZDIB* source, const SkinNineGrid& grid, const QZDIB* target, const char* what) {
  const int sw = QzDib_Width(source), sh = QzDib_Height(source);
  const int w = QzDib_Width(target), h = QzDib_Height(target);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = SourceOf(x, w, sw, grid.left, grid.right), sy = SourceOf(y, h, sh, grid.top, grid.bottom);
      const BYTE* p = QzDib_Pixel(target, x, y);
      const int gotX = p[0] | (p[2] << 8), gotY = p[1];
      if (gotX != sx || gotY != (sy & 0xFF)) {
        ADD_FAILURE() << what << ": target (" << x << ", " << y << ") holds (" << gotX << ", " << gotY
                      << "), expected (" << sx << ", " << sy << ")";
        return;
      }
    }
}

TEST(SkinWndNineGrid, NarrowTargetsSplitTheBordersAndHaveNoMiddle) {
  DibPtr source = PositionSource(100, 50);
  const SkinNineGrid grid{source.get(), 10, 10, 10, 10};
  QZDIB* target = nullptr;
  ASSERT_EQ(S_OK, SkinWnd_StretchNineGrid(grid, 15, 50, &target));
  DibPtr owned(target);
  // Left border 7 pixels (source 0..6), right border 8 (source 92..99).
  EXPECT_EQ(6, QzDib_Pixel(target, 6, 20)[0]);
  EXPECT_EQ(92, QzDib_Pixel(target, 7, 20)[0]);
  EXPECT_EQ(99, QzDib_Pixel(target, 14, 20)[0]);
  ExpectStretch(source.get(), grid, target, "15 x 50");
}

TEST(SkinWndNineGrid, SeededRandomSizesFollowThePerPixelRule) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int sw = pick(2, 40), sh = pick(2, 40);
    const int left = pick(0, sw / 2), right = pick(0, sw - left - 1), top = pick(0, sh / 2), bottom = pick(0, sh - top - 1);
    DibPtr source = PositionSource(sw, sh);
    const SkinNineGrid grid{source.get(), left, top, right, bottom};
    QZDIB* target = nullptr;
    // Two sizes in a row: the second reuses or replaces the first image.
    for (int round = 0; round < 2; ++round) {
      const int w = pick(1, 120), h = pick(1, 120);
      ASSERT_EQ(S_OK, SkinWnd_StretchNineGrid(grid, w, h, &target)) << "seed " << seed;
      ASSERT_EQ(w, QzDib_Width(target));
      ExpectStretch(source.get(), grid, target, (std::string("seed ") + std::to_string(seed)).c_str());
    }
    EXPECT_EQ(S_OK, SkinWnd_StretchNineGrid(grid, 0, 10, &target));
    EXPECT_EQ(nullptr, target) << "seed " << seed;  // a size below 1 frees the image
  }
}

// Rectangles of the region cut from rows of alpha values ('#' opaque, '.' clear).
TEST(SkinWndRegion, EachOpaqueRunOfARowAddsOneRectangle) {
  struct Case {
    std::vector<const char*> rows;
    std::vector<RECT> rects;
  } const cases[] = {
      {{"....", "...."}, {}},
      {{"#..#", "...."}, {{0, 0, 1, 1}, {3, 0, 4, 1}}},
      {{"....", ".##."}, {{1, 1, 3, 2}}},
      {{"####", "##.#"}, {{0, 0, 4, 1}, {0, 1, 2, 2}, {3, 1, 4, 2}}},
  };
  for (const Case& c : cases) {
    QZDIB* dib = nullptr;
    ASSERT_EQ(S_OK, QzDib_Create(4, static_cast<int>(c.rows.size()), 32, &dib));
    DibPtr owned(dib);
    for (int y = 0; y < static_cast<int>(c.rows.size()); ++y)
      for (int x = 0; x < 4; ++x) QzDib_Pixel(dib, x, y)[3] = c.rows[y][x] == '#' ? 200 : 0;
    HRGN region = nullptr;
    ASSERT_EQ(S_OK, SkinWnd_RegionFromAlpha(dib, &region));
    std::vector<BYTE> data(GetRegionData(region, 0, nullptr));
    GetRegionData(region, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
    const auto* header = reinterpret_cast<const RGNDATA*>(data.data());
    const auto* rects = reinterpret_cast<const RECT*>(header->Buffer);
    ASSERT_EQ(c.rects.size(), header->rdh.nCount) << c.rows[0];
    for (size_t i = 0; i < c.rects.size(); ++i) EXPECT_TRUE(EqualRect(&c.rects[i], &rects[i])) << c.rows[0] << " " << i;
    DeleteObject(region);
  }
}

TEST(SkinWndRegion, NoImageVanishesAndAnImageWithoutAlphaKeepsTheFullRectangle) {
  HRGN region = nullptr;
  ASSERT_EQ(S_OK, SkinWnd_RegionFromAlpha(nullptr, &region));
  RECT box;
  EXPECT_EQ(NULLREGION, GetRgnBox(region, &box));
  DeleteObject(region);
  QZDIB* dib = nullptr;
  ASSERT_EQ(S_OK, QzDib_Create(5, 3, 24, &dib));
  DibPtr owned(dib);
  EXPECT_EQ(QZSKINWND_E_NO_ALPHA, SkinWnd_RegionFromAlpha(dib, &region));
  EXPECT_EQ(SIMPLEREGION, GetRgnBox(region, &box));
  EXPECT_EQ(5, box.right);
  EXPECT_EQ(3, box.bottom);
  DeleteObject(region);
}

TEST(SkinWndAlpha, PremultiplyingRoundsDownAndTheConstantAlphaRounds) {
  QZDIB* dib = nullptr;
  ASSERT_EQ(S_OK, QzDib_Create(1, 1, 32, &dib));
  DibPtr owned(dib);
  BYTE* p = QzDib_Pixel(dib, 0, 0);
  p[0] = 255, p[1] = 100, p[2] = 1, p[3] = 128;
  QZDIB* out = nullptr;
  ASSERT_EQ(S_OK, SkinWnd_Premultiply(dib, &out));
  DibPtr premultiplied(out);
  const BYTE* q = QzDib_Pixel(out, 0, 0);
  EXPECT_EQ(128, q[0]);
  EXPECT_EQ(50, q[1]);
  EXPECT_EQ(0, q[2]);
  EXPECT_EQ(128, q[3]);
  EXPECT_EQ(255, p[0]);  // the original is untouched
  EXPECT_EQ(128, SkinWnd_ConstantAlpha(0.5f));
  EXPECT_EQ(255, SkinWnd_ConstantAlpha(1.0f));
  EXPECT_EQ(0, SkinWnd_ConstantAlpha(-2.0f));
}

}  // namespace
