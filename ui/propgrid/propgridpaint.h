// The property grid's windows answer WM_PAINT by drawing their client area
// into a memory bitmap of its size and copying that to the window at once, so
// that repaints do not flicker; without the bitmap they draw to the window.
#pragma once

#include <windows.h>

#include <algorithm>

// `paint(dc, client)` draws the whole client area.
template <typename Paint>
void PropGrid_PaintBuffered(HWND window, Paint paint) {
  PAINTSTRUCT ps;
  HDC windowDc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  HDC memory = CreateCompatibleDC(windowDc);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(windowDc, std::max(1L, client.right), std::max(1L, client.bottom))
                          : nullptr;
  if (memory && bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    paint(memory, client);
    BitBlt(windowDc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
  } else {
    paint(windowDc, client);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  EndPaint(window, &ps);
}
