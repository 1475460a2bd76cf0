// Small 32-bit test pictures in the three row layouts the pixel routines meet:
// bottom-up, top-down (negative height) and bottom-up addressed from its last
// row with a negative stride. Filled with seeded noise.
#pragma once

#include <windows.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

enum class RowLayout { kBottomUp, kTopDown, kNegativeStride };

inline const char* LayoutName(RowLayout layout) {
  switch (layout) {
    case RowLayout::kBottomUp: return "bottom-up";
    case RowLayout::kTopDown: return "top-down";
    default: return "negative stride";
  }
}

struct TestImage {
  BITMAPINFOHEADER header{};
  std::vector<uint8_t> storage;
  uint8_t* pixels = nullptr;  // what the routines are given
  int stride = 0;             // what the routines are given
  int width = 0, height = 0;
  bool bottomUp = true;

  TestImage(int w, int h, RowLayout layout, int padding = 0) : width(w), height(h) {
    header.biSize = sizeof(header);
    header.biWidth = w;
    header.biHeight = layout == RowLayout::kTopDown ? -h : h;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    const int rowBytes = w * 4 + padding * 4;
    storage.assign(static_cast<size_t>(rowBytes) * h + 16, 0);
    bottomUp = layout != RowLayout::kTopDown;
    if (layout == RowLayout::kNegativeStride) {
      pixels = storage.data() + static_cast<size_t>(rowBytes) * (h - 1);
      stride = -rowBytes;
    } else {
      pixels = storage.data();
      stride = rowBytes;
    }
  }
  // Pixel (x, y) with y counted from the top of the picture.
  uint8_t* At(int x, int y) {
    const int row = bottomUp ? height - 1 - y : y;
    return pixels + static_cast<ptrdiff_t>(row) * stride + x * 4;
  }
  // Pixel (x, row) with rows in memory order.
  uint8_t* AtMemoryRow(int x, int row) { return pixels + static_cast<ptrdiff_t>(row) * stride + x * 4; }
  void FillNoise(uint32_t seed, bool premultiplied = false) {
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = At(x, y);
        for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(random());
        if (premultiplied)
          for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] * p[3] / 255);
      }
  }
  void Fill(uint32_t bgra) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) memcpy(At(x, y), &bgra, 4);
  }
  std::vector<uint8_t> TopDownCopy() {
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) out.insert(out.end(), At(x, y), At(x, y) + 4);
    return out;
  }
};

struct ImageSize {
  int width, height;
};
inline const ImageSize kImageSizes[] = {{1, 1}, {3, 1}, {5, 3}, {7, 2}, {17, 4}, {33, 5}};
inline const RowLayout kLayouts[] = {RowLayout::kBottomUp, RowLayout::kTopDown, RowLayout::kNegativeStride};
inline const uint32_t kSeeds[] = {1, 7, 42, 1234, 99991};

inline std::string CaseName(const ImageSize& size, RowLayout layout, uint32_t seed) {
  return std::to_string(size.width) + "x" + std::to_string(size.height) + " " + LayoutName(layout) + " seed " +
         std::to_string(seed);
}
