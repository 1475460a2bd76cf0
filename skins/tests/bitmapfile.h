// The bytes of a 24-bit bitmap file whose pixel (x, y), row 0 at the top,
// has the colour (0xRRGGBB) the function gives: the skin images the skin
// tests and journeys write.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

template <typename Colour>
std::string SkinTest_BitmapFile(int width, int height, Colour colour) {
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(stride * height);
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
  for (int y = height - 1; y >= 0; --y) {
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = colour(x, y);
      row[x * 3] = static_cast<char>(rgb & 0xFF);
      row[x * 3 + 1] = static_cast<char>((rgb >> 8) & 0xFF);
      row[x * 3 + 2] = static_cast<char>((rgb >> 16) & 0xFF);
    }
    bytes += row;
  }
  return bytes;
}
