/*
 * Redirects drawing into a memory copy for opacities from 1 to 254: the constructor makes the
 * copy, callers draw through Dc with coordinates from Local, and the destructor blends the result
 * back.
 */
#include "skins/paint/alphalayer.h"

CQzWSkynAlphaLayer::CQzWSkynAlphaLayer(HDC dc, const RECT& rect, int opacityByte)
    : target_(dc), rect_(rect), alpha_(opacityByte) {
  if (alpha_ >= 255 || alpha_ <= 0 || IsRectEmpty(&rect)) return;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  memory_ = CreateCompatibleDC(dc);
  bitmap_ = memory_ ? CreateCompatibleBitmap(dc, w, h) : nullptr;
  if (!bitmap_) {
    if (memory_) DeleteDC(memory_);
    memory_ = nullptr;
    return;
  }
  old_ = SelectObject(memory_, bitmap_);
  // The layer starts as what lies under it, so that the blend keeps what is not drawn over.
  BitBlt(memory_, 0, 0, w, h, dc, rect.left, rect.top, SRCCOPY);
  // A new memory DC starts with the stock font, so the target's font is carried over.
  SelectObject(memory_, GetCurrentObject(dc, OBJ_FONT));
}

CQzWSkynAlphaLayer::~CQzWSkynAlphaLayer() {
  if (!memory_) return;
  const int w = rect_.right - rect_.left, h = rect_.bottom - rect_.top;
  BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(alpha_), 0};
  GdiAlphaBlend(target_, rect_.left, rect_.top, w, h, memory_, 0, 0, w, h, blend);
  // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
  SelectObject(memory_, old_);
  DeleteObject(bitmap_);
  DeleteDC(memory_);
}

RECT CQzWSkynAlphaLayer::Local(const RECT& r) const {
  RECT out = r;
  if (memory_) OffsetRect(&out, -rect_.left, -rect_.top);
  return out;
}
