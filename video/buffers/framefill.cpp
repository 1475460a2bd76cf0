/*
 * Paints what lies outside a fitted picture, within a clip region, and blends the picture's partly
 * covered edge pixels toward the same colour. Positions go from 18.14 to whole pixels, are cut to
 * the region and are flipped to memory order last. With outer rounding the fades stay inside the
 * rounded picture bounds and the fills outside them, so neither overwrites the other.
 */
#include "video/buffers/framefill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kernel/dib/qzdibfill.h"
#include "kernel/dib/qzdibops.h"

namespace {

constexpr DWORD kFrameFillMode = 3;

// Positions may be negative: a picture that starts half a pixel left of the frame (-8,192) floors
// to -1 and ceils to 0.
int32_t FloorPixel(int32_t fixed) { return static_cast<int32_t>(std::floor(fixed / double(kFixedOnePixel))); }
int32_t CeilPixel(int32_t fixed) { return static_cast<int32_t>(std::ceil(fixed / double(kFixedOnePixel))); }

struct FrameRows {
  const BITMAPINFOHEADER* header;
  void* pixels;
  int stride;
  int height;
  bool bottomUp;
  // Rows counted from the first shown to the kernel's rows in memory order.
  RECT ToMemory(LONG left, LONG top, LONG right, LONG bottom) const {
    if (!bottomUp) return RECT{left, top, right, bottom};
    // In a bottom-up frame of 480 rows the first row shown, 0 to 1, is memory row 479 to 480.
    return RECT{left, height - bottom, right, height - top};
  }
};

}  // namespace

int Frame_FillOutsideRect(const BITMAPINFOHEADER* header, void* pixels, int stride, const RECT* picture,
                          const RECT* region, const float colour[4], int outerRounding) {
  if (!header || !picture || !colour) return 0;
  const int32_t width = header->biWidth, height = std::abs(header->biHeight);
  if (width <= 0 || height <= 0) return 0;
  FrameRows frame{header, pixels, stride, height, header->biHeight > 0};
  const RECT whole{0, 0, width * kFixedOnePixel, height * kFixedOnePixel};
  const RECT& clip = region ? *region : whole;
  // The region in whole pixels, every pixel it touches, within the frame.
  const LONG rl = std::clamp<LONG>(FloorPixel(clip.left), 0, width);
  const LONG rt = std::clamp<LONG>(FloorPixel(clip.top), 0, height);
  // A region that ends at 3.5 still includes pixel 3, because its end rounds up to 4.
  const LONG rr = std::clamp<LONG>(CeilPixel(clip.right), rl, width);
  const LONG rb = std::clamp<LONG>(CeilPixel(clip.bottom), rt, height);
  if (rr <= rl || rb <= rt) return 0;
  LONG l, t, r, b;
  if (outerRounding) {
    l = FloorPixel(picture->left);
    t = FloorPixel(picture->top);
    r = CeilPixel(picture->right);
    b = CeilPixel(picture->bottom);
  } else {
    // Inward bounds can cross: a picture from 1.25 to 1.75 gives l = 2 and r = 1. The left and
    // right fills then overlap and no gap is left between them.
    l = CeilPixel(picture->left);
    t = CeilPixel(picture->top);
    r = FloorPixel(picture->right);
    b = FloorPixel(picture->bottom);
  }
  int changed = 0;
  auto fade = [&](LONG x0, LONG y0, LONG x1, LONG y1, double uncovered) {
    x0 = std::max(x0, rl), x1 = std::min(x1, rr), y0 = std::max(y0, rt), y1 = std::min(y1, rb);
    if (x1 <= x0 || y1 <= y0 || !(uncovered > 0.0)) return;
    const RECT rect = frame.ToMemory(x0, y0, x1, y1);
    const float fraction = static_cast<float>(uncovered);
    // A failed kernel call leaves changed as it was, and the remaining strips are still tried.
    if (SUCCEEDED(QzDibFadeToColor(header, pixels, &rect, stride, colour, fraction, kFrameFillMode))) changed = 1;
  };
  auto fill = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
    x0 = std::max(x0, rl), x1 = std::min(x1, rr), y0 = std::max(y0, rt), y1 = std::min(y1, rb);
    if (x1 <= x0 || y1 <= y0) return;
    const RECT rect = frame.ToMemory(x0, y0, x1, y1);
    if (SUCCEEDED(QzDibFillRect(header, pixels, &rect, stride, colour, kFrameFillMode))) changed = 1;
  };
  if (outerRounding && r > l && b > t) {
    // Edge rows and columns the picture covers in part take the fill colour
    // by the part it leaves uncovered; a picture within one row or column
    // leaves what its two edges leave together.
    const double one = kFixedOnePixel;
    const double top = (picture->top - t * one) / one, bottom = (b * one - picture->bottom) / one;
    const double left = (picture->left - l * one) / one, right = (r * one - picture->right) / one;
    if (b - t == 1) {
      fade(l, t, r, b, top + bottom);
    } else {
      // A corner pixel takes the row fade and then the column fade: with top = 0.5 and left = 0.25
      // it keeps 0.5 * 0.75 = 0.375 of the picture, the share of its area that is covered.
      fade(l, t, r, t + 1, top);
      fade(l, b - 1, r, b, bottom);
    }
    if (r - l == 1) {
      fade(l, t, r, b, left + right);
    } else {
      fade(l, t, l + 1, b, left);
      fade(r - 1, t, r, b, right);
    }
  }
  // Each strip is cut to the region in fill and dropped when empty, so a picture wholly outside
  // the region leads to the whole region being filled.
  fill(rl, rt, rr, std::min(t, rb));       // above
  fill(rl, std::max(b, rt), rr, rb);       // below
  fill(rl, t, std::min(l, rr), b);         // left
  fill(std::max(r, rl), t, rr, b);         // right
  return changed;
}
