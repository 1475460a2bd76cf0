#include "shell/tests/journeys/harness/clipboardpicture.h"

#include <windows.h>

#include <cstdlib>

namespace journey {

bool ClipboardRgb(int* width, int* height, std::vector<uint8_t>* rgb) {
  if (!IsClipboardFormatAvailable(CF_DIB) || !OpenClipboard(nullptr)) return false;
  bool ok = false;
  if (HANDLE data = GetClipboardData(CF_DIB)) {
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
    if (h && h->biBitCount == 32 && h->biCompression == BI_RGB) {
      *width = h->biWidth;
      *height = std::abs(h->biHeight);
      const auto* bits = reinterpret_cast<const uint8_t*>(h) + h->biSize;
      rgb->resize(size_t(*width) * *height * 3);
      for (int y = 0; y < *height; ++y) {
        const uint8_t* row = bits + size_t(h->biHeight > 0 ? *height - 1 - y : y) * *width * 4;
        for (int x = 0; x < *width; ++x)
          for (int c = 0; c < 3; ++c) (*rgb)[(size_t(y) * *width + x) * 3 + c] = row[x * 4 + 2 - c];
      }
      ok = true;
    }
    if (h) GlobalUnlock(data);
  }
  CloseClipboard();
  return ok;
}

}  // namespace journey
