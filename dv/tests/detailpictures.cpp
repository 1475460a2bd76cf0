/*
 * Paints synthetic test pictures pixel by pixel and hashes byte ranges. The picture function walks
 * the rows from the top, hands each pixel to the painter of the chosen kind and adds the alpha
 * byte itself. Painters write three colour bytes and compute them from position, height and
 * variant, except the noisy one, which draws from a generator shared by the whole picture. Stored
 * hashes depend on these bytes, so a changed constant, rounding or scan order makes them stale.
 */
#include "dv/tests/detailpictures.h"

namespace {

constexpr int kWidth = 720;

inline uint8_t Clamp8(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// A small generator of pseudo-random words (xorshift).
struct Noise {
  // Must not be zero, since xorshift would then return zero for ever. Seed 1 starts at 1013904234
  // after the 32-bit wrap.
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // Roughly bell-shaped noise in [-spread, spread]: the sum of two uniform values.
  int Around(int spread) {
    // One word serves both uniform values. With spread 28 each term is 0 to 28, so two bytes of
    // 128 give 14 + 14 - 28 = 0.
    const uint32_t r = Next();
    return int(r & 0xFF) * spread / 255 + int((r >> 8) & 0xFF) * spread / 255 - spread;
  }
};

// A smooth wave with a 1024-step period: a parabola per half period, 0-254.
inline int Wave(uint32_t phase) {
  const int half = int(phase & 511);
  // Dividing by 516 instead of 512 keeps the peak at 256 * 256 / 516 = 127. A peak of 128 would
  // make the lower half reach -1, which wraps to 255 in a byte.
  const int bump = half * (512 - half) / 516;  // 0-127
  return (phase & 512) ? 127 - bump : 127 + bump;
}

// Gradients, soft shapes and sensor-like noise in every channel.
void Noisy(uint8_t* px, int x, int y, int rows, Noise& n) {
  const int dx = x - 2 * kWidth / 3, dy = y - rows / 3;
  const int disc = (dx * dx + dy * dy) < 110 * 110 ? 60 : 0;
  const int stripe = Wave(uint32_t(x * 3 + y * 5)) / 4;
  // Near the right edge the sum can reach 189 + 63 + 28 = 280, hence the clamp. The three channels
  // draw their noise in separate statements, which fixes the order of the draws.
  px[0] = Clamp8(40 + x * 150 / kWidth + disc + stripe + n.Around(28));
  px[1] = Clamp8(60 + y * 140 / rows + stripe + n.Around(28));
  px[2] = Clamp8(200 - (x + y) * 120 / (kWidth + rows) + disc / 2 + n.Around(28));
}

// Concentric rings whose frequency grows with the distance from the centre.
void ZonePlate(uint8_t* px, int x, int y, int rows, unsigned variant) {
  const int dx = x - kWidth / 2, dy = y - rows / 2;
  const uint32_t r2 = uint32_t(dx * dx + dy * dy);
  const uint32_t shift = variant * 97;
  // Each channel scales the squared radius differently, so the rings drift apart in colour. The
  // largest r2, 212544 at 576 rows, times 5 fits easily in 32 bits.
  px[0] = uint8_t(Wave(r2 * 3 / 4 + shift));
  px[1] = uint8_t(Wave(r2 + shift));
  px[2] = uint8_t(Wave(r2 * 5 / 4 + shift + 256));
}

// The Mandelbrot set's edge in 28-bit fixed point, coloured by the escape count.
void Fractal(uint8_t* px, int x, int y, int rows, unsigned variant) {
  constexpr int kFraction = 28;
  constexpr int kIterations = 96;
  const int64_t one = int64_t(1) << kFraction;
  // The window is 1/40 wide for variant 0 and 1/400 wider for each further variant. Both axes
  // divide by the picture width, which keeps the scale equal in x and y.
  const int64_t span = one / 40 + int64_t(variant) * (one / 400);
  const int64_t cx = -one * 745 / 1000 + span * (x - kWidth / 2) / kWidth;
  const int64_t cy = one * 112 / 1000 + span * (y - rows / 2) / kWidth;
  int64_t zx = 0, zy = 0;
  int i = 0;
  for (; i < kIterations; ++i) {
    const int64_t xx = (zx * zx) >> kFraction, yy = (zy * zy) >> kFraction;
    // Leaving before the next step keeps z small enough for its 28-bit fixed-point squares to fit
    // in 64 bits.
    if (xx + yy > 4 * one) break;
    // Shifting by one bit less doubles the product, giving 2 * zx * zy. This line needs the old
    // zx, so it must come before the next one.
    zy = ((zx * zy) >> (kFraction - 1)) + cy;
    zx = xx - yy + cx;
  }
  // The cast wraps modulo 256: count 7 gives 259, stored as 3, so nearby counts get clearly
  // different colours.
  px[0] = uint8_t(i * 37);
  px[1] = uint8_t(i * 11 + 40);
  px[2] = uint8_t(i == kIterations ? 0 : 255 - i * 2);
}

// One-pixel squares of two colours that drift across the picture.
void Checkerboard(uint8_t* px, int x, int y, int rows, unsigned variant) {
  // Only the lowest bit of the variant counts: odd values swap the light and dark squares.
  const bool light = ((x ^ y ^ int(variant)) & 1) != 0;
  const int drift = (x * 64) / kWidth + (y * 64) / rows;
  px[0] = uint8_t(light ? 230 - drift : 20 + drift);
  px[1] = uint8_t(light ? 200 : 50 + drift);
  px[2] = uint8_t(light ? 160 + drift : 30);
}

}  // namespace

const char* DVDetailKindName(DVDetailKind kind) {
  switch (kind) {
    case DVDetailKind::Noisy: return "noisy";
    case DVDetailKind::ZonePlate: return "zone plate";
    case DVDetailKind::Fractal: return "fractal";
    case DVDetailKind::Checkerboard: return "checkerboard";
  }
  // Reached for a value outside the enumerators. The switch has no default, so compilers can warn
  // about a kind without a case.
  return "?";
}

std::vector<uint8_t> DVDetailPicture(DVDetailKind kind, int rows, int bytesPerPixel, unsigned variant) {
  std::vector<uint8_t> picture(size_t(kWidth) * size_t(rows) * size_t(bytesPerPixel));
  // Seeded once per picture, so a noisy pixel depends on all pixels before it; splitting or
  // reordering the loops would change the bytes.
  Noise noise(variant + 1);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* px = &picture[(size_t(y) * kWidth + size_t(x)) * size_t(bytesPerPixel)];
      switch (kind) {
        case DVDetailKind::Noisy: Noisy(px, x, y, rows, noise); break;
        case DVDetailKind::ZonePlate: ZonePlate(px, x, y, rows, variant); break;
        case DVDetailKind::Fractal: Fractal(px, x, y, rows, variant); break;
        case DVDetailKind::Checkerboard: Checkerboard(px, x, y, rows, variant); break;
      }
      if (bytesPerPixel == 4) px[3] = 255;
    }
  return picture;
}

// Passing an earlier result as `hash` continues it, so two ranges hashed in turn equal their
// concatenation. With size 0 the data pointer is not read.
uint64_t DVHashBytes(const uint8_t* data, size_t size, uint64_t hash) {
  for (size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}
