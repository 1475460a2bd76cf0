/*
 * Moves red toward the mean of green and blue inside an ellipse, in place, writing no other
 * channel. Dib_ReduceRedEye works out the ellipse once, clips the rows and columns to the bitmap,
 * and hands each row to ReduceRow with the struct that matches the pixel type.
 */
#include "kernel/dib/qzredeye.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "kernel/dib/qzpixeltype.h"

namespace {

constexpr int kFixedShift = 14;
constexpr int kQzRedEyeFixedOne = 1 << kFixedShift;

// Row distances are multiplied by scale, which turns the ellipse into a circle of radius half the
// width. outer, inner and soft are in squared columns, so no pixel needs a square root.
struct RedEyeGeometry {
  double cx, cy, scale, outer, inner, soft;
};

template <typename Pixel>
void ReduceRow(Pixel* row, int count, int firstColumn, double dy2, const RedEyeGeometry& g) {
  for (int i = 0; i < count; ++i) {
    // The row pointer already stands at firstColumn, so it is added back to measure from the
    // pixel's centre in picture coordinates.
    const double dx = firstColumn + i + 0.5 - g.cx;
    const double d = dx * dx + dy2;
    if (d >= g.outer) continue;
    Pixel& p = row[i];
    if constexpr (sizeof(p.b) == 4) {
      const float target = (p.g + p.b) / 2.0f;
      const double k = d < g.inner ? 1.0 : std::clamp(1.0 - (d - g.inner) / g.soft, 0.0, 1.0);
      p.r = static_cast<float>(p.r * (1.0 - k) + target * k);
    } else {
      const int target = (p.g + p.b) / 2;
      // With a width of 20 and strength 0.5, outer is 100, inner 25 and soft 75; d = 62.5 gives
      // half weight, 8192.
      const int k = d < g.inner ? kQzRedEyeFixedOne
                                : static_cast<int>(std::clamp(1.0 - (d - g.inner) / g.soft, 0.0, 1.0) * kQzRedEyeFixedOne + 0.5);
      // The two weights sum to 1 << 14, so the result stays within 0..255 without a clamp.
      p.r = static_cast<uint8_t>((p.r * (kQzRedEyeFixedOne - k) + target * k + kQzRedEyeFixedOne / 2) >> kFixedShift);
    }
  }
}

#pragma pack(push, 1)
struct Bgr24 {
  uint8_t b, g, r;
};
struct Bgra32 {
  uint8_t b, g, r, a;
};
struct BgraFloat {
  float b, g, r, a;
};
#pragma pack(pop)

}  // namespace

HRESULT Dib_ReduceRedEye(const BITMAPINFOHEADER* header, void* bits, int stride, const RECT* rect, int pixelType,
                         double strength) {
  if (!header || !bits || !rect) return E_INVALIDARG;
  if (pixelType == QZPIXEL_BGR101010 || pixelType == QZPIXEL_RGBA64) return S_OK;
  if (pixelType != QZPIXEL_BGR24 && !QzPixelType_IsBgra32(pixelType) && pixelType != QZPIXEL_RGBAFLOAT)
    return E_NOTIMPL;
  const int dibWidth = header->biWidth;
  const int dibHeight = std::abs(header->biHeight);
  // Must precede the division by b, which an empty rectangle would make zero.
  if (rect->right <= rect->left || rect->bottom <= rect->top) return S_OK;
  const double a = (rect->right - rect->left) / 2.0;
  const double b = (rect->bottom - rect->top) / 2.0;
  const double s = std::clamp(strength, 0.0, 1.0);
  RedEyeGeometry g;
  g.cx = rect->left + a;
  g.cy = rect->top + b;
  g.scale = a / b;
  g.outer = a * a;
  g.inner = (a - a * s) * (a - a * s);
  // At strength 0 inner equals outer; the floor of 1 keeps the divisor from being zero.
  g.soft = std::max(1.0, g.outer - g.inner);
  // Clipping comes after the geometry, so an ellipse hanging over the edge keeps its shape.
  const int x0 = std::max<int>(rect->left, 0);
  const int x1 = std::min<int>(rect->right, dibWidth);
  const int y0 = std::max<int>(rect->top, 0);
  const int y1 = std::min<int>(rect->bottom, dibHeight);
  if (x1 <= x0 || y1 <= y0) return S_OK;
  for (int y = y0; y < y1; ++y) {
    const double dy = (y + 0.5 - g.cy) * g.scale;
    auto* row = static_cast<uint8_t*>(bits) + static_cast<ptrdiff_t>(y) * stride;
    if (pixelType == QZPIXEL_BGR24)
      ReduceRow(reinterpret_cast<Bgr24*>(row) + x0, x1 - x0, x0, dy * dy, g);
    else if (pixelType == QZPIXEL_RGBAFLOAT)
      ReduceRow(reinterpret_cast<BgraFloat*>(row) + x0, x1 - x0, x0, dy * dy, g);
    else
      ReduceRow(reinterpret_cast<Bgra32*>(row) + x0, x1 - x0, x0, dy * dy, g);
  }
  return S_OK;
}
