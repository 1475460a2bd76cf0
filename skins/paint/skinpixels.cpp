/*
 * Reads and writes image pixels directly, and fills rectangles of a device context through GDI.
 * The compositing and tiling functions check formats and bounds before the first write, then find
 * their bytes through WSkyn_PixelAt, which checks nothing itself. Both composites share
 * CompositePixel, and the tiled functions share the offset reduction. An ellipse goes from a row's
 * geometry to a colour per pixel to premultiplied bytes. No state is kept between calls.
 */
#include "skins/paint/skinpixels.h"

#include <cmath>

#include "kernel/vocabulary/results.h"

namespace {

// The null and bits test comes first for a reason: Inside and WSkyn_PixelAt dereference the image
// without testing it.
bool Is32(const CQzDib* image) { return image && image->HasImage() && image->Header()->biBitCount == 32; }
bool Is24(const CQzDib* image) { return image && image->HasImage() && image->Header()->biBitCount == 24; }
// Reversed rectangles count as empty too, so widths and heights used after this test are above
// zero.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// k is the constant alpha on top of the source's own. Source colours are premultiplied, so they
// are added without another multiplication by sA.
void CompositePixel(int mode, BYTE* d, const BYTE* s, int k) {
  const int sA = s[3];
  if (mode == WSKYN_COMPOSITE_OVER && k == 255) {
    for (int c = 0; c < 4; ++c) {
      // With sA 128, d 200 and s 50, (127 * 200 + 127) >> 8 is 99, and adding 50 gives 149. The
      // clamp stops a sum above 255 from wrapping round in the byte.
      const int v = (((255 - sA) * d[c] + 127) >> 8) + s[c];
      d[c] = static_cast<BYTE>(v > 255 ? 255 : v);
    }
  } else if (mode == WSKYN_COMPOSITE_MASK && k == 255) {
    // Only the mask's alpha counts, not its colours: d 200 under sA 128 becomes 100. The
    // destination's old alpha is replaced, not multiplied.
    for (int c = 0; c < 3; ++c) d[c] = static_cast<BYTE>(d[c] * sA / 255);
    d[3] = static_cast<BYTE>(sA);
  } else {
    // k scales the source's weight and its premultiplied colour alike: sA 128 at k 128 weighs 64,
    // and a colour byte of 100 adds 50.
    const int t = sA * k / 255;
    for (int c = 0; c < 3; ++c) {
      const int v = ((d[c] * (255 - t) + 127) >> 8) + s[c] * k / 255;
      d[c] = static_cast<BYTE>(v > 255 ? 255 : v);
    }
    const int a = sA + (((255 - sA) * d[3] + 127) >> 8);
    d[3] = static_cast<BYTE>(a > 255 ? 255 : a);
  }
}

bool Inside(const CQzDib* image, const RECT& r) {
  return r.left >= 0 && r.top >= 0 && r.right <= image->Width() && r.bottom <= image->Height();
}

}  // namespace

// Precondition: the image has bits and (x, y) lies inside it. The pointer is writable even though
// the image is const.
BYTE* WSkyn_PixelAt(const CQzDib* image, int x, int y) {
  const BITMAPINFOHEADER* h = image->Header();
  // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, and (120 + 31) >> 3 is 18,
  // cut to 16.
  const int stride = ((h->biBitCount * h->biWidth + 31) >> 3) & ~3;
  BYTE* bits = image->GetBits();
  // A positive biHeight means the bottom row is stored first, so row 0 of a 10-row image is the
  // tenth in memory. A negative one means top row first.
  BYTE* row = h->biHeight >= 0 ? bits + static_cast<ptrdiff_t>(h->biHeight - 1 - y) * stride
                               : bits + static_cast<ptrdiff_t>(y) * stride;
  return row + x * (h->biBitCount / 8);
}

int WSkyn_ReduceOffset(int offset, int size) {
  if (size <= 0) return 0;
  // The C++ remainder takes the sign of the offset: -3 in a size of 10 gives -3, which becomes 7.
  const int r = offset % size;
  return r < 0 ? r + size : r;
}

HRESULT WSkyn_CompositeDib(int mode, CQzDib* destination, const CQzDib* source, BYTE alpha, const RECT& dstRect,
                           const RECT& srcRect) {
  if (!Is32(destination) || !Is32(source)) return E_INVALIDARG;
  if (mode != WSKYN_COMPOSITE_OVER && mode != WSKYN_COMPOSITE_MASK) return mode - 1;
  if (IsEmpty(dstRect) || IsEmpty(srcRect)) return QZSKYN_S_NOTHING;
  // Differing sizes are not scaled: the common size is taken from both top-left corners. The
  // bounds test comes after this trimming, so a rectangle may reach out of its image where the
  // other one cuts it short.
  const int w = Width(dstRect) < Width(srcRect) ? Width(dstRect) : Width(srcRect);
  const int h = Height(dstRect) < Height(srcRect) ? Height(dstRect) : Height(srcRect);
  const RECT d{dstRect.left, dstRect.top, dstRect.left + w, dstRect.top + h};
  const RECT s{srcRect.left, srcRect.top, srcRect.left + w, srcRect.top + h};
  if (!Inside(destination, d) || !Inside(source, s)) return E_INVALIDARG;
  for (int y = 0; y < h; ++y) {
    BYTE* dp = WSkyn_PixelAt(destination, d.left, d.top + y);
    const BYTE* sp = WSkyn_PixelAt(source, s.left, s.top + y);
    for (int x = 0; x < w; ++x) CompositePixel(mode, dp + 4 * x, sp + 4 * x, alpha);
  }
  return S_OK;
}

HRESULT WSkyn_CompositeDibTiled(int mode, CQzDib* destination, const CQzDib* source, const RECT& dstRect,
                                const RECT& srcRect, BYTE alpha, int xOffset, int yOffset) {
  if (!Is32(destination) || !Is32(source)) return E_INVALIDARG;
  if (mode != WSKYN_COMPOSITE_OVER && mode != WSKYN_COMPOSITE_MASK) return mode - 1;
  if (IsEmpty(dstRect) || IsEmpty(srcRect)) return QZSKYN_S_NOTHING;
  // Nothing is trimmed here, so both rectangles must lie wholly inside their images.
  if (!Inside(destination, dstRect) || !Inside(source, srcRect)) return E_INVALIDARG;
  const int sw = Width(srcRect), sh = Height(srcRect);
  // Reducing the offsets first keeps i - oy and j - ox small. With a tile 10 wide and offset 3,
  // column 0 reads source column 7 and column 3 reads column 0.
  const int ox = WSkyn_ReduceOffset(xOffset, sw), oy = WSkyn_ReduceOffset(yOffset, sh);
  for (int i = 0; i < Height(dstRect); ++i) {
    BYTE* dp = WSkyn_PixelAt(destination, dstRect.left, dstRect.top + i);
    const int sy = srcRect.top + WSkyn_ReduceOffset(i - oy, sh);
    for (int j = 0; j < Width(dstRect); ++j) {
      const int sx = srcRect.left + WSkyn_ReduceOffset(j - ox, sw);
      CompositePixel(mode, dp + 4 * j, WSkyn_PixelAt(source, sx, sy), alpha);
    }
  }
  return S_OK;
}

HRESULT WSkyn_TileDib(CQzDib* destination, const RECT& dstRect, const CQzDib* source, const RECT& srcRect,
                      int xOffset, int yOffset) {
  if (!Is32(destination) || !(Is32(source) || Is24(source))) return E_INVALIDARG;
  if (IsEmpty(dstRect) || IsEmpty(srcRect)) return QZSKYN_S_NOTHING;
  if (!Inside(destination, dstRect) || !Inside(source, srcRect)) return E_INVALIDARG;
  const int sw = Width(srcRect), sh = Height(srcRect);
  const int ox = WSkyn_ReduceOffset(xOffset, sw), oy = WSkyn_ReduceOffset(yOffset, sh);
  // A 24-bit pixel has no fourth byte; sp[3] would belong to the next pixel or lie past the row.
  const bool opaque = Is24(source);
  for (int i = 0; i < Height(dstRect); ++i) {
    BYTE* dp = WSkyn_PixelAt(destination, dstRect.left, dstRect.top + i);
    const int sy = srcRect.top + WSkyn_ReduceOffset(i - oy, sh);
    for (int j = 0; j < Width(dstRect); ++j) {
      const BYTE* sp = WSkyn_PixelAt(source, srcRect.left + WSkyn_ReduceOffset(j - ox, sw), sy);
      BYTE* p = dp + 4 * j;
      p[0] = sp[0];
      p[1] = sp[1];
      p[2] = sp[2];
      p[3] = opaque ? 255 : sp[3];
    }
  }
  return S_OK;
}

// ---- ellipses ----

namespace {

// Half the width of the ellipse with half-axes a and b at height dy from its centre. An inner
// ellipse shrunk to nothing, or a row at or beyond its top or bottom, reports no hit.
double HalfChord(double a, double b, double dy, double rx, bool* hit) {
  if (a < 0 || b <= 0) {
    *hit = false;
    return 0;
  }
  const double q = dy * dy / (b * b);
  if (q >= 1) {
    *hit = false;
    return 0;
  }
  *hit = true;
  (void)rx;
  return a * std::sqrt(1 - q);
}

// The left crossing of the row. A miss yields the centre rx, so the segments inside that ellipse
// collapse to zero width.
double Position(double rx, double a, double b, double dy) {
  bool hit = false;
  const double c = HalfChord(a, b, dy, rx, &hit);
  return hit ? rx - c : rx;
}

}  // namespace

// Four nested ellipses give the left crossings, and the right ones mirror them. Between crossings
// 1 and 2 outside blends into the edge colour, up to 3 the border runs, and up to 4 it blends into
// the fill. A 10 by 10 rectangle at 0 with thickness 4 gives 0, 0, 1, 3, 4, 6, 7, 9, 10, 10 for y
// 5.
void WSkyn_EllipseRowGeometry(const RECT& rect, int y, int thickness, uint32_t fill, uint32_t border,
                              uint32_t outside, double positions[10], uint32_t colours[10]) {
  const double width = Width(rect), height = Height(rect);
  const double rx = width * 0.5, ry = height * 0.5;
  const double dy = (y - rect.top) - ry;
  // Two pixels of the border lie in the blends, so only the rest widens the plain ring;
  // thicknesses 1 and 2 give the same positions.
  const double e = thickness - 2 > 0 ? thickness - 2 : 0;
  double p[10];
  p[0] = 0;
  p[1] = Position(rx, rx, ry, dy);
  p[2] = Position(rx, rx - 1, ry - 1, dy);
  p[3] = Position(rx, rx - 1 - e, ry - 1 - e, dy);
  p[4] = Position(rx, rx - 2 - e, ry - 2 - e, dy);
  p[5] = 2 * rx - p[4];
  p[6] = 2 * rx - p[3];
  p[7] = 2 * rx - p[2];
  p[8] = 2 * rx - p[1];
  p[9] = width;
  for (int i = 0; i < 10; ++i) positions[i] = p[i] + rect.left;
  // Without a border the edge colour is the fill, so the same ten points serve.
  const uint32_t edge = thickness > 0 ? border : fill;
  const uint32_t c[10] = {outside, outside, edge, edge, fill, fill, edge, edge, outside, outside};
  for (int i = 0; i < 10; ++i) colours[i] = c[i];
}

uint32_t WSkyn_LerpColor(double start, double end, uint32_t a, uint32_t b, double x) {
  // An empty segment returns here, before the division by end - start.
  if (start >= end || x < start) return a;
  if (x > end) return b;
  // f is the weight of a, and alpha is mixed like the colours. Halfway between 255 and 0 gives
  // 127, as the cast truncates.
  const double f = 1 - (x - start) / (end - start);
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double v = f * ((a >> shift) & 0xFF) + (1 - f) * ((b >> shift) & 0xFF);
    result |= (static_cast<uint32_t>(static_cast<int>(v)) & 0xFF) << shift;
  }
  return result;
}

uint32_t WSkyn_EllipseColorAt(const RECT& rect, int x, int y, int thickness, uint32_t fill, uint32_t border) {
  if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) return 0;
  double p[10];
  uint32_t c[10];
  WSkyn_EllipseRowGeometry(rect, y, thickness, fill, border, 0, p, c);
  const bool left = x < rect.left + Width(rect) * 0.5;
  // Segments 0 to 4 for the left half, 4 to 8 for the right: the fill's
  // segment (4) runs across the centre and belongs to both.
  const int first = left ? 0 : 4, last = left ? 4 : 8;
  for (int i = first; i <= last; ++i) {
    // Half-open segments: a zero-width one never matches, and a shared end belongs to the next
    // segment.
    if (p[i] <= x && x < p[i + 1]) return WSkyn_LerpColor(p[i], p[i + 1], c[i], c[i + 1], x);
  }
  return 0;
}

// Fill and border come in unpremultiplied; a channel of 200 at alpha 128 is stored as 100. The
// whole image is overwritten, not just the rectangle.
void WSkyn_RasterizeEllipse(CQzDib* image, const RECT& rect, uint32_t fill, int thickness, uint32_t border) {
  if (!Is32(image)) return;
  for (int y = 0; y < image->Height(); ++y) {
    BYTE* row = WSkyn_PixelAt(image, 0, y);
    for (int x = 0; x < image->Width(); ++x) {
      const uint32_t c = WSkyn_EllipseColorAt(rect, x, y, thickness, fill, border);
      const uint32_t a = c >> 24;
      BYTE* p = row + 4 * x;
      p[0] = static_cast<BYTE>((c & 0xFF) * a / 255);
      p[1] = static_cast<BYTE>(((c >> 8) & 0xFF) * a / 255);
      p[2] = static_cast<BYTE>(((c >> 16) & 0xFF) * a / 255);
      p[3] = static_cast<BYTE>(a);
    }
  }
}

// ---- analysis ----

uint32_t WSkyn_AnalyzeImage(const CQzDib* image, const RECT& rect, uint32_t* colour) {
  // Cleared first, so a caller reads 0 whenever the result is not solid.
  if (colour) *colour = 0;
  const bool wide = Is32(image);
  if (!wide && !Is24(image)) return WSKYN_PF_INVISIBLE;
  if (IsEmpty(rect) || !Inside(image, rect)) return WSKYN_PF_INVISIBLE;
  auto read = [&](int x, int y) {
    const BYTE* p = WSkyn_PixelAt(image, x, y);
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(wide ? p[3] : 255) << 24);
  };
  uint32_t flags = wide ? WSKYN_PF_INVISIBLE : 0;
  const uint32_t first = read(rect.left, rect.top);
  // The bits that end the scan early: translucent and both variations, or just the variations for
  // 24-bit images, which cannot be translucent.
  const uint32_t done = wide ? 0x31 : 0x30;
  for (int y = rect.top; y < rect.bottom && (flags & done) != done; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const uint32_t c = read(x, y);
      if ((c >> 24) != 0) flags &= ~WSKYN_PF_INVISIBLE;
      if ((c >> 24) != 255) flags |= WSKYN_PF_TRANSLUCENT;
      // Comparing with the left and upper neighbours is enough: if no pair differs, every pixel
      // equals the first.
      if (x > rect.left && c != read(x - 1, y)) flags |= WSKYN_PF_VARIES_X;
      if (y > rect.top && c != read(x, y - 1)) flags |= WSKYN_PF_VARIES_Y;
      if ((flags & done) == done) break;
    }
  }
  // One uniform colour that is not opaque does not count as solid.
  if (!(flags & (WSKYN_PF_VARIES_X | WSKYN_PF_VARIES_Y)) && (first >> 24) == 255) {
    flags |= WSKYN_PF_SOLID;
    if (colour) *colour = first;
  }
  return flags;
}

// ---- translucent fills ----

namespace {

// The colour word holds blue in its low byte, COLORREF red; alpha is dropped. 0xFF112233 becomes
// 0x00332211.
COLORREF ToColorRef(uint32_t c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

void EraseBackground(HDC dc, HWND window, const RECT& rect) {
  if (!window) return;
  if (GetWindowLongW(window, GWL_STYLE) & WS_POPUP) {
    SetBkColor(dc, RGB(255, 0, 255));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    return;
  }
  // The parent's background under the rectangle.
  HWND parent = GetParent(window);
  if (!parent) return;
  POINT origin{0, 0};
  MapWindowPoints(window, parent, &origin, 1);
  POINT old{};
  // Shifts the context so that the parent, drawing in its own coordinates, lands in the right
  // place. For a child at (20, 30), the parent's point (20, 30) falls on the child's (0, 0).
  OffsetWindowOrgEx(dc, origin.x, origin.y, &old);
  // Saved after the shift, so RestoreDC removes the clip but brings the shifted origin back. That
  // is why the old origin is set last.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y);
  SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  RestoreDC(dc, saved);
  SetWindowOrgEx(dc, old.x, old.y, nullptr);
}

}  // namespace

void WSkyn_FillRectAlpha(HDC dc, HWND window, uint32_t colour, const RECT& rect, BOOL erase, const RECT* clip) {
  if (!dc || IsEmpty(rect)) return;
  const BYTE alpha = static_cast<BYTE>(colour >> 24);
  // Comes before the alpha 0 return, so a fully transparent colour still gets its background. It
  // covers the whole rectangle, not just the clip.
  if (erase && alpha < 255) EraseBackground(dc, window, rect);
  if (alpha == 0) return;
  RECT area = rect;
  if (clip && !IntersectRect(&area, &rect, clip)) return;
  if (alpha == 255) {
    SetBkColor(dc, ToColorRef(colour));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
    return;
  }
  // An alpha layer: the destination's pixels, the fill on them, blended back.
  const int w = Width(rect), h = Height(rect);
  HDC layer = CreateCompatibleDC(dc);
  // Made compatible with dc, not with the layer: a new memory context holds a monochrome bitmap.
  HBITMAP bitmap = layer ? CreateCompatibleBitmap(dc, w, h) : nullptr;
  // Without a layer the colour is painted opaque.
  if (!bitmap) {
    if (layer) DeleteDC(layer);
    SetBkColor(dc, ToColorRef(colour));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
    return;
  }
  HGDIOBJ old = SelectObject(layer, bitmap);
  // Pixels outside the clip keep this copy, so blending them back onto themselves leaves them as
  // they were.
  BitBlt(layer, 0, 0, w, h, dc, rect.left, rect.top, SRCCOPY);
  OffsetRect(&area, -rect.left, -rect.top);
  SetBkColor(layer, ToColorRef(colour));
  ExtTextOutW(layer, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
  GdiAlphaBlend(dc, rect.left, rect.top, w, h, layer, 0, 0, w, h, blend);
  // The bitmap must leave the context before it can be deleted.
  SelectObject(layer, old);
  DeleteObject(bitmap);
  DeleteDC(layer);
}
