/*
 * Keeps one device context per DIB, shared by nested begins and counted in gdiDepth.
 */
#include "kernel/ui/qzdibgdi.h"

HDC QzDib_BeginGdi(QZDIB* dib) {
  if (!dib) return nullptr;
  if (!dib->dc) {
    dib->dc = CreateCompatibleDC(nullptr);
    if (!dib->dc) return nullptr;
    dib->previous = SelectObject(dib->dc, dib->bitmap);
  }
  ++dib->gdiDepth;
  return dib->dc;
}

void QzDib_EndGdi(QZDIB* dib) {
  if (!dib || dib->gdiDepth <= 0) return;
  // Nested ends flush too, so the pixels can be read directly afterwards.
  GdiFlush();
  if (--dib->gdiDepth == 0) {
    SelectObject(dib->dc, dib->previous);
    DeleteDC(dib->dc);
    dib->dc = nullptr;
    dib->previous = nullptr;
  }
}
