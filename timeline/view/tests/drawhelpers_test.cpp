// Colour blends, frames and red-eye reduction drawn into memory bitmaps, and
// the restyled frames of real standard controls.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kernel/dib/qzpixeltype.h"
#include "timeline/view/paint/drawhelpers.h"
#include "timeline/view/paint/restyledframes.h"
#include "kernel/dib/qzdib.h"

namespace {

// A 32-bit top-down DIB section selected into a memory DC.
class Canvas {
 public:
  // The constructor leaves the new bitmap selected, so drawing through dc() lands directly in the
  // memory behind bits_. It keeps the DC's previous bitmap for the destructor and starts the
  // canvas black, which the tests rely on when they count untouched pixels.
  Canvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info = QzDib_TopDownInfo(width, height);
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    Clear(0);
  }
  ~Canvas() {
    // The old bitmap goes back first because GDI does not delete a bitmap that is still selected
    // into a DC.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  void Clear(uint32_t value) {
    // GDI may batch drawing calls, so they are flushed before the pixels are touched directly;
    // otherwise an earlier drawing could land on top of the cleared canvas.
    GdiFlush();
    std::fill(static_cast<uint32_t*>(bits_), static_cast<uint32_t*>(bits_) + width_ * height_, value);
  }
  // Reads a pixel as 0xRRGGBB, the reverse byte order of a COLORREF: RGB(0, 0, 255) comes back as
  // 0x0000ff. The mask drops the unused top byte, whose content GDI does not define. The
  // coordinates are not checked and must lie inside the canvas.
  uint32_t At(int x, int y) const {
    GdiFlush();
    return static_cast<const uint32_t*>(bits_)[y * width_ + x] & 0xffffff;
  }
  // The value must have a zero top byte, since At masks that byte out and nothing would match
  // otherwise.
  int Count(uint32_t value) const {
    int n = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) n += At(x, y) == value;
    return n;
  }
  HDC dc() const { return dc_; }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  // Points into memory owned by bitmap_; it is valid until the bitmap is deleted and is not freed
  // separately.
  void* bits_ = nullptr;
};

TEST(DrawHelpers, BlendsAreExactAtTheirEnds) {
  for (uint32_t seed : {5u, 77u, 1234u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int run = 0; run < 1000; ++run) {
      const COLORREF a = random() & 0xffffff;
      const COLORREF b = random() & 0xffffff;
      ASSERT_EQ(BlendColorRef(a, b, 0), a);
      ASSERT_EQ(BlendColorRef(a, b, 255), b);
      const int alpha = static_cast<int>(random() % 256);
      // A channel blended at any alpha must stay between its two inputs, so rounding may not
      // overshoot either end.
      const int mid = BlendChannel(GetRValue(a), GetRValue(b), alpha);
      ASSERT_GE(mid, std::min(GetRValue(a), GetRValue(b)));
      ASSERT_LE(mid, std::max(GetRValue(a), GetRValue(b)));
    }
  }
  EXPECT_EQ(BlendChannel(0, 255, 128), 128);
  // At 0 both ends fit half the channel plus 16: 0 gives 16, and 255 gives 127 + 16 = 143.
  EXPECT_EQ(DimColorRef(RGB(0, 0, 0), 0), RGB(16, 16, 16));
  EXPECT_EQ(DimColorRef(RGB(255, 255, 255), 0), RGB(143, 143, 143));
}

TEST(DrawHelpers, FramesFillTheirBandsOrTheWholeRectangle) {
  struct Case {
    RECT rect;
    int fw, fh;
    int filled;
  };
  // Each count is the rectangle's area less the untouched middle. With fw 2 and fh 3, a 10 x 10
  // rectangle keeps 10 - 4 = 6 columns and 10 - 6 = 4 rows, so 76 pixels are filled. In the last
  // case twice fh equals the height of 4, leaving no middle.
  const Case cases[] = {
      {{2, 2, 12, 12}, 1, 1, 100 - 64},  // a one-pixel frame
      {{2, 2, 12, 12}, 2, 3, 100 - 6 * 4},
      {{0, 0, 5, 20}, 3, 1, 100},        // narrower than twice the frame: filled whole
      {{0, 0, 20, 4}, 1, 2, 80},
  };
  for (const Case& c : cases) {
    Canvas canvas(24, 24);
    FillFrameWithColor(canvas.dc(), &c.rect, c.fw, c.fh, RGB(0, 0, 255));
    EXPECT_EQ(canvas.Count(0x0000ff), c.filled) << c.fw << "x" << c.fh;
    EXPECT_EQ(canvas.At(c.rect.left, c.rect.top), 0x0000ffu);
  }
  Canvas canvas(10, 10);
  const RECT outer = {0, 0, 10, 10};
  const RECT inner = {2, 3, 7, 8};
  // FillOutsideRect is given no colour; the expected red comes from the DC's background colour.
  // The 5 x 5 inner rectangle keeps the black of the fresh canvas.
  SetBkColor(canvas.dc(), RGB(255, 0, 0));
  FillOutsideRect(canvas.dc(), &outer, &inner);
  EXPECT_EQ(canvas.Count(0xff0000), 100 - 25);
  EXPECT_EQ(canvas.At(4, 5), 0u);
}

// The shared pattern brushes over a white 16 x 16 square: the crossfade fill
// is a checkerboard of its two colours, the hatch darkens a quarter and the
// covered-part overlay one pixel in four, each repeating every 8 pixels.
TEST(DrawHelpers, SharedPatternsDrawTheirShares) {
  // Two periods of the 8-pixel pattern in each direction, so every pixel of the first tile has a
  // counterpart to compare with.
  constexpr int kSide = 16;
  constexpr uint32_t kWhite = 0xffffff;
  const RECT all = {0, 0, kSide, kSide};
  const struct {
    const char* name;
    void (*paint)(HDC, const RECT*);
    int black;
  } cases[] = {
      {"crossfade", [](HDC dc, const RECT* r) { Paint_CrossfadeFill(dc, r->left, r->top, r->right, r->bottom, 0, 0xffffff); },
       kSide * kSide / 2},
      {"hatch",
       [](HDC dc, const RECT* r) {
         // The hatch takes its two colours from the DC, so they are set here to the black and
         // white being counted.
         SetTextColor(dc, 0);
         SetBkColor(dc, 0xffffff);
         TrackView_HatchRect(dc, r);
       },
       kSide * kSide / 4},
      {"overlay", [](HDC dc, const RECT* r) { Paint_PatternOverlay(dc, r); }, kSide * kSide / 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(kSide, kSide);
    canvas.Clear(kWhite);
    // Pattern brushes are aligned to the DC's brush origin, so fixing it makes the tiles start at
    // the canvas corner.
    SetBrushOrgEx(canvas.dc(), 0, 0, nullptr);
    c.paint(canvas.dc(), &all);
    EXPECT_EQ(canvas.Count(0), c.black);
    EXPECT_EQ(canvas.Count(0) + canvas.Count(kWhite), kSide * kSide) << "only the two colours";
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(canvas.At(x, y), canvas.At(x + 8, y)) << x << "," << y;
        EXPECT_EQ(canvas.At(x, y), canvas.At(x, y + 8)) << x << "," << y;
      }
  }
  // Half black pixels that repeat every 8 would also fit stripes; differing from both the right
  // and the lower neighbour rules those out.
  Canvas checkerboard(kSide, kSide);
  Paint_CrossfadeFill(checkerboard.dc(), 0, 0, kSide, kSide, 0, kWhite);
  EXPECT_NE(checkerboard.At(0, 0), checkerboard.At(1, 0)) << "neighbours differ";
  EXPECT_NE(checkerboard.At(0, 0), checkerboard.At(0, 1));
}

TEST(DrawHelpers, RedEyeReduction) {
  constexpr int kSize = 20;
  std::vector<uint8_t> pixels(kSize * kSize * 3);
  BITMAPINFOHEADER header{};
  // Only the size fields are filled in; the pixel format and the row stride are passed separately.
  // A row is 20 * 3 = 60 bytes, already a multiple of four, so the buffer needs no padding.
  header.biSize = sizeof(header);
  header.biWidth = kSize;
  header.biHeight = kSize;
  auto fill = [&] {
    for (size_t i = 0; i < pixels.size(); i += 3) {
      pixels[i] = 40;       // blue
      pixels[i + 1] = 60;   // green
      pixels[i + 2] = 250;  // red
    }
  };
  const RECT eye = {0, 0, kSize, kSize};
  fill();
  ASSERT_EQ(Dib_ReduceRedEye(&header, pixels.data(), kSize * 3, &eye, QZPIXEL_BGR24, 0.0), S_OK);
  // Strength 0: every pixel inside the ellipse takes the target red (G + B) / 2.
  EXPECT_EQ(pixels[(10 * kSize + 10) * 3 + 2], 50);
  // Column 1 of the middle row lies just inside the ellipse's left rim. At strength 0 it gets the
  // same (40 + 60) / 2 = 50 as the centre, with no falloff.
  EXPECT_EQ(pixels[(10 * kSize + 1) * 3 + 2], 50);
  EXPECT_EQ(pixels[2], 250);  // the corner is outside
  // The first call changed the pixels in place, so the red is restored before the next strength is
  // tried.
  fill();
  ASSERT_EQ(Dib_ReduceRedEye(&header, pixels.data(), kSize * 3, &eye, QZPIXEL_BGR24, 1.0), S_OK);
  EXPECT_LT(pixels[(10 * kSize + 10) * 3 + 2], 60);   // the centre fully
  EXPECT_GT(pixels[(10 * kSize + 1) * 3 + 2], 150);   // the rim barely
  // A rectangle hanging off the image is clipped.
  const RECT off = {-10, -10, 5, 5};
  EXPECT_EQ(Dib_ReduceRedEye(&header, pixels.data(), kSize * 3, &off, QZPIXEL_BGR24, 0.5), S_OK);
  EXPECT_EQ(Dib_ReduceRedEye(&header, pixels.data(), kSize * 3, &eye, QZPIXEL_BGR101010, 0.5), S_OK);
  EXPECT_EQ(Dib_ReduceRedEye(&header, pixels.data(), kSize * 3, &eye, QZPIXEL_GRAY8, 0.5), E_NOTIMPL);
  EXPECT_EQ(Dib_ReduceRedEye(nullptr, pixels.data(), kSize * 3, &eye, QZPIXEL_BGR24, 0.5), E_INVALIDARG);
}

TEST(DrawHelpers, PopupRectStaysOnTheDesktop) {
  RECT desk;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &desk, 0));
  const RECT reference = {100, 100, 400, 400};
  RECT out;
  PlacePopupRect(&out, &reference, 100, 30);
  // Centred horizontally, 100 + (300 - 100) / 2 = 200, but placed a third of the way down the
  // spare height: 100 + 270 / 3 = 190.
  EXPECT_EQ(out.left, 200);
  EXPECT_EQ(out.top, 100 + (300 - 30) / 3);
  // This reference straddles the work area's bottom right corner. Centring a 200 pixel popup on
  // its 40 pixels would end 100 past the right edge, so the popup has to be pushed back.
  const RECT edge = {desk.right - 20, desk.bottom - 10, desk.right + 20, desk.bottom + 10};
  PlacePopupRect(&out, &edge, 200, 50);
  EXPECT_LE(out.right, desk.right);
  EXPECT_LE(out.bottom, desk.bottom);
  // The width is unchanged, so the popup was moved rather than cut to fit.
  EXPECT_EQ(out.right - out.left, 200);
}

TEST(RestyledFrames, FrameMetricsGiveTheBorder) {
  struct Case {
    DWORD style, exStyle;
    int border;
  };
  const Case cases[] = {{WS_POPUP, 0, 0}, {WS_POPUP | WS_BORDER, 0, 1}, {WS_POPUP, WS_EX_CLIENTEDGE, 2}};
  for (const Case& c : cases) {
    HWND window = CreateWindowExW(c.exStyle, L"Static", L"", c.style, 10, 10, 50, 30, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    RECT rect;
    POINT offset;
    Window_GetFrameMetrics(window, &rect, &offset);
    // The rectangle's right and bottom equal the window's size although the window sits at 10, 10,
    // so it is relative to the window and not to the screen.
    EXPECT_EQ(rect.right, 50);
    EXPECT_EQ(rect.bottom, 30);
    EXPECT_EQ(offset.x, c.border) << c.style;
    EXPECT_EQ(offset.y, c.border) << c.style;
    // Painting a frameless window draws nothing and releases its DC.
    NcPaint_ClientEdge(window, reinterpret_cast<HRGN>(1));
    NcPaint_EdgeAndOutline(window, nullptr, EDGE_SUNKEN, BF_RECT);
    NcPaint_StaticFrame(window, nullptr);
    DestroyWindow(window);
  }
}

}  // namespace
