// The portable row kernels: the definition every vector version matches.
#include <algorithm>
#include <cstring>

#include "video/kernels/kernelrows.h"

namespace kernelrows {

// The 64-bit sum also carries weights too large for the vector versions. With s = 101, d = 100 and
// both weights 8192, t is 1654784 and the result 101: the half in 100.5 goes up.
void CrossFade8_Portable(uint8_t* d, const uint8_t* s, int bytes, int wD, int wS) {
  for (int i = 0; i < bytes; ++i) {
    const int64_t t = int64_t(s[i]) * wS + int64_t(d[i]) * wD + 8192;
    d[i] = static_cast<uint8_t>(std::clamp<int64_t>(t / 16384, 0, 255));
  }
}

void CrossFadeF_Portable(float* d, const float* s, int pixels, float fD, float fS) {
  for (int i = 0; i < pixels; ++i, d += 4, s += 4) {
    d[0] = s[0] * fS + d[0] * fD;
    d[1] = s[1] * fS + d[1] * fD;
    d[2] = s[2] * fS + d[2] * fD;
    const float alpha = s[3] * fS + d[3] * fD;
    d[3] = alpha < 1.0f ? alpha : 1.0f;  // NaN becomes 1 too
  }
}

void Fade8_Portable(uint8_t* p, int pixels, const int colour[4], const int k[4]) {
  for (int i = 0; i < pixels; ++i, p += 4)
    for (int c = 0; c < 4; ++c) {
      // With k = 255 the target is met exactly: from 100 to 200, t = 25628, and (25628 + 100) >> 8
      // = 100. With k = 0, t is 128 and the step is 0.
      const int t = (colour[c] - p[c]) * k[c] + 128;
      p[c] = static_cast<uint8_t>(std::clamp(p[c] + ((t + (t >> 8)) >> 8), 0, 255));
    }
}

// Pixels stay four floats apart when channels is 3; the fourth is then left alone. Results are not
// clamped.
void FadeF_Portable(float* p, int pixels, const float colour[4], float w, int channels) {
  for (int i = 0; i < pixels; ++i, p += 4)
    for (int c = 0; c < channels; ++c) p[c] = p[c] + (colour[c] - p[c]) * w;
}

void ColumnSums8_Portable(double* sums, const uint8_t* pixels, ptrdiff_t stride, int width, int rows) {
  // Byte sums of a band are exact in 32 bits (a band is far below 16 million rows).
  const int n = width * 4;
  uint32_t* acc = new uint32_t[static_cast<size_t>(n)]();
  for (int r = 0; r < rows; ++r) {
    const uint8_t* row = pixels + r * stride;
    for (int i = 0; i < n; ++i) acc[i] += row[i];
  }
  // The caller's sums are kept and get one addition per entry, so the way the bytes were grouped
  // before cannot change the bits.
  for (int i = 0; i < n; ++i) sums[i] += acc[i];
  delete[] acc;
}

void ColumnSumsF_Portable(double* sums, const float* pixels, ptrdiff_t stride, int width, int rows) {
  const int n = width * 4;
  for (int r = 0; r < rows; ++r) {
    const float* row = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(pixels) + r * stride);
    // Additions can round here, so going row after row is part of the result the vector version
    // must repeat.
    for (int i = 0; i < n; ++i) sums[i] += row[i];
  }
}

void SatRows8_Portable(double* table, ptrdiff_t tableStride, const uint8_t* pixels, ptrdiff_t stride, int width,
                       int rows, double* above) {
  for (int r = 0; r < rows; ++r) {
    const uint8_t* px = pixels + r * stride;
    double* t = reinterpret_cast<double*>(reinterpret_cast<uint8_t*>(table) + r * tableStride);
    // The running sum restarts with the row. In one channel, rows (1, 2) and (3, 4) below zeros
    // give (1, 3) and then (4, 10).
    double s[4] = {0, 0, 0, 0};
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) {
        s[c] += px[4 * x + c];
        t[4 * x + c] = above[4 * x + c] + s[c];
        above[4 * x + c] = t[4 * x + c];
      }
  }
}

void SatRowsF_Portable(double* table, ptrdiff_t tableStride, const float* pixels, ptrdiff_t stride, int width,
                       int rows, double* above) {
  for (int r = 0; r < rows; ++r) {
    const float* px = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(pixels) + r * stride);
    double* t = reinterpret_cast<double*>(reinterpret_cast<uint8_t*>(table) + r * tableStride);
    double s[4] = {0, 0, 0, 0};
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 4; ++c) {
        s[c] += px[4 * x + c];
        // The row sum is formed first and above added to it once; adding the texel straight to a
        // table entry could round differently.
        t[4 * x + c] = above[4 * x + c] + s[c];
        above[4 * x + c] = t[4 * x + c];
      }
  }
}

}  // namespace kernelrows
