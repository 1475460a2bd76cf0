// The split buttons' drop-down part at its edges, and the one-pixel line
// painted into a bitmap: exactly the row and the columns asked for, in the
// DC's background colour.
#include "timeline/headers/headerroutines.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(HeaderRoutines, TheDropDownPartIsTheRightmostTenPixels) {
  const RECT button = {100, 20, 140, 40};
  struct Case {
    POINT p;
    int expected;
  } const cases[] = {
      {{130, 30}, 1}, {{139, 30}, 1}, {{129, 30}, 0}, {{140, 30}, 0},
      {{135, 20}, 1}, {{135, 39}, 1}, {{135, 19}, 0}, {{135, 40}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Button_InDropDownPart(&button, c.p), c.expected) << c.p.x << "," << c.p.y;
  // A button narrower than the part is all drop-down.
  const RECT narrow = {0, 0, 6, 10};
  EXPECT_EQ(Button_InDropDownPart(&narrow, POINT{0, 5}), 1);
  EXPECT_EQ(Button_InDropDownPart(nullptr, POINT{0, 0}), 0);
}

TEST(HeaderRoutines, TheLineFillsOneRowFromTheFirstXInTheBackgroundColour) {
  constexpr int kSize = 16;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), kSize, -kSize, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  struct Case {
    int x1, x2, y, from, to;  // the columns [from, to) of row y that change
  } const cases[] = {{2, 9, 5, 2, 9}, {9, 2, 7, 9, 9}, {0, kSize, 0, 0, kSize}};
  for (const Case& c : cases) {
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int i = 0; i < kSize * kSize; ++i) pixels[i] = 0;
    SetBkColor(dc, RGB(10, 200, 30));
    EXPECT_TRUE(Gdi_FillHorizontalLine(dc, c.x1, c.x2, c.y));
    GdiFlush();
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const bool in = y == c.y && x >= c.from && x < c.to;
        EXPECT_EQ(pixels[y * kSize + x] & 0xFFFFFF, in ? 0x0AC81Eu : 0u) << c.x1 << " " << x << "," << y;
      }
  }
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
