/*
 * Converts between the clipboard's CF_DIB blocks and plain colour values: one function unpacks a
 * 32-bit picture into RGB bytes, the other builds a 16 by 16 single-colour picture.
 */
#include "shell/tests/journeys/harness/clipboardpicture.h"

#include <windows.h>

#include <cstdlib>

namespace journey {
namespace {

constexpr int kCopiedPictureSide = 16;
constexpr int kCopiedPictureBytes = 3;

}  // namespace

bool ClipboardRgb(int* width, int* height, std::vector<uint8_t>* rgb) {
  if (!IsClipboardFormatAvailable(CF_DIB) || !OpenClipboard(nullptr)) return false;
  bool ok = false;
  if (HANDLE data = GetClipboardData(CF_DIB)) {
    const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(data));
    // Other depths and compressed pictures are refused, since the loop below relies on four bytes
    // a pixel; such rows need no padding.
    if (h && h->biBitCount == 32 && h->biCompression == BI_RGB) {
      *width = h->biWidth;
      *height = std::abs(h->biHeight);
      const auto* bits = reinterpret_cast<const uint8_t*>(h) + h->biSize;
      rgb->resize(size_t(*width) * *height * 3);
      for (int y = 0; y < *height; ++y) {
        // A positive height means the rows are stored bottom up: with height 10, output row 0
        // comes from stored row 9.
        const uint8_t* row = bits + size_t(h->biHeight > 0 ? *height - 1 - y : y) * *width * 4;
        // Stored bytes run blue, green, red, so index 2 - c turns them into red, green, blue and
        // skips the fourth.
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

bool CopyPictureOfColour(uint32_t rgb) {
  // DIB rows must fill whole 4-byte units; 16 * 3 = 48 already does, so the pixels can be written
  // without gaps.
  constexpr int kStride = kCopiedPictureSide * kCopiedPictureBytes;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + kStride * kCopiedPictureSide);
  if (!block) return false;
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  if (!h) {
    GlobalFree(block);
    return false;
  }
  *h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kCopiedPictureSide, kCopiedPictureSide, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BYTE* p = reinterpret_cast<BYTE*>(h + 1);
  for (int i = 0; i < kCopiedPictureSide * kCopiedPictureSide; ++i) {
    p[kCopiedPictureBytes * i] = BYTE(rgb & 0xFF);             // blue
    p[kCopiedPictureBytes * i + 1] = BYTE((rgb >> 8) & 0xFF);  // green
    p[kCopiedPictureBytes * i + 2] = BYTE((rgb >> 16) & 0xFF); // red
  }
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(block);
    return false;
  }
  EmptyClipboard();
  const bool ok = SetClipboardData(CF_DIB, block) != nullptr;
  // Once SetClipboardData succeeds the block belongs to the system and must not be freed here.
  if (!ok) GlobalFree(block);
  CloseClipboard();
  return ok;
}

}  // namespace journey
