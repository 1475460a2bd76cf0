/*
 * Computes the built-in pictures of faders, meters, pan rings and track icons pixel by pixel and
 * returns them as 32-bit bitmaps. SkinBuiltIn_Create looks the id up in a table, makes a DIB
 * section of the row's size and lets PixelOf choose the painter by look. An id that the table
 * lacks goes on to the glyph strips, so one entry point serves both sets. The track icons read the
 * live skin colours, so a bitmap shows the colours in force when it was drawn.
 */
#include "skins/builtinskinimages.h"

#include <cmath>
#include <cstdint>

#include "skins/builtinglyphs.h"
#include "skins/skincolours.h"
#include "kernel/dib/qzdib.h"

namespace {

enum class Look { kThumb, kThumbStrip, kSilk, kMeterHorz, kMeterVert, kPanRing, kTrackIcons };

struct BuiltIn {
  int resource;
  Look look;
  int width, height;  // the whole image; strips hold `cells` cells side by side
  int cells;
};

// The cell index in a thumb strip is the state ThumbPixel gets, so this order has to match its
// tests for 1 and 2.
constexpr int kStates = 3;  // normal, hot, pressed
constexpr int kTrackIconCount = 8;
constexpr int kTrackIconSize = 36;

const BuiltIn kBuiltIns[] = {
    {104, Look::kThumb, 13, 19, 1},                    // vertical fader thumb
    {105, Look::kThumb, 26, 19, 1},                    // vertical stereo fader thumb
    {106, Look::kThumbStrip, 27 * kStates, 13, kStates},  // scrub and speed thumbs
    {107, Look::kThumbStrip, 11 * kStates, 11, kStates},  // scrub-set and speed-set thumbs
    {108, Look::kSilk, 9, 64, 1},                      // vertical fader silk
    {178, Look::kMeterHorz, 128, 8, 1},
    {179, Look::kMeterVert, 8, 128, 1},
    {153, Look::kPanRing, 64, 64, 1},
    {193, Look::kPanRing, 32, 32, 1},
    {194, Look::kTrackIcons, kTrackIconSize * kTrackIconCount, kTrackIconSize, kTrackIconCount},
    {411, Look::kThumbStrip, 20 * kStates, 20, kStates},  // thumbs
    {413, Look::kThumbStrip, 20 * kStates, 20, kStates},  // automation thumbs
    {418, Look::kThumbStrip, 20 * kStates, 20, kStates},  // narrow thumbs
    {427, Look::kThumbStrip, 20 * kStates, 20, kStates},
    {419, Look::kThumbStrip, 20 * kStates, 20, kStates},  // skinny thumbs
    {420, Look::kThumbStrip, 20 * kStates, 20, kStates},
    {421, Look::kThumbStrip, 20 * kStates, 20, kStates},  // skinny faders
    {422, Look::kThumbStrip, 20 * kStates, 20, kStates},
    {423, Look::kThumbStrip, 20 * kStates, 20, kStates},
};

const BuiltIn* Find(int resource) {
  if (resource <= 0) return nullptr;
  for (const BuiltIn& b : kBuiltIns) {
    if (b.resource == resource) return &b;
  }
  return nullptr;
}

// Pixels are premultiplied BGRA, top row first.
uint32_t Pixel(COLORREF colour, int alpha = 255) {
  // The painters use just two alphas, 255 and 0; 0 yields the zero word of a transparent
  // premultiplied pixel.
  const uint32_t r = GetRValue(colour) * alpha / 255, g = GetGValue(colour) * alpha / 255,
                 b = GetBValue(colour) * alpha / 255;
  return static_cast<uint32_t>(alpha) << 24 | r << 16 | g << 8 | b;
}

COLORREF Shade(COLORREF colour, int delta) {
  // Clamping keeps a dark channel from wrapping round: on a meter's edge the red colour's green
  // part, 0x20 - 60, becomes 0.
  auto channel = [delta](int v) { return v + delta < 0 ? 0 : v + delta > 255 ? 255 : v + delta; };
  return RGB(channel(GetRValue(colour)), channel(GetGValue(colour)), channel(GetBValue(colour)));
}

// A raised knob with a grip line across its middle; `state` lightens (hot)
// or darkens (pressed) the face.
uint32_t ThumbPixel(int x, int y, int w, int h, int state) {
  const COLORREF face = Shade(RGB(0xC8, 0xC8, 0xC8), state == 1 ? 24 : state == 2 ? -40 : 0);
  // The light edge is tested first, so it wins the top right and bottom left corners from the dark
  // edge.
  if (x == 0 || y == 0) return Pixel(RGB(0xFF, 0xFF, 0xFF));
  if (x == w - 1 || y == h - 1) return Pixel(RGB(0x40, 0x40, 0x40));
  if (x == w - 2 || y == h - 2) return Pixel(Shade(face, -48));
  // In the 13 by 19 thumb the grip is row 9, columns 2 to 10.
  if (y == h / 2 && x > 1 && x < w - 2) return Pixel(RGB(0x20, 0x20, 0x20));
  return Pixel(face);
}

// The groove a fader thumb runs in: dark in the middle, lit at its edges.
uint32_t SilkPixel(int x, int w) {
  // At width 9 the groove takes columns 3, 4 and 5; the columns beside it are transparent.
  const int middle = w / 2;
  if (x == middle - 1) return Pixel(RGB(0x50, 0x50, 0x50));
  if (x == middle) return Pixel(RGB(0x10, 0x10, 0x10));
  if (x == middle + 1) return Pixel(RGB(0xE0, 0xE0, 0xE0));
  return Pixel(RGB(0, 0, 0), 0);
}

// Green up to 70 % of the scale, yellow to 85 %, red above.
uint32_t MeterPixel(double level, bool edge) {
  COLORREF colour = level < 0.70 ? RGB(0x20, 0xC0, 0x40) : level < 0.85 ? RGB(0xF0, 0xD0, 0x20) : RGB(0xE8, 0x20, 0x20);
  return Pixel(edge ? Shade(colour, -60) : colour);
}

uint32_t PanRingPixel(int x, int y, int w, int h) {
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  const double radius = (w < h ? w : h) / 2.0 - 0.5;
  const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
  if (d > radius) return Pixel(RGB(0, 0, 0), 0);
  if (d > radius - 2) return Pixel(RGB(0x90, 0x90, 0x90));
  // An even size puts the centre between two pixels, 31.5 for 64, so the limit of 0.6 gives lines
  // two pixels wide; with 0.5 there would be none.
  if (std::fabs(x - cx) < 0.6 || std::fabs(y - cy) < 0.6) return Pixel(RGB(0x60, 0x60, 0x60));
  return Pixel(RGB(0x30, 0x30, 0x30));
}

// Eight rounded squares in the track colours, each with its number of bars.
uint32_t TrackIconPixel(int x, int y) {
  const int icon = x / kTrackIconSize;
  const int ix = x % kTrackIconSize, iy = y;
  const int inset = 3, corner = 5;
  const int left = inset, right = kTrackIconSize - 1 - inset, top = inset, bottom = kTrackIconSize - 1 - inset;
  if (ix < left || ix > right || iy < top || iy > bottom) return Pixel(RGB(0, 0, 0), 0);
  const int dx = ix < left + corner ? left + corner - ix : ix > right - corner ? ix - (right - corner) : 0;
  const int dy = iy < top + corner ? top + corner - iy : iy > bottom - corner ? iy - (bottom - corner) : 0;
  if (dx * dx + dy * dy > corner * corner) return Pixel(RGB(0, 0, 0), 0);
  // Counts on the eight track colours having consecutive indexes from kEnvelopeTrackColour1.
  const COLORREF colour = SkinColors_LiveSet().envelope.colours[kEnvelopeTrackColour1 + icon];
  const int bars = icon + 1, barWidth = 2, gap = 1;
  // The last bar has no gap after it: icon 7 has 8 bars, 8 * 3 - 1 = 23 pixels, starting at (36 -
  // 23) / 2 = 6.
  const int span = bars * (barWidth + gap) - gap;
  const int barLeft = (kTrackIconSize - span) / 2;
  const int offset = ix - barLeft;
  // The test for offset >= 0 is needed because a negative offset has a remainder of 0 or less,
  // which would pass the bar width test.
  if (iy > 10 && iy < kTrackIconSize - 10 && offset >= 0 && offset < span && offset % (barWidth + gap) < barWidth) {
    return Pixel(RGB(0xFF, 0xFF, 0xFF));
  }
  return Pixel(colour);
}

uint32_t PixelOf(const BuiltIn& b, int x, int y) {
  const int cellWidth = b.width / b.cells;
  switch (b.look) {
    case Look::kThumb:
      return ThumbPixel(x, y, b.width, b.height, 0);
    case Look::kThumbStrip:
      // The quotient of x and the cell width is the state, the remainder the column inside the
      // cell.
      return ThumbPixel(x % cellWidth, y, cellWidth, b.height, x / cellWidth);
    case Look::kSilk:
      return SilkPixel(x, b.width);
    case Look::kMeterHorz:
      return MeterPixel(static_cast<double>(x) / (b.width - 1), y == 0 || y == b.height - 1);
    case Look::kMeterVert:
      // Rows count downwards while the level rises, so the bottom row is level 0 and the top row
      // level 1.
      return MeterPixel(static_cast<double>(b.height - 1 - y) / (b.height - 1), x == 0 || x == b.width - 1);
    case Look::kPanRing:
      return PanRingPixel(x, y, b.width, b.height);
    case Look::kTrackIcons:
      return TrackIconPixel(x, y);
  }
  return 0;
}

}  // namespace

BOOL SkinBuiltIn_Has(int resource) { return Find(resource) != nullptr || SkinBuiltInGlyphs_Has(resource); }

HBITMAP SkinBuiltIn_Create(int resource, int* width, int* height) {
  const BuiltIn* b = Find(resource);
  // The null is the cell count, which this function does not report.
  if (!b) return SkinBuiltInGlyphs_Create(resource, width, height, nullptr);
  BITMAPINFO info = QzDib_TopDownInfo(b->width, b->height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < b->height; ++y) {
    for (int x = 0; x < b->width; ++x) pixels[y * b->width + x] = PixelOf(*b, x, y);
  }
  GdiFlush();
  // Sizes are written only on success, and either pointer may be null.
  if (width) *width = b->width;
  if (height) *height = b->height;
  return bitmap;
}
