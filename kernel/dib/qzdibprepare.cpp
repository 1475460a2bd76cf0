#include "kernel/dib/qzdibprepare.h"

#include <algorithm>
#include <cstdlib>

#include "kernel/dib/qzpixeltype.h"

namespace {

struct Side {
  BYTE* pixels;
  int stride;
  int width;
  int height;
  bool bottomUpWalk;  // the walk's row 0 is the bottom row shown
};

bool Describe(const BITMAPINFOHEADER* header, const void* pixels, int stride, Side* side) {
  side->pixels = static_cast<BYTE*>(const_cast<void*>(pixels ? pixels : QzDib_PackedBits(header)));
  side->stride = QzDib_DefaultStride(header, stride);
  side->width = header->biWidth;
  side->height = std::abs(header->biHeight);
  side->bottomUpWalk = (header->biHeight > 0) == (side->stride > 0);
  return side->width > 0 && side->height > 0 && side->stride != 0;
}

}  // namespace

HRESULT QzDibPrepareCopy(void* dstPixels, const BITMAPINFOHEADER* dstHeader, int dstStride, int dstArea,
                         const void* srcPixels, const BITMAPINFOHEADER* srcHeader, int srcStride, int srcArea,
                         int bytesPerPixel, QZDIBCOPYPLAN* plan) {
  if (!dstHeader || !srcHeader || !plan) return E_POINTER;
  *plan = QZDIBCOPYPLAN{};
  if (dstArea != QZDIB_AREA_WHOLE || srcArea != QZDIB_AREA_WHOLE) return E_INVALIDARG;
  if (bytesPerPixel != 3 && bytesPerPixel != 4 && bytesPerPixel != 16) return E_INVALIDARG;
  if (dstHeader->biBitCount != bytesPerPixel * 8 || srcHeader->biBitCount != bytesPerPixel * 8) return E_INVALIDARG;
  Side dst{}, src{};
  if (!Describe(dstHeader, dstPixels, dstStride, &dst) || !Describe(srcHeader, srcPixels, srcStride, &src))
    return E_INVALIDARG;
  const int width = std::min(dst.width, src.width);
  const int rows = std::min(dst.height, src.height);
  auto first = [rows](const Side& side) {
    const int skip = side.bottomUpWalk ? side.height - rows : 0;
    return side.pixels + static_cast<ptrdiff_t>(skip) * side.stride;
  };
  plan->pixelsPerRow = width;
  plan->rows = rows;
  plan->firstSource = first(src);
  plan->firstDestination = first(dst);
  return S_OK;
}
