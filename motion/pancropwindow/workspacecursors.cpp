#include "motion/pancropwindow/workspacecursors.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kSide = 32;
constexpr int kRowBytes = kSide / 8;
constexpr int kHotSpot = 1;
// The pen: a stroke from its tip (the hot spot) down to the right.
constexpr double kPenEnd = 17.0;
constexpr double kPenInk = 1.1;  // half-width of the black stroke past the nib
// The mark's box, below and right of the pen.
constexpr int kMarkLeft = 19, kMarkTop = 19, kMarkSide = 11;

// The magnifier: a lens round its centre (the hot spot) and a handle.
constexpr int kLensCentre = 10;
constexpr double kLensRadius = 7.0, kLensRim = 1.6;
constexpr double kHandleEnd = 26.0, kHandleHalf = 1.8;
constexpr int kSignHalf = 3;

enum Ink : char { kClear = ' ', kWhite = '.', kBlack = '#' };

constexpr double kNibLength = 7.0;   // the tip widens over this length
constexpr double kOutlineWidth = 1.2;

// The ink of the pen at a pixel: its stroke from the tip at the hot spot
// along the diagonal, pointed at the tip and widening over the nib.
char PenInk(double x, double y) {
  const double along = ((x - kHotSpot) + (y - kHotSpot)) / std::sqrt(2.0);
  const double length = (kPenEnd - kHotSpot) * std::sqrt(2.0);
  if (along < -kOutlineWidth || along > length + kOutlineWidth) return ' ';
  const double across = std::fabs((x - kHotSpot) - (y - kHotSpot)) / std::sqrt(2.0);
  const double half = kPenInk * std::fmin(1.0, std::fmax(0.0, along) / kNibLength) + 0.5;
  if (along >= 0 && along <= length && across <= half) return '#';
  return across <= half + kOutlineWidth && along <= length + kOutlineWidth ? '.' : ' ';
}

// Whether the mark of the kind inks the cell (mx, my) of its box.
bool MarkInk(int kind, int mx, int my) {
  const int c = kMarkSide / 2;
  const bool bar = my >= c - 1 && my <= c + 1, post = mx >= c - 1 && mx <= c + 1;
  switch (kind) {
    case kPenCursorAdd: return bar || post;
    case kPenCursorDelete: return bar;
    case kPenCursorClose: {
      const double r = std::hypot(mx - c, my - c);
      return r >= c - 2.2 && r <= c + 0.4;
    }
    case kPenCursorAddOnSegment:  // a plus over a line
      return ((bar || post) && my <= kMarkSide - 3) || my == kMarkSide - 1;
    case kPenCursorTangent:  // a handle: a line with a dot at each end
      return (my == c && mx >= 1 && mx <= kMarkSide - 2) || (std::hypot(mx - 1, my - c) <= 1.5) ||
             (std::hypot(mx - (kMarkSide - 2), my - c) <= 1.5);
    default: return false;
  }
}

bool IsZoom(int kind) { return kind == kZoomCursorIn || kind == kZoomCursorOut; }

char MagnifierInk(int kind, int x, int y) {
  const double dx = x - kLensCentre, dy = y - kLensCentre, r = std::hypot(dx, dy);
  const bool sign = (std::abs(dy) <= 0 && std::abs(dx) <= kSignHalf) ||
                    (kind == kZoomCursorIn && std::abs(dx) <= 0 && std::abs(dy) <= kSignHalf);
  const double along = (dx + dy) / std::sqrt(2.0), across = std::fabs(dx - dy) / std::sqrt(2.0);
  const double handleStart = kLensRadius, handleEnd = (kHandleEnd - kLensCentre) * std::sqrt(2.0);
  const bool handle = along >= handleStart && along <= handleEnd && across <= kHandleHalf;
  if (std::fabs(r - kLensRadius) <= kLensRim || handle || sign) return kBlack;
  if (r < kLensRadius) return kWhite;  // the glass
  if (std::fabs(r - kLensRadius) <= kLensRim + 1.0) return kWhite;
  if (along >= handleStart && along <= handleEnd + 1.0 && across <= kHandleHalf + 1.0) return kWhite;
  return kClear;
}

void Draw(int kind, char rows[kSide][kSide + 1]) {
  if (IsZoom(kind)) {
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) rows[y][x] = MagnifierInk(kind, x, y);
      rows[y][kSide] = '\0';
    }
    return;
  }
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      char ink = PenInk(x, y);
      const int mx = x - kMarkLeft, my = y - kMarkTop;
      if (kind != kPenCursorPlain && mx >= -1 && my >= -1 && mx <= kMarkSide && my <= kMarkSide) {
        const bool inside = mx >= 0 && my >= 0 && mx < kMarkSide && my < kMarkSide;
        if (inside && MarkInk(kind, mx, my)) {
          ink = kBlack;
        } else if (ink == kClear) {
          // A white ground round the mark keeps it legible on any picture.
          for (int dy = -1; dy <= 1 && ink == kClear; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = mx + dx, ny = my + dy;
              if (nx >= 0 && ny >= 0 && nx < kMarkSide && ny < kMarkSide && MarkInk(kind, nx, ny)) ink = kWhite;
            }
        }
      }
      rows[y][x] = ink;
    }
    rows[y][kSide] = '\0';
  }
}

}  // namespace

bool WorkspaceCursors_Picture(int kind, char rows[32][33]) {
  if (kind < 0 || kind >= kPenCursorCount || !rows) return false;
  Draw(kind, rows);
  return true;
}

HCURSOR WorkspaceCursors_Get(WorkspacePenCursors* set, int kind) {
  if (!set || kind < 0 || kind >= kPenCursorCount) return nullptr;
  if (set->cursors[kind]) return set->cursors[kind];
  char rows[kSide][kSide + 1];
  Draw(kind, rows);
  // Monochrome masks: AND 1 where the screen shows through, XOR 1 for white.
  BYTE andMask[kSide * kRowBytes], xorMask[kSide * kRowBytes];
  std::memset(andMask, 0, sizeof(andMask));
  std::memset(xorMask, 0, sizeof(xorMask));
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
      if (rows[y][x] == kClear) andMask[y * kRowBytes + x / 8] |= bit;
      if (rows[y][x] == kWhite) xorMask[y * kRowBytes + x / 8] |= bit;
    }
  const int hot = IsZoom(kind) ? kLensCentre : kHotSpot;
  set->cursors[kind] = CreateCursor(GetModuleHandleW(nullptr), hot, hot, kSide, kSide, andMask, xorMask);
  return set->cursors[kind];
}

void WorkspaceCursors_Free(WorkspacePenCursors* set) {
  if (!set) return;
  for (HCURSOR& c : set->cursors) {
    if (c) DestroyCursor(c);
    c = nullptr;
  }
}
