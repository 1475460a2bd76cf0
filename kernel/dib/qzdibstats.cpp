#include "kernel/dib/qzdibstats.h"

#include <cstdint>

HRESULT QzDibStats(const QZDIB* dib, QZDIBSTATS* stats) {
  if (!dib || !stats || !dib->bits) return E_POINTER;
  const int width = QzDib_Width(dib), height = QzDib_Height(dib);
  const int bytes = dib->header.biBitCount / 8;
  if (width <= 0 || height <= 0 || (bytes != 3 && bytes != 4)) return E_INVALIDARG;
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  uint64_t sum[3] = {0, 0, 0};
  for (int y = 0; y < height; ++y) {
    const BYTE* p = QzDib_Pixel(dib, 0, y);
    for (int x = 0; x < width; ++x, p += bytes)
      for (int c = 0; c < 3; ++c) {
        const int v = p[c];
        if (v < lo[c]) lo[c] = v;
        if (v > hi[c]) hi[c] = v;
        sum[c] += static_cast<uint64_t>(v);
      }
  }
  const double pixels = static_cast<double>(width) * height;
  for (int c = 0; c < 3; ++c) {
    stats->minimum[c] = lo[c] / 255.0;
    stats->maximum[c] = hi[c] / 255.0;
    stats->mean[c] = static_cast<double>(sum[c]) / pixels / 255.0;
  }
  return S_OK;
}

HRESULT QzDibPrepAlpha(QZDIB* dib) {
  if (!dib || !dib->bits) return E_POINTER;
  if (dib->header.biBitCount != 32) return E_INVALIDARG;
  const int width = QzDib_Width(dib), height = QzDib_Height(dib);
  for (int y = 0; y < height; ++y) {
    BYTE* p = QzDib_Pixel(dib, 0, y);
    for (int x = 0; x < width; ++x, p += 4) {
      const unsigned a = p[3];
      for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>((p[c] * a + 127) / 255);
    }
  }
  return S_OK;
}
