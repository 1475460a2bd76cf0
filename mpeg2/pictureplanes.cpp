#include "mpeg2/pictureplanes.h"

#include <algorithm>
#include <cstdlib>

namespace {

inline uint8_t Clamp(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
// Fixed point, 14 bits.
inline int Luma(int b, int g, int r) { return (1868 * b + 9617 * g + 4899 * r + 8192) >> 14; }
// Of sums of four pixels: the mean's colour differences in 1/1024 of a code
// (the weights' 16 bits, less 6).
constexpr int kFractionBits = 10;
inline int32_t ChromaB(int b, int g, int r) { return (8192 * b - 5428 * g - 2764 * r) >> 6; }
inline int32_t ChromaR(int b, int g, int r) { return (8192 * r - 6860 * g - 1332 * b) >> 6; }

// The five taps (in 1/1024, summing to 1,024) that undo, to within 1.5 % at
// every frequency, what the engine's widening of 4:2:0 chroma (the four-tap
// cubic of parameter -0.6, samples centred between their pixels) and the
// 2 x 2 mean do to chroma together: its unit response (-0.014, 0.078, 0.872,
// 0.078, -0.014) convolved with these leaves 0.993 and tails under 0.004.
constexpr int kSharpenTaps[5] = {29, -111, 1188, -111, 29};
constexpr int kSharpenReach = 2;

// One row of `in` (`count` samples) sharpened into `out`, the edges repeated.
// In 32 bits: a mean is within 128 codes (2^17 of its units) and the taps'
// magnitudes sum to 1,468, as they do for a row sharpened once already.
void SharpenRow(const int32_t* in, int count, int32_t* out) {
  const auto at = [&](int x) { return in[x < 0 ? 0 : x >= count ? count - 1 : x]; };
  const int32_t half = 1 << (kFractionBits - 1);
  const auto edge = [&](int x) {
    int32_t sum = 0;
    for (int k = -kSharpenReach; k <= kSharpenReach; ++k) sum += kSharpenTaps[k + kSharpenReach] * at(x + k);
    return (sum + half) >> kFractionBits;
  };
  int x = 0;
  for (; x < std::min(kSharpenReach, count); ++x) out[x] = edge(x);
  for (; x < count - kSharpenReach; ++x)
    out[x] = (kSharpenTaps[0] * (in[x - 2] + in[x + 2]) + kSharpenTaps[1] * (in[x - 1] + in[x + 1]) +
              kSharpenTaps[2] * in[x] + half) >>
             kFractionBits;
  for (; x < count; ++x) out[x] = edge(x);
}

// Row `cy` of the plane (`cw` by `ch`) sharpened down into codes: its
// neighbours `step` rows apart (2 for the rows of one field), the first and
// last rows of its kind repeated.
void SharpenDown(const int32_t* in, int cw, int ch, int cy, int step, uint8_t* out) {
  const int first = cy % step, last = ch - step + first;
  const int32_t* rows[5];
  for (int k = -kSharpenReach; k <= kSharpenReach; ++k)
    rows[k + kSharpenReach] = in + size_t(std::clamp(cy + k * step, first, last)) * size_t(cw);
  const int32_t half = 1 << (2 * kFractionBits - 1);
  for (int x = 0; x < cw; ++x) {
    const int32_t sum = kSharpenTaps[0] * (rows[0][x] + rows[4][x]) + kSharpenTaps[1] * (rows[1][x] + rows[3][x]) +
                        kSharpenTaps[2] * rows[2][x];
    out[x] = Clamp(((sum + half) >> (2 * kFractionBits)) + 128);
  }
}

// Whether the colour of a picture coded as interlaced frames is laid out per
// field: how far each line's colour differences (B - G and R - G, free of
// luma) bend from the mean of its neighbouring lines, against how far they
// bend from that of the lines two apart (of its own field), at every eighth
// pixel. Chroma widened over the frame's lines (pictures made whole, film,
// 4:2:0 read as a progressive picture, 4:1:1) bends least over the nearer
// lines and is taken over the frame's lines, with twice the detail down;
// chroma widened per field (625/50 DV's) or fields a moment apart zigzag
// between the fields and are taken per field.
bool ColourPerField(const uint8_t* top, ptrdiff_t stride, int bpp, int width, int height) {
  constexpr int kColumnStep = 8;
  int64_t overFrame = 0, overField = 0;
  for (int y = 2; y + 2 < height; ++y) {
    const uint8_t* line[5];
    for (int k = 0; k < 5; ++k) line[k] = top + ptrdiff_t(y - 2 + k) * stride;
    for (int x = 0; x < width; x += kColumnStep) {
      const ptrdiff_t i = ptrdiff_t(x) * bpp;
      int blue[5], red[5];
      for (int k = 0; k < 5; ++k) {
        blue[k] = line[k][i] - line[k][i + 1];
        red[k] = line[k][i + 2] - line[k][i + 1];
      }
      overFrame += std::abs(blue[1] - 2 * blue[2] + blue[3]) + std::abs(red[1] - 2 * red[2] + red[3]);
      overField += std::abs(blue[0] - 2 * blue[2] + blue[4]) + std::abs(red[0] - 2 * red[2] + red[4]);
    }
  }
  return overField < overFrame;
}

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
  for (std::vector<int32_t>* plane : {&meanCb_, &meanCr_, &acrossCb_, &acrossCr_}) plane->assign(cb_.size(), 0);
  return true;
}

void Mpeg2PicturePlanes::Convert(const uint8_t* top, ptrdiff_t stride, int bitCount, bool interlaced) {
  const int bpp = bitCount / 8;
  if (interlaced) interlaced = ColourPerField(top, stride, bpp, width_, height_);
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
    int32_t* b = meanCb_.data() + size_t(cy) * size_t(cw);
    int32_t* r = meanCr_.data() + size_t(cy) * size_t(cw);
    for (int cx = 0; cx < cw; ++cx) {
      const uint8_t* p[4] = {pixel(2 * cx, first), pixel(2 * cx + 1, first), pixel(2 * cx, second),
                             pixel(2 * cx + 1, second)};
      const int sb = p[0][0] + p[1][0] + p[2][0] + p[3][0];
      const int sg = p[0][1] + p[1][1] + p[2][1] + p[3][1];
      const int sr = p[0][2] + p[1][2] + p[2][2] + p[3][2];
      b[cx] = ChromaB(sb, sg, sr);
      r[cx] = ChromaR(sb, sg, sr);
    }
    SharpenRow(b, cw, acrossCb_.data() + size_t(cy) * size_t(cw));
    SharpenRow(r, cw, acrossCr_.data() + size_t(cy) * size_t(cw));
  }
  const int step = interlaced ? 2 : 1;
#pragma omp parallel for schedule(static)
  for (int cy = 0; cy < ch; ++cy) {
    SharpenDown(acrossCb_.data(), cw, ch, cy, step, cb_.data() + size_t(cy) * size_t(cw));
    SharpenDown(acrossCr_.data(), cw, ch, cy, step, cr_.data() + size_t(cy) * size_t(cw));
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
