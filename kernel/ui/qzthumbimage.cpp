#include "kernel/ui/qzthumbimage.h"

#include <commctrl.h>

#include <cstdint>
#include <cstring>

bool QzThumbImage_Draw(HDC dc, const RECT& thumb, HANDLE imageList, int cell) {
  auto* images = static_cast<HIMAGELIST>(imageList);
  if (!dc || !images || thumb.right <= thumb.left || thumb.bottom <= thumb.top) return false;
  const int count = ImageList_GetImageCount(images);
  if (count <= 0) return false;
  if (cell < 0 || cell >= count) cell = kThumbCellNormal;
  int width = 0, height = 0;
  if (!ImageList_GetIconSize(images, &width, &height) || width <= 0 || height <= 0) return false;
  // The list keeps its bitmap selected in a device context of its own: the
  // cell is drawn into a transparent bitmap first, then stretched over the thumb.
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP cellBitmap = memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!cellBitmap) {
    if (memory) DeleteDC(memory);
    return false;
  }
  const size_t pixels = static_cast<size_t>(width) * height;
  std::memset(bits, 0, pixels * 4);
  HGDIOBJ old = SelectObject(memory, cellBitmap);
  ImageList_Draw(images, cell, memory, 0, 0, ILD_NORMAL);
  GdiFlush();
  // A list without alpha leaves the drawn pixels' alpha clear: they are opaque.
  auto* p = static_cast<uint32_t*>(bits);
  bool alpha = false;
  for (size_t i = 0; i < pixels && !alpha; ++i) alpha = (p[i] >> 24) != 0;
  if (!alpha)
    for (size_t i = 0; i < pixels; ++i)
      if (p[i]) p[i] |= 0xFF000000u;
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const BOOL drawn = AlphaBlend(dc, thumb.left, thumb.top, thumb.right - thumb.left, thumb.bottom - thumb.top, memory,
                                0, 0, width, height, blend);
  SelectObject(memory, old);
  DeleteObject(cellBitmap);
  DeleteDC(memory);
  return drawn != FALSE;
}
