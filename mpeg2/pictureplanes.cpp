#include "mpeg2/pictureplanes.h"

#include <algorithm>

namespace {

inline uint8_t Clamp(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
// Fixed point, 14 bits.
inline int Luma(int b, int g, int r) { return (1868 * b + 9617 * g + 4899 * r + 8192) >> 14; }
// Of sums of four pixels: the mean's chroma, offset to 128.
inline int ChromaB(int b, int g, int r) { return ((8192 * b - 5428 * g - 2764 * r + 32768) >> 16) + 128; }
inline int ChromaR(int b, int g, int r) { return ((8192 * r - 6860 * g - 1332 * b + 32768) >> 16) + 128; }

}  // namespace

bool Mpeg2PicturePlanes::Resize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  width_ = width;
  height_ = height;
  paddedWidth_ = (width + 15) & ~15;
  paddedHeight_ = (height + 15) & ~15;
  y_.assign(size_t(paddedWidth_) * size_t(paddedHeight_), 16);
  cb_.assign(size_t(paddedWidth_ / 2) * size_t(paddedHeight_ / 2), 128);
  cr_.assign(cb_.size(), 128);
  return true;
}

void Mpeg2PicturePlanes::Convert(const uint8_t* top, ptrdiff_t stride, int bitCount, bool interlaced) {
  const int bpp = bitCount / 8;
  const int cw = paddedWidth_ / 2, ch = paddedHeight_ / 2;
  auto pixel = [&](int x, int y) {
    x = std::min(x, width_ - 1);
    y = std::min(y, height_ - 1);
    return top + ptrdiff_t(y) * stride + ptrdiff_t(x) * bpp;
  };
#pragma omp parallel for schedule(static)
  for (int y = 0; y < paddedHeight_; ++y) {
    uint8_t* out = y_.data() + size_t(y) * size_t(paddedWidth_);
    const uint8_t* row = pixel(0, y);
    int x = 0;
    for (; x < width_; ++x, row += bpp) out[x] = Clamp(Luma(row[0], row[1], row[2]));
    for (; x < paddedWidth_; ++x) out[x] = out[width_ - 1];
  }
#pragma omp parallel for schedule(static)
  for (int cy = 0; cy < ch; ++cy) {
    // The two lines of a chroma row: adjacent ones, or two of one field.
    int first = 2 * cy, second = 2 * cy + 1;
    if (interlaced) {
      first = (cy / 2) * 4 + (cy & 1);
      second = first + 2;
    }
    uint8_t* b = cb_.data() + size_t(cy) * size_t(cw);
    uint8_t* r = cr_.data() + size_t(cy) * size_t(cw);
    for (int cx = 0; cx < cw; ++cx) {
      const uint8_t* p[4] = {pixel(2 * cx, first), pixel(2 * cx + 1, first), pixel(2 * cx, second),
                             pixel(2 * cx + 1, second)};
      const int sb = p[0][0] + p[1][0] + p[2][0] + p[3][0];
      const int sg = p[0][1] + p[1][1] + p[2][1] + p[3][1];
      const int sr = p[0][2] + p[1][2] + p[2][2] + p[3][2];
      b[cx] = Clamp(ChromaB(sb, sg, sr));
      r[cx] = Clamp(ChromaR(sb, sg, sr));
    }
  }
}

Mpeg2Planes Mpeg2PicturePlanes::Planes() const {
  Mpeg2Planes p;
  p.y = y_.data();
  p.yPitch = paddedWidth_;
  p.cb = cb_.data();
  p.cr = cr_.data();
  p.chromaPitch = paddedWidth_ / 2;
  p.macroblocksWide = paddedWidth_ / 16;
  p.macroblockRows = paddedHeight_ / 16;
  return p;
}
