// A 32-bit top-down DIB section selected into a memory DC, for painting tests
// that read back pixels; saving it as a 24-bit BMP file and comparing two
// images with a tolerance.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/dib/qzdib.h"

// Owns the DC and the bitmap, and bits_ points into the bitmap's memory, so copying is disabled:
// two owners would delete the same handles.
class PaintBitmap {
 public:
  PaintBitmap(int width, int height, COLORREF fill = RGB(255, 255, 255)) : width_(width), height_(height) {
    BITMAPINFO info = QzDib_TopDownInfo(width, height);
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    // The DC's former bitmap is kept because the destructor must select it back before it can
    // delete ours.
    old_ = SelectObject(dc_, bitmap_);
    RECT all = {0, 0, width, height};
    SetBkColor(dc_, fill);
    // With ETO_OPAQUE and no characters, this fills the rectangle with the background colour and
    // needs no brush. The DC keeps that background colour afterwards.
    ExtTextOutW(dc_, 0, 0, ETO_OPAQUE, &all, L"", 0, nullptr);
  }
  ~PaintBitmap() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  PaintBitmap(const PaintBitmap&) = delete;
  PaintBitmap& operator=(const PaintBitmap&) = delete;

  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The pixel as a COLORREF (0x00BBGGRR).
  COLORREF At(int x, int y) const {
    // GDI may batch drawing calls, so they are flushed before the memory is read directly.
    GdiFlush();
    // 32-bit rows need no padding, so the width is also the row step. x and y must lie inside the
    // bitmap, as nothing checks them.
    const uint32_t p = bits_[static_cast<size_t>(y) * width_ + x];
    return RGB((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff);
  }

  // 24-bit bottom-up BMP.
  bool Save(const std::wstring& path) const {
    GdiFlush();
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const int stride = (width_ * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER head{};
    head.biSize = sizeof(head);
    head.biWidth = width_;
    head.biHeight = height_;
    head.biPlanes = 1;
    head.biBitCount = 24;
    head.biSizeImage = stride * height_;
    file.bfType = 0x4d42;
    file.bfOffBits = sizeof(file) + sizeof(head);
    file.bfSize = file.bfOffBits + head.biSizeImage;
    FILE* out = _wfopen(path.c_str(), L"wb");
    if (!out) return false;
    fwrite(&file, sizeof(file), 1, out);
    fwrite(&head, sizeof(head), 1, out);
    std::vector<uint8_t> row(stride, 0);
    // A positive biHeight means the bottom row comes first in the file, so the top-down memory is
    // walked backwards.
    for (int y = height_ - 1; y >= 0; --y) {
      for (int x = 0; x < width_; ++x) {
        const uint32_t p = bits_[static_cast<size_t>(y) * width_ + x];
        row[x * 3] = p & 0xff;
        row[x * 3 + 1] = (p >> 8) & 0xff;
        row[x * 3 + 2] = (p >> 16) & 0xff;
      }
      fwrite(row.data(), 1, stride, out);
    }
    // Closing flushes what is still buffered, so an error in that last write makes the result
    // false.
    return fclose(out) == 0;
  }

  // Pixels (0x00BBGGRR, top-down) of a 24-bit BMP of this size; empty when
  // the file is missing or of another size.
  static std::vector<COLORREF> Load(const std::wstring& path, int width, int height) {
    std::vector<COLORREF> pixels;
    FILE* in = _wfopen(path.c_str(), L"rb");
    if (!in) return pixels;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER head{};
    // Height is compared with its sign, so a top-down BMP, which stores a negative height, is
    // refused as well.
    if (fread(&file, sizeof(file), 1, in) == 1 && fread(&head, sizeof(head), 1, in) == 1 && head.biWidth == width &&
        head.biHeight == height && head.biBitCount == 24) {
      const int stride = (width * 3 + 3) & ~3;
      std::vector<uint8_t> row(stride);
      pixels.assign(static_cast<size_t>(width) * height, 0);
      fseek(in, file.bfOffBits, SEEK_SET);
      for (int y = height - 1; y >= 0; --y) {
        if (fread(row.data(), 1, stride, in) != static_cast<size_t>(stride)) {
          // A file that ends early gives an empty result, not a partly filled image.
          pixels.clear();
          break;
        }
        for (int x = 0; x < width; ++x)
          pixels[static_cast<size_t>(y) * width + x] = RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
      }
    }
    fclose(in);
    return pixels;
  }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

// The largest difference among the three channels, not their sum: (10, 20, 30) against (12, 15,
// 30) gives 5. A tolerance therefore applies to each channel separately.
inline int ChannelDistance(COLORREF a, COLORREF b) {
  const int dr = abs(GetRValue(a) - GetRValue(b));
  const int dg = abs(GetGValue(a) - GetGValue(b));
  const int db = abs(GetBValue(a) - GetBValue(b));
  return dr > dg ? (dr > db ? dr : db) : (dg > db ? dg : db);
}
