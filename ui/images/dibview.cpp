/*
 * Turns a bitmap header and caller memory into a DibView and clips rectangles to it.
 */
#include "ui/images/dibview.h"

#include "kernel/dib/qzpixeltype.h"

DibView DibView_Make(const BITMAPINFOHEADER* header, const void* pixels, int stride) {
  DibView view;
  if (!header) return view;
  view.pixels = static_cast<BYTE*>(const_cast<void*>(pixels ? pixels : QzDib_PackedBits(header)));
  view.stride = QzDib_DefaultStride(header, stride);
  view.width = header->biWidth;
  view.bottomUp = header->biHeight > 0;
  // A biHeight of -600 means 600 rows stored top-down, and +600 the same rows stored bottom-up.
  view.height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  view.pixelType = QzGetPixelType(header);
  return view;
}

RECT DibView_Region(const DibView& view, const RECT* rect) {
  RECT r = view.Whole();
  if (rect) {
    r.left = std::max(r.left, rect->left);
    r.top = std::max(r.top, rect->top);
    r.right = std::min(r.right, rect->right);
    r.bottom = std::min(r.bottom, rect->bottom);
  }
  // On a 100-pixel-wide image, a rect from 150 to 200 clips to left 150, right 100; right is then
  // raised to 150, giving width 0.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}
