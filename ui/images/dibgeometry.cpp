/*
 * Blurs radially, draws a rectangle's shadow, draws zoomed pictures, finds the bounds of pixels
 * that reach a threshold and computes fitting rectangles. The pixel routines wrap header, bits and
 * stride in a DibView and accept only 32-bit BGRA. Blur and zoom work in fixed point and pass
 * their inner loop to a portable or an SSE2 function that must give the same result. Two file-wide
 * flags choose between those forms; they are read once per call and are not synchronised. The
 * fitting code touches rectangles only.
 */
#include "ui/images/dibgeometry.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzpixeltype.h"
#include "ui/images/dibview.h"

namespace {

// 1.0 with 14 fraction bits. It fits a signed 16-bit lane, which the SSE2 multiply-add requires of
// a weight.
constexpr int kFixed14 = 1 << 14;
constexpr double kTiny = 0.000001;
// Below 1, so a distance of 1 always yields zero samples and leaves the pixel unchanged.
constexpr double kMaxStrength = 0.99;
// Half a pixel in positions with 32 fraction bits.
constexpr uint64_t kHalf32 = 1ull << 31;
bool g_zoomSimd = true;
bool g_blurSimd = true;

bool DibGeometryIsBgra(const DibView& v) { return QzPixelType_IsBgra32(v.pixelType); }

// Compares signs only; zero matches nothing but zero.
bool SameWay(double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0) || (a == 0 && b == 0); }

}  // namespace

// ---- radial blur ----

void RadialBlur_AddSamples_Portable(uint32_t sum[4], const BYTE* rows, int width, int height, int stride, int px,
                                    int py, int stepX, int stepY, int count) {
  // Takes count samples from the farthest to the nearest. The pixel itself, k = 0, is left out
  // because the caller has already put it in sum.
  for (int k = count; k >= 1; --k) {
    QZBGRA8 sample;
    QzGetSubPixel32Safe(&sample, rows, width, height, stride, px - k * stepX, py - k * stepY);
    sum[0] += sample.b;
    sum[1] += sample.g;
    sum[2] += sample.r;
    sum[3] += sample.a;
  }
}

// The same bilinear fetch as QzGetSubPixel32Safe (clamped position, four
// weights summing to one, each channel shifted down on its own), with the four
// channels of a pixel pair weighted by one multiply-add per row.
void RadialBlur_AddSamples_Sse2(uint32_t sum[4], const BYTE* rows, int width, int height, int stride, int px, int py,
                                int stepX, int stepY, int count) {
  if (count <= 0) return;
  if (!rows || width < 1 || height < 1) return;  // the safe fetch gives transparent black
  // Positions spend 14 bits of an int on the fraction, which allows sides of up to 131072 pixels.
  const int maxX = (width - 1) << 14, maxY = (height - 1) << 14;
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = _mm_setzero_si128();
  for (int k = count; k >= 1; --k) {
    // A position outside the window is moved to its edge, so border pixels repeat.
    const int fixedX = std::clamp(px - k * stepX, 0, maxX);
    const int fixedY = std::clamp(py - k * stepY, 0, maxY);
    const int x0 = fixedX >> 14, y0 = fixedY >> 14;
    const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const int fx = fixedX & (kFixed14 - 1), fy = fixedY & (kFixed14 - 1);
    // Only w11 is truncated; the others follow by subtraction, so the four sum to exactly 16384.
    // With fx = fy = 8192 each is 4096.
    const int w11 = (fx * fy) >> 14, w10 = fx - w11, w01 = fy - w11, w00 = kFixed14 - fx - fy + w11;
    const BYTE* row0 = rows + static_cast<ptrdiff_t>(y0) * stride;
    const BYTE* row1 = rows + static_cast<ptrdiff_t>(y1) * stride;
    int32_t a, b, c, d;
    // memcpy loads the four bytes without any demand on alignment.
    std::memcpy(&a, row0 + x0 * 4, 4);
    std::memcpy(&b, row0 + x1 * 4, 4);
    std::memcpy(&c, row1 + x0 * 4, 4);
    std::memcpy(&d, row1 + x1 * 4, 4);
    // [p00 channel, p10 channel] pairs as 16-bit lanes, times [w00, w10]; likewise the second row.
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(c), _mm_cvtsi32_si128(d)), zero);
    // The low half multiplies the left pixel and the high half the right one, matching the
    // interleaved order of the bytes.
    const __m128i wTop = _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(w10) << 16) | static_cast<uint32_t>(w00)));
    const __m128i wBottom = _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(w11) << 16) | static_cast<uint32_t>(w01)));
    const __m128i mixed = _mm_add_epi32(_mm_madd_epi16(top, wTop), _mm_madd_epi16(bottom, wBottom));
    // Shifted before it is added: shifting the total instead would round differently from the
    // portable form.
    acc = _mm_add_epi32(acc, _mm_srli_epi32(mixed, 14));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  // Adds to the caller's sums instead of replacing them.
  for (int i = 0; i < 4; ++i) sum[i] += lanes[i];
}

bool DibRadialBlur_UseSimd(bool use) {
  // The old setting is returned so a caller can restore it.
  const bool previous = g_blurSimd;
  g_blurSimd = use;
  return previous;
}

// Pixels inside the ellipse are copied. Outside, a pixel is averaged with samples taken one pixel
// apart towards the ellipse, their number being strength times the distance to it: at distance 40
// and strength 0.5, 20 samples plus the pixel itself. The ellipse is given in source coordinates.
// Source and destination should not share pixels, since later samples would read blurred values.
HRESULT QzDibRadialBlur(const BITMAPINFOHEADER* dstHeader, void* dstPixels, const RECT* dstRect, int dstStride,
                        const BITMAPINFOHEADER* srcHeader, const void* srcPixels, const RECT* srcRect, int srcStride,
                        const RECT* ellipse, double strength, IQzPixelProgress* progress) {
  if (!dstHeader || !srcHeader || !ellipse) return E_FAIL;
  const DibView dst = DibView_Make(dstHeader, dstPixels, dstStride);
  const DibView src = DibView_Make(srcHeader, srcPixels, srcStride);
  if (!DibGeometryIsBgra(dst) || !DibGeometryIsBgra(src)) return E_NOTIMPL;
  const RECT d = DibView_Region(dst, dstRect);
  const RECT s = DibView_Region(src, srcRect);
  const int w = Rect_Width(s), h = Rect_Height(s);
  if (Rect_Width(d) != w || Rect_Height(d) != h) return E_NOTIMPL;
  if (w <= 0 || h <= 0) return S_OK;
  if (strength >= 1.0) strength = kMaxStrength;
  if (strength < 0.0) strength = 0.0;
  // Half axes and centre of the ellipse inscribed in the rectangle.
  const double A = (ellipse->right - ellipse->left) / 2.0, B = (ellipse->bottom - ellipse->top) / 2.0;
  const double cx = (ellipse->left + ellipse->right) / 2.0, cy = (ellipse->top + ellipse->bottom) / 2.0;
  // The fetch window: the source region with rows counted from its bottom row.
  const BYTE* windowRows = src.TopDownRow(s.bottom - 1) + s.left * 4;
  // Starting at the bottom row and negating the stride makes window row 0 the lowest row of the
  // region. Samples clamp to this window, so nothing outside the source region is read.
  const int windowStride = -src.TopDownStride();
  const auto addSamples = g_blurSimd ? &RadialBlur_AddSamples_Sse2 : &RadialBlur_AddSamples_Portable;
  for (int y = s.bottom - 1; y >= s.top; --y) {
    // Cancelling is reported as success; the rows finished so far, from the bottom up, stay
    // written.
    if (progress && FAILED(progress->CheckCancel())) return S_OK;
    const BYTE* in = src.TopDownRow(y);
    BYTE* out = dst.TopDownRow(d.top + (y - s.top)) + d.left * 4;
    const double dy = y - cy;
    for (int x = s.left; x < s.right; ++x) {
      const double dx = x - cx;
      double ex, ey;
      // On the axes the crossing point is known directly, which also avoids the division by dx
      // below.
      if (std::fabs(dy) <= kTiny) {
        ex = dx < 0 ? -A : A;
        ey = 0;
      } else if (std::fabs(dx) <= kTiny) {
        ex = 0;
        ey = dy < 0 ? -B : B;
      } else if ((std::fabs(dx) <= 1 && std::fabs(dy) <= 1) || A == 0 || B == 0) {
        // Beside the centre, or with an ellipse of no width or height, the centre itself stands
        // for the crossing point.
        ex = ey = 0;
      } else {
        // Where the line from the centre through the pixel meets the ellipse. With A = B = 10, dx
        // = 30 and dy = 40, this gives (6, 8), leaving (24, 32), a distance of 40.
        ex = A * B * dx / std::sqrt(B * B * dx * dx + A * A * dy * dy);
        ey = ex * dy / dx;
      }
      const double vx = dx - ex, vy = dy - ey;
      double dist = 1.0;
      // Inside the ellipse the offset points back against the direction from the centre, so dist
      // stays 1 and n becomes 0.
      if (SameWay(vx, dx) && SameWay(vy, dy)) dist = std::max(std::sqrt(vx * vx + vy * vy), 1.0);
      const int n = static_cast<int>(strength * dist);
      const BYTE* p = in + x * 4;
      BYTE* o = out + (x - s.left) * 4;
      if (n == 0) {
        std::memcpy(o, p, 4);
        continue;
      }
      // One pixel along the line in 14-bit fixed point; for (24, 32) at distance 40 that is 0.6
      // and 0.8, or 9830 and 13107.
      const int stepX = static_cast<int>(vx / dist * kFixed14), stepY = static_cast<int>(vy / dist * kFixed14);
      uint32_t sum[4] = {p[0], p[1], p[2], p[3]};
      const int px = (x - s.left) * kFixed14, py = (s.bottom - 1 - y) * kFixed14;
      // Moving up the picture (−y) is moving up from the bottom row (+y in the window).
      addSamples(sum, windowRows, w, h, windowStride, px, py, stepX, -stepY, n);
      // Divides by n + 1 because sum began with the pixel itself.
      for (int c = 0; c < 4; ++c) o[c] = static_cast<BYTE>(sum[c] / static_cast<unsigned>(n + 1));
    }
  }
  return S_OK;
}

// ---- rectangle shadow ----

namespace {

// Blends shadow strength v, 0 to 255, into single pixels. c holds the colour in memory order:
// blue, green, red.
struct ShadowWriter {
  DibView view;
  int c[3];
  bool additive;

  void Write(int x, int y, int v) const {
    if (x < 0 || y < 0 || x >= view.width || y >= view.height) return;
    BYTE* p = view.TopDownRow(y) + x * 4;
    v = std::clamp(v, 0, 255);
    for (int i = 0; i < 3; ++i) {
      if (additive) {
        // Adds about v * c / 256 by subtracting its negative modulo 256. With v = c = 128, t is
        // 49280 and t >> 8 is 192; taking 192 from a byte equals adding 64.
        const uint16_t t = static_cast<uint16_t>(-v * c[i] + 128);
        p[i] = static_cast<BYTE>(p[i] - (t >> 8));
      } else {
        p[i] = static_cast<BYTE>(std::clamp(c[i] + Round255((p[i] - c[i]) * (255 - v) + 128), 0, 255));
      }
    }
    // Alpha receives the inverse of the strength, so it falls as the shadow gets darker.
    p[3] = static_cast<BYTE>(255 - v);
  }
  DWORD Read(int x, int y) const {
    // Unlike Write and Put, this does not check its coordinates; callers must keep them inside the
    // view.
    DWORD value;
    std::memcpy(&value, view.TopDownRow(y) + x * 4, 4);
    return value;
  }
  void Put(int x, int y, DWORD value) const {
    if (x < 0 || y < 0 || x >= view.width || y >= view.height) return;
    std::memcpy(view.TopDownRow(y) + x * 4, &value, 4);
  }
};

}  // namespace

// Draws a shadow that falls to the lower right: a band below the rectangle, a band to its right
// and the top-right corner, with a soft start two columns left of and two rows above the
// rectangle. The bottom band must come first, because its first row is saved and reused by the
// other two parts.
HRESULT QzDibRectShadowFast(const BITMAPINFOHEADER* header, void* pixels, const RECT* rect, int stride, int size,
                            const tQZDIBPIXEL* colour, BOOL additive) {
  if (!header || !rect || !colour) return E_INVALIDARG;
  ShadowWriter w{DibView_Make(header, pixels, stride), {}, additive != FALSE};
  if (!DibGeometryIsBgra(w.view)) return E_NOTIMPL;
  const RECT r = DibView_Region(w.view, rect);
  if (Rect_IsEmpty(r)) return S_OK;
  // At least 1, since the ramps divide by it.
  const int s = std::max(size, 1);
  w.c[0] = static_cast<int>(colour->blue * 255);
  w.c[1] = static_cast<int>(colour->green * 255);
  w.c[2] = static_cast<int>(colour->red * 255);
  const int L = r.left, R = r.right, T = r.top, B = r.bottom;
  const int E = std::min(R + s, w.view.width);
  // Strength n steps away from the rectangle; for s = 4 it runs 255, 192, 128, 64.
  auto level = [s](int n) { return 255 - 255 * n / s; };
  // Bottom band, keeping row n = 0 for the fringes.
  std::vector<DWORD> fringe(static_cast<size_t>(w.view.width), 0);
  // Stays false when the rectangle touches the bottom edge and no row below it could be drawn or
  // saved.
  bool haveFringe = false;
  for (int n = 0; n < s; ++n) {
    const int y = B + n;
    if (y >= w.view.height) break;
    const int S = level(n);
    const double f = static_cast<double>(S) / s;
    // The left ramp covers s columns from L - 2 but stops at R for narrow rectangles. For s = 4
    // and n = 0 it writes 63, 127, 191, 255.
    const int rampEnd = std::min(L - 2 + s, R);
    for (int x = std::max(L - 2, 0); x < rampEnd; ++x) w.Write(x, y, static_cast<int>((x - L + 3) * f));
    for (int x = std::max(rampEnd, 0); x < R; ++x) w.Write(x, y, S);
    for (int x = R; x < E; ++x) w.Write(x, y, static_cast<int>((E - x) * f));
    if (n == 0) {
      // Read back after the blend, so the saved row holds finished pixels, not strengths.
      for (int x = 0; x < w.view.width; ++x) fringe[x] = w.Read(x, y);
      haveFringe = true;
    }
  }
  // Right band and the two-column fringe on the left.
  const int bandTop = T + std::max(s - 2, 0);
  // Strength depends only on the column here. The rows that fade towards the top, from bandTop - 1
  // upwards, belong to the corner.
  for (int y = B - 1; y >= bandTop; --y) {
    for (int x = R; x < E; ++x) w.Write(x, y, 255 - static_cast<int>(static_cast<double>(x - R) / s * 255));
    if (haveFringe)
      for (int x = std::max(L - 2, 0); x < L; ++x) w.Put(x, y, fringe[x]);
  }
  // Top-right corner.
  if (T > 0) {
    const int lowest = std::max(T - 2, 0);
    // Fades upwards to two rows above the rectangle: for s = 4 and T = 10, bandTop is 12 and rows
    // 11, 10, 9 and 8 get 255, 192, 128 and 64.
    for (int k = 0; k < s; ++k) {
      const int y = bandTop - 1 - k;
      if (y < lowest) break;
      const int S = level(k);
      const double f = static_cast<double>(S) / s;
      if (y < T) {
        // The rows above the rectangle: filled from their own row and the saved fringe first.
        for (int x = L; x < R; ++x) {
          // The first s - 3 columns mirror pixels to the right of R: for s = 6, columns L, L + 1
          // and L + 2 read R + 3, R + 2 and R + 1. This happens before the ramp below overwrites
          // those columns in the same row.
          if (x - L < s - 3)
            w.Put(x, y, w.Read(std::clamp(L - x + R - 3 + s, 0, w.view.width - 1), y));
          else if (haveFringe)
            w.Put(x, y, fringe[x]);
        }
      }
      for (int x = R; x < E; ++x) w.Write(x, y, static_cast<int>((E - x) * f));
      for (int x = std::max(L - 2, 0); x < L; ++x) w.Write(x, y, static_cast<int>((x - L + 3) * f));
    }
  }
  return S_OK;
}

// ---- zoom ----

bool DibZoom_UseSimd(bool use) {
  const bool previous = g_zoomSimd;
  g_zoomSimd = use;
  return previous;
}

namespace {

// The two neighbouring source columns and the 14-bit weight of the second.
struct ZoomTap {
  int x0, x1, fx;
};

// Turns a position with 32 fraction bits into a sampling point. Half a pixel is taken off so that
// samples are measured from pixel centres: at double size, positions 0, 0.5, 1 and 1.5 become 0,
// 0, 0.5 and 1.
ZoomTap Tap(uint64_t pos, int srcWidth) {
  // The test stops the unsigned subtraction from wrapping at the left edge, where the first column
  // is repeated.
  const uint64_t shifted = pos >= kHalf32 ? pos - kHalf32 : 0;
  ZoomTap t;
  t.x0 = std::min(static_cast<int>(shifted >> 32), srcWidth - 1);
  // At the right edge both columns are the last one, so nothing past the row is read.
  t.x1 = std::min(t.x0 + 1, srcWidth - 1);
  // Keeps the top 14 of the 32 fraction bits.
  t.fx = static_cast<int>((shifted & 0xFFFFFFFFull) >> 18);
  return t;
}

}  // namespace

void ZoomRow_Bilinear_Portable(BYTE* out, const BYTE* row0, const BYTE* row1, int srcWidth, uint64_t x0, uint64_t step,
                               int count, int fy) {
  for (int i = 0; i < count; ++i) {
    const ZoomTap t = Tap(x0 + step * static_cast<uint64_t>(i), srcWidth);
    // Each product is truncated on its own, so the weights may sum to slightly under 16384 but
    // never more, and the result needs no clamp. The blur derives its weights differently; the two
    // are not interchangeable.
    const int w00 = ((kFixed14 - t.fx) * (kFixed14 - fy)) >> 14, w10 = ((kFixed14 - fy) * t.fx) >> 14;
    const int w01 = ((kFixed14 - t.fx) * fy) >> 14, w11 = (t.fx * fy) >> 14;
    const BYTE *p00 = row0 + t.x0 * 4, *p10 = row0 + t.x1 * 4, *p01 = row1 + t.x0 * 4, *p11 = row1 + t.x1 * 4;
    for (int c = 0; c < 4; ++c)
      out[i * 4 + c] = static_cast<BYTE>((w00 * p00[c] + w10 * p10[c] + w01 * p01[c] + w11 * p11[c]) >> 14);
  }
}

// One pixel per step in 32-bit lanes: the four weights times the four
// channels summed with two multiply-adds, exact like the portable form.
void ZoomRow_Bilinear_Sse2(BYTE* out, const BYTE* row0, const BYTE* row1, int srcWidth, uint64_t x0, uint64_t step,
                           int count, int fy) {
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < count; ++i) {
    const ZoomTap t = Tap(x0 + step * static_cast<uint64_t>(i), srcWidth);
    // Must stay the same arithmetic as in the portable form, or the two would differ by a level.
    const int w00 = ((kFixed14 - t.fx) * (kFixed14 - fy)) >> 14, w10 = ((kFixed14 - fy) * t.fx) >> 14;
    const int w01 = ((kFixed14 - t.fx) * fy) >> 14, w11 = (t.fx * fy) >> 14;
    int32_t a0, a1, b0, b1;
    std::memcpy(&a0, row0 + t.x0 * 4, 4);
    std::memcpy(&a1, row0 + t.x1 * 4, 4);
    std::memcpy(&b0, row1 + t.x0 * 4, 4);
    std::memcpy(&b1, row1 + t.x1 * 4, 4);
    // Pixels interleaved channel by channel: (p00, p10) and (p01, p11) as 16-bit pairs.
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(a0), _mm_cvtsi32_si128(a1)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(b0), _mm_cvtsi32_si128(b1)), zero);
    // Weights up to 16384 fit signed 16-bit lanes, the sums fit 32 bits.
    const __m128i wTop = _mm_set1_epi32((w10 << 16) | w00);
    const __m128i wBottom = _mm_set1_epi32((w11 << 16) | w01);
    __m128i sum = _mm_add_epi32(_mm_madd_epi16(top, wTop), _mm_madd_epi16(bottom, wBottom));
    sum = _mm_srli_epi32(sum, 14);
    // Narrows to 16 bits and then to bytes; the sums are already 0 to 255, so saturation changes
    // nothing.
    sum = _mm_packs_epi32(sum, zero);
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(sum, zero));
    std::memcpy(out + i * 4, &packed, 4);
  }
}

// zoomWidth and zoomHeight are the size of the whole zoomed picture and view is the part of it to
// draw, placed at dstX, dstY. Only that part is computed.
HRESULT QzDibDrawZoomed(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride, int dstX, int dstY,
                        const RECT* view, int zoomWidth, int zoomHeight, const BITMAPINFOHEADER* srcHeader,
                        const void* srcPixels, int srcStride, BOOL nearest) {
  if (!dstHeader || !srcHeader || !view || zoomWidth <= 0 || zoomHeight <= 0) return E_INVALIDARG;
  const DibView dst = DibView_Make(dstHeader, dstPixels, dstStride);
  const DibView src = DibView_Make(srcHeader, srcPixels, srcStride);
  if (!DibGeometryIsBgra(dst) || !DibGeometryIsBgra(src)) return E_NOTIMPL;
  if (src.width <= 0 || src.height <= 0) return S_OK;
  RECT v{std::clamp<LONG>(view->left, 0, zoomWidth), std::clamp<LONG>(view->top, 0, zoomHeight),
         std::clamp<LONG>(view->right, 0, zoomWidth), std::clamp<LONG>(view->bottom, 0, zoomHeight)};
  // A negative target position is refused; overrun on the right or bottom is clipped by the next
  // step.
  if (dstX < 0 || dstY < 0) return E_INVALIDARG;
  const int outW = std::min(Rect_Width(v), dst.width - dstX), outH = std::min(Rect_Height(v), dst.height - dstY);
  if (outW <= 0 || outH <= 0) return S_OK;
  // Steps rounded up: a truncated step lands whole multiples one source pixel short.
  const uint64_t stepX = ((static_cast<uint64_t>(src.width) << 32) + zoomWidth - 1) / static_cast<uint64_t>(zoomWidth);
  // For 3 source rows at zoomHeight 9 the step is 1431655766, and three steps just pass 2^32, so
  // output row 3 reads source row 1. Rounded down, they would end one unit short and read row 0
  // again.
  const uint64_t stepY = ((static_cast<uint64_t>(src.height) << 32) + zoomHeight - 1) / static_cast<uint64_t>(zoomHeight);
  auto* bilinearRow = g_zoomSimd ? &ZoomRow_Bilinear_Sse2 : &ZoomRow_Bilinear_Portable;
  for (int j = 0; j < outH; ++j) {
    BYTE* out = dst.TopDownRow(dstY + j) + dstX * 4;
    // Counted from the top of the whole zoomed picture, so a partial redraw picks the same samples
    // as a full one.
    const uint64_t posY = static_cast<uint64_t>(v.top + j) * stepY;
    const uint64_t posX = static_cast<uint64_t>(v.left) * stepX;
    if (nearest) {
      // Nearest mode takes the whole part of the position without the half-pixel shift used for
      // blending.
      const BYTE* in = src.TopDownRow(std::min(static_cast<int>(posY >> 32), src.height - 1));
      for (int i = 0; i < outW; ++i) {
        const int sx = std::min(static_cast<int>((posX + stepX * static_cast<uint64_t>(i)) >> 32), src.width - 1);
        std::memcpy(out + i * 4, in + sx * 4, 4);
      }
      continue;
    }
    // The same shift, edge handling and weight as in Tap, for rows. fy holds for the whole row and
    // is computed once.
    const uint64_t shifted = posY >= kHalf32 ? posY - kHalf32 : 0;
    const int y0 = std::min(static_cast<int>(shifted >> 32), src.height - 1);
    const int y1 = std::min(y0 + 1, src.height - 1);
    const int fy = static_cast<int>((shifted & 0xFFFFFFFFull) >> 18);
    bilinearRow(out, src.TopDownRow(y0), src.TopDownRow(y1), src.width, posX, stepX, outW, fy);
  }
  return S_OK;
}

// ---- data rectangle ----

HRESULT QzDibGetDataRect(RECT* result, const BITMAPINFOHEADER* header, const void* pixels, const RECT* rect,
                         int stride, int channel, int threshold) {
  // The channel is a byte offset within the pixel: 0 blue, 1 green, 2 red, 3 alpha.
  if (!header || channel < 0 || channel > 3) return E_FAIL;
  if (!result) return E_POINTER;
  const DibView view = DibView_Make(header, pixels, stride);
  if (!DibGeometryIsBgra(view)) return E_NOTIMPL;
  RECT r = DibView_Region(view, rect);
  // The threshold is inclusive. Rows are memory rows, so top and bottom in the result count in
  // memory order, not picture order.
  auto counts = [&](int x, int row) { return view.MemoryRow(row)[x * 4 + channel] >= threshold; };
  int top = -1, bottom = -1;
  for (int row = r.top; row < r.bottom; ++row) {
    for (int x = r.left; x < r.right; ++x) {
      if (counts(x, row)) {
        if (top < 0) top = row;
        bottom = row + 1;
        // One hit settles the row; the columns are found in a second pass limited to the rows that
        // have hits.
        break;
      }
    }
  }
  // Nothing reached the threshold: the result is an empty rectangle at the left end of the
  // region's bottom edge, still reported as success.
  if (top < 0) {
    *result = RECT{r.left, r.bottom, r.left, r.bottom};
    return S_OK;
  }
  // Starts inverted so the first hit sets both sides; a hit is certain, since top was found. Hits
  // at columns 3 and 7 give left 3 and right 8.
  int left = r.right, right = r.left;
  for (int row = top; row < bottom; ++row) {
    for (int x = r.left; x < r.right; ++x) {
      if (counts(x, row)) {
        left = std::min(left, x);
        right = std::max(right, x + 1);
      }
    }
  }
  *result = RECT{left, top, right, bottom};
  return S_OK;
}

// ---- fitting ----

void ScalingProps_Init(tQZDIBCSRPROPS* props, int32_t mode) {
  if (!props) return;
  // An alignment of 0.5 centres; 0 keeps to the left or top and 1 to the right or bottom.
  props->mode = mode;
  props->horizontalAlign = 0.5f;
  props->verticalAlign = 0.5f;
}

namespace {

// Adding one half before the cast rounds sizes to the nearest pixel; this holds for values that
// are not negative.
LONG RoundSize(double v) { return static_cast<LONG>(v + 0.5); }
// Truncates, so of 5 spare pixels at alignment 0.5, 2 go before the content.
LONG Offset(double align, double slack) { return static_cast<LONG>(align * slack); }

// Where the source is larger it is cropped, else the destination shrinks (one axis).
void CropAxis(LONG* dLo, LONG* dHi, LONG* sLo, LONG* sHi, double dstSize, double srcSize, LONG cropTo, LONG shrinkTo,
              double align) {
  // The sizes compared share one unit, while cropTo counts source pixels and shrinkTo destination
  // pixels. A 300-pixel source in a 200-pixel destination at alignment 0.5 loses 50 pixels at each
  // end.
  if (srcSize > dstSize) {
    const LONG slack = (*sHi - *sLo) - cropTo;
    *sLo += Offset(align, slack);
    *sHi = *sLo + cropTo;
  } else {
    const LONG slack = (*dHi - *dLo) - shrinkTo;
    *dLo += Offset(align, slack);
    *dHi = *dLo + shrinkTo;
  }
}

}  // namespace

// Both rectangles are input and output: depending on the mode, the destination shrinks or moves,
// the source is cropped, or both. Missing rectangles and zero sizes change nothing and still
// return S_OK.
HRESULT QzDibCalculateScalingRectangles(RECT* dstRect, double dstPixelAspect, RECT* srcRect, double srcPixelAspect,
                                        const tQZDIBCSRPROPS* props) {
  if (!dstRect || !srcRect) return S_OK;
  const tQZDIBCSRPROPS defaults{QZFIT_FIT, 0.5f, 0.5f};
  if (!props) props = &defaults;
  const double h = std::clamp(static_cast<double>(props->horizontalAlign), 0.0, 1.0);
  const double vAlign = std::clamp(static_cast<double>(props->verticalAlign), 0.0, 1.0);
  const double srcW = Rect_Width(*srcRect), dstW = Rect_Width(*dstRect);
  // Widths are multiplied by the pixel aspect so that both sides can be compared; heights serve as
  // they are. Results are divided by the aspect again to get pixels.
  const double Wp = srcW * srcPixelAspect, Dp = dstW * dstPixelAspect;
  const double F = Rect_Height(*srcRect), H = Rect_Height(*dstRect);
  if (Wp == 0 || Dp == 0 || F == 0 || H == 0) return S_OK;
  RECT& d = *dstRect;
  RECT& s = *srcRect;
  auto fitDest = [&]() {
    // The source is relatively wider, so the full width is used and rows are left over. A 400 x
    // 200 source in a 200 x 200 square gives 100 rows, moved down by 50.
    if (F / H < Wp / Dp) {
      const LONG rows = RoundSize(Dp * F / Wp);
      d.top += Offset(vAlign, H - rows);
      d.bottom = d.top + rows;
    } else {
      const LONG cols = RoundSize(Wp * H / F / dstPixelAspect);
      d.left += Offset(h, dstW - cols);
      d.right = d.left + cols;
    }
  };
  auto centre = [&]() {
    const LONG cols = RoundSize(Wp / dstPixelAspect);
    // A source larger than the destination makes the slack negative, and the result then extends
    // past the original rectangle.
    d.left += Offset(h, dstW - cols);
    d.right = d.left + cols;
    const LONG rows = static_cast<LONG>(F + 0.001);
    d.top += static_cast<LONG>(vAlign * (H - F + 0.001));
    d.bottom = d.top + rows;
  };
  auto cropHorizontal = [&]() {
    CropAxis(&d.left, &d.right, &s.left, &s.right, Dp, Wp, RoundSize(Dp / srcPixelAspect),
             RoundSize(Wp / dstPixelAspect), h);
  };
  auto cropVertical = [&]() {
    CropAxis(&d.top, &d.bottom, &s.top, &s.bottom, H, F, static_cast<LONG>(H + 0.001), static_cast<LONG>(F + 0.001),
             vAlign);
  };
  auto scale = [&](double k) {
    // One factor for both axes keeps the proportions up to rounding.
    const LONG cols = RoundSize(k * Wp / dstPixelAspect), rows = RoundSize(k * F);
    d.left += Offset(h, dstW - cols);
    d.right = d.left + cols;
    d.top += Offset(vAlign, H - rows);
    d.bottom = d.top + rows;
  };
  switch (props->mode) {
    case QZFIT_FIT: fitDest(); break;
    case QZFIT_FILL:
      // The opposite of fitting: the destination stays whole and the source is cropped. A 400 x
      // 200 source for a 200 x 200 square keeps 200 columns, starting 100 in.
      if (F / H >= Wp / Dp) {
        const LONG rows = RoundSize(H * Wp / Dp);
        s.top += Offset(vAlign, F - rows);
        s.bottom = s.top + rows;
      } else {
        const LONG cols = RoundSize(Dp * F / H / srcPixelAspect);
        s.left += Offset(h, srcW - cols);
        s.right = s.left + cols;
      }
      break;
    case QZFIT_CENTRE: centre(); break;
    // The axes are handled independently: one may crop the source while the other shrinks the
    // destination.
    case QZFIT_CROP: cropHorizontal(); cropVertical(); break;
    case QZFIT_CROP_WIDTH: cropHorizontal(); break;
    case QZFIT_CROP_HEIGHT: cropVertical(); break;
    case QZFIT_STRETCH: break;
    case QZFIT_CENTRE_OR_FIT:
      // Unscaled only when the source is smaller on both axes; otherwise it is fitted.
      if (Dp > Wp && H > F) centre(); else fitDest();
      break;
    case QZFIT_CROP_TALLER:
      // The source is shorter here, so CropAxis takes its shrinking branch and only the
      // destination changes.
      if (H > F) cropVertical();
      break;
    case QZFIT_SCALE: scale(std::min(H / F, Dp / Wp)); break;
    // The 1.0 prevents enlargement: a small source keeps its size and is aligned in the
    // destination.
    case QZFIT_SCALE_DOWN: scale(std::min({H / F, Dp / Wp, 1.0})); break;
    default: break;
  }
  return S_OK;
}
