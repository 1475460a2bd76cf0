/*
 * Copies a rectangle of the screen into a 32-bit bitmap and returns its pixels, and tells from the
 * environment whether there is a display.
 */
#include "shell/tests/journeys/harness/screenpixels.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace journey {

bool OnADisplay() {
  const char* display = std::getenv("TAVRO_JOURNEY_DISPLAY");
  return display && display[0];
}

std::vector<uint32_t> ScreenPixels(int left, int top, int width, int height) {
  std::vector<uint32_t> pixels;
  if (width <= 0 || height <= 0) return pixels;
  HDC screen = GetDC(nullptr);
  if (!screen) return pixels;
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (BitBlt(memory, 0, 0, width, height, screen, left, top, SRCCOPY)) {
      // GDI may batch its drawing, so the copy must be finished before the bitmap's memory is read
      // directly.
      GdiFlush();
      pixels.resize(size_t(width) * size_t(height));
      std::memcpy(pixels.data(), bits, pixels.size() * sizeof(uint32_t));
      // The top byte carries no colour in a BI_RGB bitmap; clearing it lets pixels be compared as
      // plain numbers.
      for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

}  // namespace journey
