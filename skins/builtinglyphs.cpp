/*
 * Draws strips of small button pictures in memory, one computed pixel at a time, and returns them
 * as bitmaps. A fixed table maps a resource id to a strip's look, cell size, cell count and tint.
 * SkinBuiltInGlyphs_Create finds the row, makes a 32-bit DIB section and asks PixelOf for each
 * pixel; PixelOf splits x into a cell and an offset and hands them to the painter of that look.
 * The painters depend on nothing but their arguments and constants, so pixels can be drawn in any
 * order and nothing is kept between calls.
 */
#include "skins/builtinglyphs.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "kernel/dib/qzdib.h"

namespace {

enum class BuiltinGlyphsLook {
  kPictograms,     // a distinct pictogram per cell
  kDockButtons,    // close, maximise, restore, gripper
  kBlocks,         // rounded blocks of one colour, in normal, hot, pressed and disabled shades
  kSwatches,       // white rounded squares for the track colours to tint
  kCrossFades,     // fade-in and fade-out curves of rising curvature
  kPlayhead,       // a downward triangle over a line
  kSpeakers,       // a speaker cone per cell, lit and unlit
  kEnvelopeHandles,  // round handles, plain and selected
};

// One row of the strip table. Cells are square, so `cell` is both the strip's height and the width
// of one picture; a strip is cell * cells pixels wide, such as 16 * 216 = 3456 for resource 400.
struct BuiltinGlyphsStrip {
  int resource;
  BuiltinGlyphsLook look;
  int cell;
  int cells;
  // Read by the pictogram, block, play head and handle painters; the other looks use fixed
  // colours.
  COLORREF tint;
};

constexpr COLORREF kInk = RGB(0x30, 0x30, 0x30);
// The main strip covers every image index the command button tables use.
constexpr int kMainButtonCells = 216;

const BuiltinGlyphsStrip kStrips[] = {
    {400, BuiltinGlyphsLook::kPictograms, 16, kMainButtonCells, kInk},  // main buttons
    {204, BuiltinGlyphsLook::kPictograms, 16, 16, kInk},               // other buttons
    {401, BuiltinGlyphsLook::kPictograms, 16, 8, RGB(0x20, 0x50, 0x90)},  // script buttons
    {402, BuiltinGlyphsLook::kPictograms, 16, 24, kInk},               // track buttons
    {417, BuiltinGlyphsLook::kPictograms, 12, 24, kInk},               // tiny track buttons
    {404, BuiltinGlyphsLook::kPictograms, 18, 16, kInk},               // stock menu buttons
    {403, BuiltinGlyphsLook::kPictograms, 16, 16, kInk},               // explorer buttons
    {222, BuiltinGlyphsLook::kPictograms, 16, 4, kInk},                // explorer disc-database buttons
    {223, BuiltinGlyphsLook::kPictograms, 16, 4, kInk},                // explorer custom buttons
    {405, BuiltinGlyphsLook::kPictograms, 16, 16, RGB(0x80, 0x60, 0x10)},  // explorer icons
    {406, BuiltinGlyphsLook::kPictograms, 16, 8, kInk},                // video motion buttons
    {415, BuiltinGlyphsLook::kPictograms, 16, 8, kInk},                // event pan/crop buttons
    {568, BuiltinGlyphsLook::kPictograms, 32, 8, kInk},                // track view glyphs
    {412, BuiltinGlyphsLook::kDockButtons, 10, 4, kInk},
    {173, BuiltinGlyphsLook::kBlocks, 22, 4, RGB(0x40, 0x70, 0xC0)},   // bus blocks
    {174, BuiltinGlyphsLook::kBlocks, 22, 4, RGB(0x40, 0xA0, 0x50)},   // FX blocks
    {516, BuiltinGlyphsLook::kBlocks, 22, 4, RGB(0xC0, 0x80, 0x30)},   // input bus blocks
    {424, BuiltinGlyphsLook::kBlocks, 16, 4, RGB(0x40, 0x70, 0xC0)},
    {425, BuiltinGlyphsLook::kBlocks, 16, 4, RGB(0x40, 0xA0, 0x50)},
    {517, BuiltinGlyphsLook::kBlocks, 16, 4, RGB(0xC0, 0x80, 0x30)},
    {426, BuiltinGlyphsLook::kSwatches, 16, 8, 0},                     // channel list colours
    {103, BuiltinGlyphsLook::kSwatches, 25, 8, 0},                     // track colours
    {563, BuiltinGlyphsLook::kCrossFades, 50, 8, kInk},
    {110, BuiltinGlyphsLook::kPlayhead, 17, 2, RGB(0xD0, 0x20, 0x20)},
    {152, BuiltinGlyphsLook::kSpeakers, 25, 6, kInk},
    {192, BuiltinGlyphsLook::kSpeakers, 9, 6, kInk},
    {114, BuiltinGlyphsLook::kEnvelopeHandles, 32, 2, RGB(0x20, 0x40, 0xE0)},
};

const BuiltinGlyphsStrip* BuiltinGlyphsFind(int resource) {
  for (const BuiltinGlyphsStrip& s : kStrips) {
    if (s.resource == resource) return &s;
  }
  return nullptr;
}

uint32_t BuiltinGlyphsPixel(COLORREF colour, int alpha = 255) {
  // Scales each channel by alpha, as premultiplied pixels need: 200 at alpha 128 becomes 200 * 128
  // / 255 = 100. The default alpha of 255 leaves the channels as they are.
  const uint32_t r = GetRValue(colour) * alpha / 255, g = GetGValue(colour) * alpha / 255,
                 b = GetBValue(colour) * alpha / 255;
  // COLORREF keeps red in its low byte while the DIB word wants blue there, so the channels are
  // put together afresh.
  return static_cast<uint32_t>(alpha) << 24 | r << 16 | g << 8 | b;
}
constexpr uint32_t kClear = 0;

COLORREF BuiltinGlyphsShade(COLORREF colour, int delta) {
  // Clamps to 0..255, since RGB would cut a value outside that range down to its low byte: 0x30 -
  // 70 = -22 has to become 0, not 234.
  auto channel = [delta](int v) { return v + delta < 0 ? 0 : v + delta > 255 ? 255 : v + delta; };
  return RGB(channel(GetRValue(colour)), channel(GetGValue(colour)), channel(GetBValue(colour)));
}

// Coordinates of a cell pixel scaled to 0..1 over the cell's inner area.
struct Unit {
  double x, y;
};
// Leaves a margin of two pixels, or one in cells smaller than 16. In a 16-pixel cell the span is
// 15 - 4 = 11, so x = 2 maps to 0 and x = 13 to 1; margin pixels land outside 0..1 and Inside
// turns them away.
Unit ToUnit(int x, int y, int size) {
  const double inset = size >= 16 ? 2.0 : 1.0;
  const double span = size - 1 - 2 * inset;
  return Unit{(x - inset) / span, (y - inset) / span};
}
bool Inside(const Unit& u) { return u.x >= 0 && u.x <= 1 && u.y >= 0 && u.y <= 1; }

// Sixteen pictograms; the index picks one, and each further run of sixteen
// marks its pictures by the bits of the run's number (mirrored, a corner dot,
// flipped upside down, a bar underneath) so that every cell stays distinct.
bool PictogramInk(int shape, Unit u, double stroke) {
  // Offsets from the cell's centre, -0.5 to 0.5, with y growing downwards.
  const double cx = u.x - 0.5, cy = u.y - 0.5;
  const double r = std::sqrt(cx * cx + cy * cy);
  switch (shape) {
    case 0: return std::fabs(cx) < 0.45 && std::fabs(cy) < 0.45 && (std::fabs(cx) > 0.45 - stroke || std::fabs(cy) > 0.45 - stroke);
    case 1: return r < 0.42;
    // The half-height shrinks evenly from 0.45 at x = 0.15 to 0 at x = 0.85.
    case 2: return u.x > 0.15 && u.x < 0.85 && std::fabs(cy) < 0.5 * (0.85 - u.x) / 0.7 * 0.9;  // play
    case 3: return std::fabs(cy) < 0.42 && ((u.x > 0.15 && u.x < 0.4) || (u.x > 0.6 && u.x < 0.85));  // pause
    case 4: return std::fabs(cx) < 0.35 && std::fabs(cy) < 0.35;  // stop
    // The two diagonals are the points where |cx| and |cy| are nearly equal; the limit on r trims
    // their ends.
    case 5: return std::fabs(std::fabs(cx) - std::fabs(cy)) < stroke * 0.8 && r < 0.55;  // cross
    case 6: return (std::fabs(cx) < stroke / 2 || std::fabs(cy) < stroke / 2) && std::fabs(cx) < 0.42 && std::fabs(cy) < 0.42;
    // A line with a wedge on it, reaching 0.4 to each side at x = 0.1 and narrowing to nothing at
    // the centre; the next three cases put the wedge at the right, the top and the bottom.
    case 7: return (std::fabs(cy) < stroke / 2 && u.x > 0.1 && u.x < 0.9) || (u.x < 0.5 && std::fabs(cy) < 0.4 * (0.5 - u.x) / 0.4 && u.x > 0.1);
    case 8: return (std::fabs(cy) < stroke / 2 && u.x > 0.1 && u.x < 0.9) || (u.x > 0.5 && std::fabs(cy) < 0.4 * (u.x - 0.5) / 0.4 && u.x < 0.9);
    case 9: return (std::fabs(cx) < stroke / 2 && u.y > 0.1 && u.y < 0.9) || (u.y < 0.5 && std::fabs(cx) < 0.4 * (0.5 - u.y) / 0.4 && u.y > 0.1);
    case 10: return (std::fabs(cx) < stroke / 2 && u.y > 0.1 && u.y < 0.9) || (u.y > 0.5 && std::fabs(cx) < 0.4 * (u.y - 0.5) / 0.4 && u.y < 0.9);
    case 11: return std::fabs(cx) + std::fabs(cy) < 0.45;  // diamond
    case 12: return r < 0.45 && r > 0.45 - stroke;  // ring
    case 13: return std::fabs(cx) < 0.42 && (std::fabs(cy) < stroke / 2 || std::fabs(cy - 0.3) < stroke / 2 || std::fabs(cy + 0.3) < stroke / 2);  // list
    // Two slanted strokes that meet near (0.4, 0.85): one comes down from (0.1, 0.55), the other
    // climbs to (0.9, 0.25).
    case 14: return (std::fabs(u.y - (0.55 + (u.x - 0.1))) < stroke && u.x > 0.1 && u.x < 0.4) ||
                    (std::fabs(u.y - (0.85 - (u.x - 0.4) * 1.2)) < stroke && u.x >= 0.4 && u.x < 0.9);  // tick
    default: return (u.y > 0.3 && u.y < 0.85 && std::fabs(cx) < 0.45) || (u.y > 0.18 && u.y <= 0.3 && u.x > 0.05 && u.x < 0.45);  // folder
  }
}

uint32_t PictogramPixel(const BuiltinGlyphsStrip& s, int cell, int x, int y) {
  Unit u = ToUnit(x, y, s.cell);
  if (!Inside(u)) return kClear;
  // The shape is cell % 16 and the marks are the bits of cell / 16. Cell 215, the last of the main
  // strip, is shape 7 with variant 13 = 8 + 4 + 1: a bar, flipped and mirrored.
  const int variant = cell / 16;
  const double stroke = s.cell >= 16 ? 0.16 : 0.22;
  // Bar and dot are tested before u is mirrored or flipped, so they stay at the bottom and in the
  // lower right corner whichever way the picture turns.
  if ((variant & 8) && u.y > 1 - stroke && u.x > 0.2 && u.x < 0.8) return BuiltinGlyphsPixel(BuiltinGlyphsShade(s.tint, 60));
  if ((variant & 2) && u.x > 0.8 && u.y > 0.8) return BuiltinGlyphsPixel(BuiltinGlyphsShade(s.tint, 60));
  if (variant & 1) u.x = 1 - u.x;
  if (variant & 4) u.y = 1 - u.y;
  return PictogramInk(cell % 16, u, stroke) ? BuiltinGlyphsPixel(s.tint) : kClear;
}

uint32_t DockButtonPixel(int cell, int x, int y, int size) {
  const int last = size - 1;
  switch (cell) {
    case kDockGlyphClose:
      // With size 10, `last` is 9 and the two diagonals run over columns 1 to 8.
      return (x == y || x == last - y) && x > 0 && x < last ? BuiltinGlyphsPixel(kInk) : kClear;
    case kDockGlyphMaximize:
      return (x == 1 || x == last - 1 || y == 1 || y == 2 || y == last - 1) && x >= 1 && x <= last - 1 && y >= 1 &&
                     y <= last - 1
                 ? BuiltinGlyphsPixel(kInk)
                 : kClear;
    case kDockGlyphRestore: {
      // The rear window has no bottom edge and its left edge stops at y = 3, because the front
      // window begins at y = 4.
      const bool back = (y == 1 || x == last - 1 || (x == 3 && y <= 3)) && x >= 3 && y >= 1 && x <= last - 1 && y <= last - 3;
      const bool front = (y == 4 || y == last - 1 || x == 1 || x == last - 3) && x >= 1 && x <= last - 3 && y >= 4 && y <= last - 1;
      return back || front ? BuiltinGlyphsPixel(kInk) : kClear;
    }
    default:  // gripper: a raised line
      if (y == size / 2 - 1 && x > 0 && x < last) return BuiltinGlyphsPixel(RGB(0xFF, 0xFF, 0xFF));
      if (y == size / 2 && x > 0 && x < last) return BuiltinGlyphsPixel(RGB(0x80, 0x80, 0x80));
      return kClear;
  }
}

// Measures how far a pixel lies past the centre of its corner's arc; dx and dy are 0 along the
// straight sides. At size 16 the corner is 3: pixel (0, 0) gives 9 + 9 = 18, more than 9, and is
// clear; (1, 1) gives 8, more than 4, and is edge.
uint32_t RoundedBox(int x, int y, int size, COLORREF face, COLORREF edge) {
  const int last = size - 1, corner = size >= 16 ? 3 : 2;
  const int dx = x < corner ? corner - x : x > last - corner ? x - (last - corner) : 0;
  const int dy = y < corner ? corner - y : y > last - corner ? y - (last - corner) : 0;
  const int d2 = dx * dx + dy * dy;
  if (d2 > corner * corner) return kClear;
  if (x == 0 || y == 0 || x == last || y == last || d2 > (corner - 1) * (corner - 1)) return BuiltinGlyphsPixel(edge);
  return BuiltinGlyphsPixel(face);
}

uint32_t BlockPixel(const BuiltinGlyphsStrip& s, int cell, int x, int y) {
  // normal, hot, pressed, disabled
  const int deltas[4] = {0, 40, -40, 0};
  COLORREF face = BuiltinGlyphsShade(s.tint, deltas[cell & 3]);
  // Disabled blocks are grey whatever the strip's tint. The face has to be replaced before the
  // return, as the edge is shaded from it.
  if ((cell & 3) == 3) face = RGB(0xA0, 0xA0, 0xA0);
  return RoundedBox(x, y, s.cell, face, BuiltinGlyphsShade(face, -70));
}

uint32_t CrossFadePixel(int cell, int x, int y, int size) {
  // Cells alternate fade-in and fade-out; every pair bends further.
  const double t = static_cast<double>(x) / (size - 1);
  // Integer division gives both cells of a pair the same exponent: 0.35, 0.9, 1.45 and 2.0 for the
  // eight cells in the table.
  const double power = 0.35 + 0.55 * (cell / 2);
  double level = std::pow(t, power);
  if (cell & 1) level = 1 - level;
  // Level 1 lands on row 1 and level 0 on row size - 2, which leaves room for the extra pixel
  // above and below the curve.
  const int curveY = static_cast<int>(std::lround((1 - level) * (size - 3))) + 1;
  return std::abs(y - curveY) <= 1 ? BuiltinGlyphsPixel(kInk) : kClear;
}

uint32_t PlayheadPixel(const BuiltinGlyphsStrip& s, int cell, int x, int y) {
  const int mid = s.cell / 2;
  const COLORREF colour = cell ? BuiltinGlyphsShade(s.tint, 50) : s.tint;
  // In a 17-pixel cell the triangle spans columns 0 to 16 in row 0 and 7 to 9 in row 7; below it
  // just the centre line remains.
  if (y < mid && std::abs(x - mid) <= mid - y) return BuiltinGlyphsPixel(colour);
  return x == mid ? BuiltinGlyphsPixel(colour) : kClear;
}

uint32_t SpeakerPixel(const BuiltinGlyphsStrip& s, int cell, int x, int y) {
  const double c = (s.cell - 1) / 2.0;
  const double r = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
  const bool lit = (cell & 1) == 0;
  const COLORREF ring = lit ? RGB(0x20, 0x90, 0xE0) : RGB(0x70, 0x70, 0x70);
  if (r > c) return kClear;
  // The tests run from the outside inwards and rely on that order: beyond the disc, the dark rim,
  // the inner cone, then the ring between them.
  if (r > c - 1.5) return BuiltinGlyphsPixel(BuiltinGlyphsShade(ring, -50));
  if (r < c * 0.4) return BuiltinGlyphsPixel(lit ? RGB(0xF0, 0xF0, 0xF0) : RGB(0xB0, 0xB0, 0xB0));
  return BuiltinGlyphsPixel(ring);
}

uint32_t HandlePixel(const BuiltinGlyphsStrip& s, int cell, int x, int y) {
  const double c = (s.cell - 1) / 2.0;
  const double r = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
  // A 32-pixel cell has its centre at 15.5 and a handle of radius 6.4, so the rest of the cell
  // stays transparent.
  const double radius = s.cell / 5.0;
  if (r > radius) return kClear;
  if (r > radius - 1.2) return BuiltinGlyphsPixel(BuiltinGlyphsShade(s.tint, -60));
  return BuiltinGlyphsPixel(cell ? RGB(0xFF, 0xFF, 0xFF) : s.tint);
}

uint32_t PixelOf(const BuiltinGlyphsStrip& s, int x, int y) {
  // The strip is a single row of cells, so only x is split: with 16-pixel cells x = 35 is cell 2,
  // column 3.
  const int cell = x / s.cell, cx = x % s.cell;
  switch (s.look) {
    case BuiltinGlyphsLook::kPictograms: return PictogramPixel(s, cell, cx, y);
    case BuiltinGlyphsLook::kDockButtons: return DockButtonPixel(cell, cx, y, s.cell);
    case BuiltinGlyphsLook::kBlocks: return BlockPixel(s, cell, cx, y);
    case BuiltinGlyphsLook::kSwatches: return RoundedBox(cx, y, s.cell, RGB(0xFF, 0xFF, 0xFF), RGB(0xC0, 0xC0, 0xC0));
    case BuiltinGlyphsLook::kCrossFades: return CrossFadePixel(cell, cx, y, s.cell);
    case BuiltinGlyphsLook::kPlayhead: return PlayheadPixel(s, cell, cx, y);
    case BuiltinGlyphsLook::kSpeakers: return SpeakerPixel(s, cell, cx, y);
    case BuiltinGlyphsLook::kEnvelopeHandles: return HandlePixel(s, cell, cx, y);
  }
  return kClear;
}

}  // namespace

BOOL SkinBuiltInGlyphs_Has(int resource) { return BuiltinGlyphsFind(resource) != nullptr; }

// Returns null and leaves the outputs untouched for an unknown id or when the DIB section cannot
// be made. Any of the three output pointers may be null.
HBITMAP SkinBuiltInGlyphs_Create(int resource, int* width, int* height, int* cells) {
  const BuiltinGlyphsStrip* s = BuiltinGlyphsFind(resource);
  if (!s) return nullptr;
  const int w = s->cell * s->cells, h = s->cell;
  BITMAPINFO info = QzDib_TopDownInfo(w, h);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  // A 32-bit row has no padding, so y * w + x reaches a pixel directly, with y = 0 as the top row.
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pixels[y * w + x] = PixelOf(*s, x, y);
  }
  GdiFlush();
  if (width) *width = w;
  if (height) *height = h;
  if (cells) *cells = s->cells;
  return bitmap;
}
