/*
 * Moves whole pixels around without changing their values, except for QzDibSwapRB, which exchanges
 * channels inside each pixel. Every routine builds a View of each picture through Describe or
 * DescribePair, so that the loops can use shown coordinates whatever the row order in memory.
 * DescribePair settles only that the pixel types match; each caller then checks the sizes, because
 * a quarter turn needs them exchanged and the other routines need them equal. All checks come
 * before the first write.
 */
#include "kernel/dib/qzdibgeometry.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "kernel/dib/qzpixeltype.h"

namespace {

struct View {
  BYTE* pixels;
  ptrdiff_t stride;
  int width, height, bytesPerPixel;
  bool bottomUp;
  BYTE* row(int shown) const {
    // For a bottom-up picture of height 4, shown row 0 is memory row 3.
    return pixels + static_cast<ptrdiff_t>(bottomUp ? height - 1 - shown : shown) * stride;
  }
  BYTE* at(int x, int shown) const { return row(shown) + static_cast<ptrdiff_t>(x) * bytesPerPixel; }
};

HRESULT Describe(const BITMAPINFOHEADER* header, const void* pixels, int stride, View* view) {
  if (!header) return E_INVALIDARG;
  // Pixels are moved as whole bytes, so formats that pack several pixels into a byte cannot be
  // handled.
  if (header->biBitCount < 8 || header->biBitCount % 8) return E_NOTIMPL;
  if (header->biWidth <= 0 || header->biHeight == 0) return E_INVALIDARG;
  // Constness is dropped so that one View type serves both sides; the routines only read through
  // the source view.
  view->pixels = static_cast<BYTE*>(const_cast<void*>(pixels ? pixels : QzDib_PackedBits(header)));
  view->stride = QzDib_DefaultStride(header, stride);
  view->width = header->biWidth;
  view->height = std::abs(header->biHeight);
  view->bytesPerPixel = header->biBitCount / 8;
  view->bottomUp = header->biHeight > 0;
  return S_OK;
}

HRESULT DescribePair(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                     const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, View* dst, View* src) {
  HRESULT hr = Describe(dstHeader, dstPixels, dstStride, dst);
  if (SUCCEEDED(hr)) hr = Describe(srcHeader, srcPixels, srcStride, src);
  if (FAILED(hr)) return hr;
  // The types must be identical here, since the pixels are copied as raw bytes with no conversion.
  if (QzGetPixelType(dstHeader) != QzGetPixelType(srcHeader)) return E_INVALIDARG;
  return S_OK;
}

}  // namespace

HRESULT QzDibSwapRB(const BITMAPINFOHEADER* header, void* pixels, int stride, DWORD) {
  View v{};
  const HRESULT hr = Describe(header, pixels, stride, &v);
  if (FAILED(hr)) return hr;
  const int type = QzGetPixelType(header);
  if (type != QZPIXEL_BGR24 && !QzPixelType_IsBgra32(type) && type != QZPIXEL_RGBAFLOAT) return E_NOTIMPL;
  // The size of one channel: a float channel is swapped as four separate bytes, 0 to 3 with 8 to
  // 11, while 8-bit pixels swap byte 0 with byte 2. Alpha is not touched, and a second call
  // restores the picture.
  const int channelBytes = type == QZPIXEL_RGBAFLOAT ? 4 : 1;
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) {
      BYTE* p = v.at(x, y);
      for (int i = 0; i < channelBytes; ++i) std::swap(p[i], p[2 * channelBytes + i]);
    }
  return S_OK;
}

HRESULT QzDibRotate90(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                      const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, int clockwise, DWORD) {
  View dst{}, src{};
  const HRESULT hr = DescribePair(dstHeader, dstPixels, dstStride, srcHeader, srcPixels, srcStride, &dst, &src);
  if (FAILED(hr)) return hr;
  if (dst.width != src.height || dst.height != src.width) return E_INVALIDARG;
  if (dst.pixels == src.pixels) return E_INVALIDARG;  // a quarter turn cannot work in place
  for (int y = 0; y < dst.height; ++y)
    for (int x = 0; x < dst.width; ++x) {
      // Clockwise: shown (x, y) of the destination is (y, H - 1 - x) of the source.
      const int sx = clockwise ? y : src.width - 1 - y;
      // With a source 3 wide and 2 high, clockwise destination (0, 0) takes source (0, 1), the
      // bottom left pixel, and (1, 0) takes (0, 0). Counter-clockwise, destination (0, 0) takes
      // source (2, 0), the top right pixel.
      const int sy = clockwise ? src.height - 1 - x : x;
      std::memcpy(dst.at(x, y), src.at(sx, sy), dst.bytesPerPixel);
    }
  return S_OK;
}

HRESULT QzDibRotate180(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                       const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, DWORD flags) {
  View dst{}, src{};
  const HRESULT hr = DescribePair(dstHeader, dstPixels, dstStride, srcHeader, srcPixels, srcStride, &dst, &src);
  if (FAILED(hr)) return hr;
  if (dst.width != src.width || dst.height != src.height) return E_INVALIDARG;
  // When both views are the same memory laid out the same way, the plain loop would read pixels it
  // had already overwritten in the first half, so the turn is done by swapping pairs instead.
  if (dst.pixels == src.pixels && dst.stride == src.stride && dst.bottomUp == src.bottomUp)
    return QzDibRotate180InPlace(dstHeader, dstPixels, dstStride, flags);
  for (int y = 0; y < dst.height; ++y)
    for (int x = 0; x < dst.width; ++x)
      std::memcpy(dst.at(x, y), src.at(src.width - 1 - x, src.height - 1 - y), dst.bytesPerPixel);
  return S_OK;
}

HRESULT QzDibRotate180InPlace(const BITMAPINFOHEADER* header, void* pixels, int stride, DWORD) {
  View v{};
  const HRESULT hr = Describe(header, pixels, stride, &v);
  if (FAILED(hr)) return hr;
  // Holds one pixel during a swap, as its size is known only at run time.
  std::vector<BYTE> pixel(static_cast<size_t>(v.bytesPerPixel));
  // Pairs (x, y) and (W - 1 - x, H - 1 - y), each swapped once.
  const int64_t count = static_cast<int64_t>(v.width) * v.height;
  // Stopping at half the pixels keeps a pair from being swapped back. In a 3 x 3 picture 9 / 2 = 4
  // pairs are swapped and pixel 4, the centre, stays; in a 4 x 3 picture the last two swaps
  // exchange the halves of the middle row.
  for (int64_t i = 0; i < count / 2; ++i) {
    const int x = static_cast<int>(i % v.width), y = static_cast<int>(i / v.width);
    BYTE* a = v.at(x, y);
    BYTE* b = v.at(v.width - 1 - x, v.height - 1 - y);
    std::memcpy(pixel.data(), a, pixel.size());
    std::memcpy(a, b, pixel.size());
    std::memcpy(b, pixel.data(), pixel.size());
  }
  return S_OK;
}

HRESULT QzDibMergeFields(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                         const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, int parity, DWORD) {
  View dst{}, src{};
  const HRESULT hr = DescribePair(dstHeader, dstPixels, dstStride, srcHeader, srcPixels, srcStride, &dst, &src);
  if (FAILED(hr)) return hr;
  if (dst.width != src.width || dst.height != src.height) return E_INVALIDARG;
  const size_t bytes = static_cast<size_t>(dst.width) * dst.bytesPerPixel;
  // Only the lowest bit of the parity counts, so 2 acts like 0. The rows of the other parity are
  // not written.
  for (int y = parity & 1; y < dst.height; y += 2) std::memmove(dst.row(y), src.row(y), bytes);
  return S_OK;
}

HRESULT QzDibMergeFieldsRotated(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                                const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, int parity,
                                DWORD) {
  View dst{}, src{};
  const HRESULT hr = DescribePair(dstHeader, dstPixels, dstStride, srcHeader, srcPixels, srcStride, &dst, &src);
  if (FAILED(hr)) return hr;
  if (dst.width != src.width || dst.height != src.height) return E_INVALIDARG;
  // Every row is visited but only every second pixel is moved, so the copy goes pixel by pixel
  // instead of by whole rows.
  for (int y = 0; y < dst.height; ++y)
    for (int x = parity & 1; x < dst.width; x += 2) std::memmove(dst.at(x, y), src.at(x, y), dst.bytesPerPixel);
  return S_OK;
}
