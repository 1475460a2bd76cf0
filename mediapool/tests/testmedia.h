// Small real media files for the media pool's tests and benchmark: 16-bit
// PCM WAV files and 24-bit and 32-bit (alpha) PNG stills (stored deflate blocks, so that any
// PNG reader takes them), written into a folder.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "media/tests/wavfile.h"

namespace test_media {

inline void WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  if (h != INVALID_HANDLE_VALUE) {
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
  }
}

inline uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void PutBE(std::vector<uint8_t>* out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<uint8_t>(v >> s));
}

inline void PutChunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
  PutBE(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out->insert(out->end(), body.begin(), body.end());
  PutBE(out, Crc32(body.data(), body.size()));
}

// A PNG of width x height pixels of `channels` (3 RGB, 4 RGBA) bytes each,
// rows top first.
inline std::vector<uint8_t> PngOfPixels(int width, int height, int channels, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> raw;
  const size_t row = static_cast<size_t>(width) * channels;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), pixels.begin() + static_cast<ptrdiff_t>(y * row),
               pixels.begin() + static_cast<ptrdiff_t>((y + 1) * row));
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t at = 0;
  while (at < raw.size()) {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + n));
    at += n;
  }
  uint32_t a = 1, s = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    s = (s + a) % 65521;
  }
  PutBE(&z, (s << 16) | a);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  PutBE(&header, static_cast<uint32_t>(width));
  PutBE(&header, static_cast<uint32_t>(height));
  const uint8_t colourType = channels == 4 ? 6 : 2;
  header.insert(header.end(), {8, colourType, 0, 0, 0});
  PutChunk(&png, "IHDR", header);
  PutChunk(&png, "IDAT", z);
  PutChunk(&png, "IEND", {});
  return png;
}

// A width x height RGB picture: a gradient in the colour, a diagonal stripe.
inline std::vector<uint8_t> PngBytes(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool stripe = ((x + y) / 8) % 4 == 0;
      pixels.push_back(stripe ? 255 : static_cast<uint8_t>(r * x / width));
      pixels.push_back(stripe ? 255 : static_cast<uint8_t>(g * y / height));
      pixels.push_back(stripe ? 255 : b);
    }
  return PngOfPixels(width, height, 3, pixels);
}

inline void WriteWav(const std::wstring& path, uint32_t rate, uint16_t channels, uint32_t samples, int seed) {
  WriteBytes(path, test_wav::PcmBytes(rate, channels, samples, seed));
}

inline void WritePng(const std::wstring& path, int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  WriteBytes(path, PngBytes(width, height, r, g, b));
}

}  // namespace test_media
