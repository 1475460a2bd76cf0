// What the skin tests paint into: a top-down 32-bit picture with a memory DC.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr uint32_t kWhite = 0xFFFFFF;

// A top-down 32-bit picture with a memory DC, painted white.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
    Clear(kWhite);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  void Clear(uint32_t rgb) {
    GdiFlush();
    for (int i = 0; i < width_ * height_; ++i) bits_[i] = rgb;
  }
  // 0xRRGGBB.
  uint32_t At(int x, int y) {
    GdiFlush();
    return bits_[y * width_ + x] & 0xFFFFFF;
  }
  int Count(uint32_t rgb) {
    GdiFlush();
    int n = 0;
    for (int i = 0; i < width_ * height_; ++i) n += (bits_[i] & 0xFFFFFF) == rgb;
    return n;
  }
  bool AllOf(uint32_t rgb) { return Count(rgb) == width_ * height_; }
  HDC Dc() const { return dc_; }
  RECT Rect() const { return RECT{0, 0, width_, height_}; }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};
