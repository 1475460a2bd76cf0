/*
 * Gets a writable buffer from the pool, then maps each marked rectangle from media to frame
 * coordinates and corrects that buffer's pixels in place.
 */
#include "video/buffers/redeye.h"

#include <cstdlib>

#include "kernel/dib/qzdibops.h"
#include "kernel/dib/qzredeye.h"
#include "video/buffers/imagebufferpool.h"

namespace {

constexpr double kRedEyeStrength = 0.2;
constexpr DWORD kRedEyeWritableMode = 3;

}  // namespace

CImageBuffer* RedEye_ApplyToFrame(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType, double gamma,
                                  const SIZE* mediaSize, const SIZE* frameSize, const POINT* offset,
                                  const tQZLIST* rectangles, int /*quality*/) {
  if (!buffer || !pool) return buffer;
  // Comes before the rectangles are checked, so the caller gets the writable buffer even when
  // there is nothing to correct.
  CImageBuffer* writable = pool->MakeWritable(buffer, pixelType, gamma, kRedEyeWritableMode, 0);
  if (!writable || !rectangles || !mediaSize || !frameSize) return writable;
  const POINT origin = offset ? *offset : POINT{0, 0};
  const bool transform = mediaSize->cx != frameSize->cx || mediaSize->cy != frameSize->cy || origin.x || origin.y;
  const BITMAPINFOHEADER* header = writable->GetHeader();
  const RECT frame{0, 0, header->biWidth, std::abs(header->biHeight)};
  const bool bottomUp = header->biHeight > 0;
  BYTE* firstShown = writable->GetData(bottomUp ? 1 : 0);
  if (!firstShown) return writable;
  const int stride = writable->GetStride(bottomUp ? 1 : 0);
  for (int i = 0; i < rectangles->count; ++i) {
    RECT rect = *QzList_Item<RECT>(rectangles, i);
    if (!rect.left && !rect.top && !rect.right && !rect.bottom) continue;
    if (transform && mediaSize->cx > 0 && mediaSize->cy > 0) {
      // The offset comes off first, in media pixels, then the scale: with media 1920 wide, a frame
      // of 960 and an offset of 100, left 300 becomes 100.
      rect.left = MulDiv(rect.left - origin.x, frameSize->cx, mediaSize->cx);
      rect.right = MulDiv(rect.right - origin.x, frameSize->cx, mediaSize->cx);
      rect.top = MulDiv(rect.top - origin.y, frameSize->cy, mediaSize->cy);
      rect.bottom = MulDiv(rect.bottom - origin.y, frameSize->cy, mediaSize->cy);
    }
    RECT inside;
    // Only decides whether to skip: the whole rectangle is passed on, since a clipped one would
    // change the ellipse.
    if (!IntersectRect(&inside, &rect, &frame)) continue;
    Dib_ReduceRedEye(header, firstShown, stride, &rect, writable->GetPixelType(), kRedEyeStrength);
  }
  return writable;
}
