/*
 * Works on one picture or a matching pair row by row, with rows counted as the picture is shown.
 * Each entry point first turns its headers into FieldView records, which hide stride and row
 * order, and returns before writing a pixel if that fails. The arithmetic is left to MeanRow and
 * FilterRow, which treat a row as a flat run of channels, so alpha is averaged just like colour.
 * The order of reads and writes in each routine is what lets it work in place.
 */
#include "kernel/dib/qzdibfields.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/dib/qzpixeltype.h"

namespace {

struct FieldView {
  BYTE* pixels;
  ptrdiff_t stride;
  int width, height;
  int type;
  bool bottomUp;
  BYTE* row(int shown) const {
    // Memory row 0 of a bottom-up picture is the last one shown: with height 4, shown row 0 is
    // memory row 3. The offset is computed in ptrdiff_t so that a large picture does not overflow
    // int.
    return pixels + static_cast<ptrdiff_t>(bottomUp ? height - 1 - shown : shown) * stride;
  }
  // Pixel bytes without the padding of the stride, so row copies leave the padding as it is.
  size_t rowBytes() const { return static_cast<size_t>(width) * (type == QZPIXEL_RGBAFLOAT ? 16 : type == QZPIXEL_BGR24 ? 3 : 4); }
  // Channels of a row: bytes for the 8-bit types, floats for type 32.
  int values() const { return width * (type == QZPIXEL_BGR24 ? 3 : 4); }
};

HRESULT Describe(const BITMAPINFOHEADER* header, const void* pixels, int stride, FieldView* view) {
  if (!header) return E_INVALIDARG;
  const int type = QzGetPixelType(header);
  if (type != QZPIXEL_BGR24 && !QzPixelType_IsBgra32(type) && type != QZPIXEL_RGBAFLOAT) return E_NOTIMPL;
  if (header->biWidth <= 0 || header->biHeight == 0) return E_INVALIDARG;
  view->pixels = static_cast<BYTE*>(const_cast<void*>(pixels ? pixels : QzDib_PackedBits(header)));
  view->stride = QzDib_DefaultStride(header, stride);
  view->width = header->biWidth;
  view->height = std::abs(header->biHeight);
  view->type = type;
  view->bottomUp = header->biHeight > 0;
  return S_OK;
}

HRESULT DescribePair(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                     const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, FieldView* dst,
                     FieldView* src) {
  HRESULT hr = Describe(dstHeader, dstPixels, dstStride, dst);
  if (SUCCEEDED(hr)) hr = Describe(srcHeader, srcPixels, srcStride, src);
  if (FAILED(hr)) return hr;
  // The 32-bit kinds count as one type. Heights are compared without their sign, so a bottom-up
  // picture can pair with a top-down one.
  const bool sameType = dst->type == src->type || (QzPixelType_IsBgra32(dst->type) && QzPixelType_IsBgra32(src->type));
  if (!sameType || dst->width != src->width || dst->height != src->height) return E_INVALIDARG;
  return S_OK;
}

// out = (a + b) / 2, halves up for bytes.
void MeanRow(const FieldView& v, BYTE* out, const BYTE* a, const BYTE* b) {
  const int n = v.values();
  if (v.type == QZPIXEL_RGBAFLOAT) {
    float* o = reinterpret_cast<float*>(out);
    const float* x = reinterpret_cast<const float*>(a);
    const float* y = reinterpret_cast<const float*>(b);
    for (int i = 0; i < n; ++i) o[i] = (x[i] + y[i]) * 0.5f;
    return;
  }
  // The bytes are widened to int before adding, so the sum cannot wrap: 10 and 13 give 24 >> 1 =
  // 12.
  for (int i = 0; i < n; ++i) out[i] = static_cast<BYTE>((a[i] + b[i] + 1) >> 1);
}

// out = (a + 2 m + b) / 4, halves up for bytes.
void FilterRow(const FieldView& v, BYTE* out, const BYTE* a, const BYTE* m, const BYTE* b) {
  const int n = v.values();
  if (v.type == QZPIXEL_RGBAFLOAT) {
    float* o = reinterpret_cast<float*>(out);
    const float* x = reinterpret_cast<const float*>(a);
    const float* y = reinterpret_cast<const float*>(m);
    const float* z = reinterpret_cast<const float*>(b);
    for (int i = 0; i < n; ++i) o[i] = (x[i] + 2.0f * y[i] + z[i]) * 0.25f;
    return;
  }
  // The middle row has half the weight: 10, 20 and 12 sum to 62, and (62 + 2) >> 2 = 16, which is
  // 15.5 rounded up.
  for (int i = 0; i < n; ++i) out[i] = static_cast<BYTE>((a[i] + 2 * m[i] + b[i] + 2) >> 2);
}

}  // namespace

HRESULT QzDibCopyInterlace(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                           const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, int fieldFlag,
                           DWORD) {
  FieldView dst{}, src{};
  const HRESULT hr = DescribePair(dstHeader, dstPixels, dstStride, srcHeader, srcPixels, srcStride, &dst, &src);
  if (FAILED(hr)) return hr;
  const int kept = fieldFlag ? 0 : 1;  // parity of the shown rows that are kept
  const size_t bytes = dst.rowBytes();
  const int h = dst.height;
  // Kept rows first, so that the made rows read only kept rows, also in place.
  for (int y = kept; y < h; y += 2)
    if (dst.row(y) != src.row(y)) std::memcpy(dst.row(y), src.row(y), bytes);
  // With 4 rows and the upper field kept, row 1 becomes the mean of rows 0 and 2, while row 3 has
  // only row 2 beside it and copies that.
  for (int y = 1 - kept; y < h; y += 2) {
    const int above = y - 1, below = y + 1;
    const BYTE* a = above >= 0 ? src.row(above) : nullptr;
    const BYTE* b = below < h ? src.row(below) : nullptr;
    if (a && b)
      MeanRow(dst, dst.row(y), a, b);
    else if (a || b)
      std::memmove(dst.row(y), a ? a : b, bytes);
    else if (dst.row(y) != src.row(y))
      std::memcpy(dst.row(y), src.row(y), bytes);  // a picture of one row has no other field
  }
  return S_OK;
}

HRESULT QzDibFieldBlend(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int dstStride,
                        const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int srcStride, DWORD) {
  FieldView dst{}, src{};
  const HRESULT hr = DescribePair(dstHeader, dstPixels, dstStride, srcHeader, srcPixels, srcStride, &dst, &src);
  if (FAILED(hr)) return hr;
  const size_t bytes = dst.rowBytes();
  // The mean is finished here before either row of the pair is written, so both source rows are
  // read unchanged even when source and destination are the same picture.
  std::vector<BYTE> mean(bytes);
  for (int y = 0; y + 1 < dst.height; y += 2) {
    MeanRow(dst, mean.data(), src.row(y), src.row(y + 1));
    std::memcpy(dst.row(y), mean.data(), bytes);
    std::memcpy(dst.row(y + 1), mean.data(), bytes);
  }
  // The last row of an odd height has no partner and is copied, or left alone if it is already the
  // same memory.
  if ((dst.height & 1) && dst.row(dst.height - 1) != src.row(dst.height - 1))
    std::memcpy(dst.row(dst.height - 1), src.row(dst.height - 1), bytes);
  return S_OK;
}

HRESULT QzDibInterlaceFilter(const BITMAPINFOHEADER* header, void* pixels, int stride, int fieldFlag, DWORD) {
  FieldView v{};
  const HRESULT hr = Describe(header, pixels, stride, &v);
  if (FAILED(hr)) return hr;
  const int h = v.height;
  // A single row has no neighbour, and the mirrored index below would fall outside the picture.
  if (h < 2) return S_OK;
  const size_t bytes = v.rowBytes();
  // The rows of the other field are never written, so every filtered row
  // reads its neighbours as they stood; only the row itself needs a copy.
  std::vector<BYTE> original(bytes);
  for (int y = fieldFlag ? 0 : 1; y < h; y += 2) {
    BYTE* row = v.row(y);
    std::memcpy(original.data(), row, bytes);
    // At an edge the missing neighbour is mirrored: row 0 takes row 1 both as above and as below.
    const BYTE* above = v.row(y > 0 ? y - 1 : y + 1);
    const BYTE* below = v.row(y + 1 < h ? y + 1 : y - 1);
    FilterRow(v, row, above, original.data(), below);
  }
  return S_OK;
}
