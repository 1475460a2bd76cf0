/*
 * Shrinks an image by 2, 4 or 8 on both axes by averaging square boxes of source pixels. Both
 * images are first described as rows counted from the top, so either may be stored bottom-up. Byte
 * sources give 32-bit output and float sources give float output, with alpha averaged like the
 * colours.
 */
#include "video/kernels/framereduce.h"

#include <cstdlib>
#include <cstring>

#include "kernel/dib/qzpixeltype.h"

namespace {

struct Rows {
  const BYTE* pixels;
  ptrdiff_t stride;
  int width, height;
  bool bottomUp;
  // Takes a row number as shown, top first, and turns it round for bottom-up storage.
  const BYTE* row(int shown) const {
    return pixels + static_cast<ptrdiff_t>(bottomUp ? height - 1 - shown : shown) * stride;
  }
};

Rows Describe(const BITMAPINFOHEADER* header, const void* pixels, int32_t stride) {
  // Null pixels mean a packed image, whose bits are found from its header.
  return Rows{static_cast<const BYTE*>(pixels ? pixels : QzDib_PackedBits(header)), QzDib_DefaultStride(header, stride),
              header->biWidth, std::abs(header->biHeight), header->biHeight > 0};
}

}  // namespace

HRESULT Frame_ReduceBox(const BITMAPINFOHEADER* dstHeader, void* dstPixels, int32_t dstStride,
                        const BITMAPINFOHEADER* srcHeader, const void* srcPixels, int32_t srcStride, int32_t shift) {
  if (!dstHeader || !srcHeader || shift < 1 || shift > 3) return E_INVALIDARG;
  const int srcType = QzGetPixelType(srcHeader), dstType = QzGetPixelType(dstHeader);
  const bool floats = srcType == QZPIXEL_RGBAFLOAT;
  // A source format this reduction does not handle gives E_NOTIMPL; a destination that does not
  // suit the source gives E_INVALIDARG.
  if (srcType != QZPIXEL_BGR24 && !QzPixelType_IsBgra32(srcType) && !floats) return E_NOTIMPL;
  if (floats ? dstType != QZPIXEL_RGBAFLOAT : !QzPixelType_IsBgra32(dstType)) return E_INVALIDARG;
  const Rows src = Describe(srcHeader, srcPixels, srcStride);
  // The shifts round down, so leftover columns and rows are ignored: a width of 1923 at shift 2
  // gives 480, and the last 3 columns are not read.
  const int box = 1 << shift, w = src.width >> shift, h = src.height >> shift;
  if (w < 1 || h < 1 || dstHeader->biWidth != w || std::abs(dstHeader->biHeight) != h) return E_INVALIDARG;
  Rows dst = Describe(dstHeader, dstPixels, dstStride);
  const int inBytes = srcType == QZPIXEL_BGR24 ? 3 : 4;
  const int count = box * box;
  for (int y = 0; y < h; ++y) {
    // Rows only hands out const pointers as it also describes the source; the destination came in
    // writable, so the cast is allowed.
    BYTE* out = const_cast<BYTE*>(dst.row(y));
    if (floats) {
      float* o = reinterpret_cast<float*>(out);
      for (int x = 0; x < w; ++x) {
        float sum[4] = {0, 0, 0, 0};
        for (int j = 0; j < box; ++j) {
          const float* p = reinterpret_cast<const float*>(src.row(y * box + j)) + static_cast<ptrdiff_t>(x) * box * 4;
          for (int i = 0; i < box; ++i, p += 4)
            for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
        for (int c = 0; c < 4; ++c) o[4 * x + c] = sum[c] / static_cast<float>(count);
      }
      continue;
    }
    for (int x = 0; x < w; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < box; ++j) {
        const BYTE* p = src.row(y * box + j) + static_cast<ptrdiff_t>(x) * box * inBytes;
        for (int i = 0; i < box; ++i, p += inBytes) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
          // 24-bit pixels have no alpha and count as opaque, so their average comes out as 255.
          sum[3] += inBytes == 4 ? p[3] : 255u;
        }
      }
      // Half the count is added to round to nearest: at shift 1, values 1, 2, 2, 2 give (7 + 2) /
      // 4 = 2, where plain division would give 1.
      for (int c = 0; c < 4; ++c) out[4 * x + c] = static_cast<BYTE>((sum[c] + count / 2) / count);
    }
  }
  return S_OK;
}
