// Row kernels behind the exported pixel kernels, one version per instruction
// set. Every version gives the same bits as the portable one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kernelrows {

// 8-bit cross-fade of `bytes` bytes: clamp(trunc((s wS + d wD + 8192) / 16384), 0, 255).
// The vector versions need |wS|, |wD| <= 32767.
void CrossFade8_Portable(uint8_t* d, const uint8_t* s, int bytes, int wD, int wS);
void CrossFade8_Sse2(uint8_t* d, const uint8_t* s, int bytes, int wD, int wS);
void CrossFade8_Avx2(uint8_t* d, const uint8_t* s, int bytes, int wD, int wS);
// Float cross-fade of `pixels` pixels: d = s fS + d fD, the fourth float at most 1 (NaN: 1).
void CrossFadeF_Portable(float* d, const float* s, int pixels, float fD, float fS);
void CrossFadeF_Sse2(float* d, const float* s, int pixels, float fD, float fS);
void CrossFadeF_Avx2(float* d, const float* s, int pixels, float fD, float fS);

// 8-bit fade toward a colour with one weight k (0..255) per channel:
// p + ((t + (t >> 8)) >> 8), t = (C - p) k + 128, held to 0..255. colour
// holds the four target values (-255..510); k[c] is 0 for a channel kept.
void Fade8_Portable(uint8_t* p, int pixels, const int colour[4], const int k[4]);
void Fade8_Sse2(uint8_t* p, int pixels, const int colour[4], const int k[4]);
void Fade8_Avx2(uint8_t* p, int pixels, const int colour[4], const int k[4]);
// Float fade of the first `channels` (3 or 4) channels: p + (c - p) w.
void FadeF_Portable(float* p, int pixels, const float colour[4], float w, int channels);
void FadeF_Sse2(float* p, int pixels, const float colour[4], float w, int channels);
void FadeF_Avx2(float* p, int pixels, const float colour[4], float w, int channels);

// Per-column channel sums of `rows` rows (4 doubles per column, added to
// sums), row after row: every version gives the same bits.
void ColumnSums8_Portable(double* sums, const uint8_t* pixels, ptrdiff_t stride, int width, int rows);
void ColumnSums8_Sse2(double* sums, const uint8_t* pixels, ptrdiff_t stride, int width, int rows);
void ColumnSumsF_Portable(double* sums, const float* pixels, ptrdiff_t stride, int width, int rows);
void ColumnSumsF_Sse2(double* sums, const float* pixels, ptrdiff_t stride, int width, int rows);
// Summed-area rows: for each row, s(x) = s(x - 1) + P(x) and
// T(x) = above(x) + s(x), `above` starting as the row above the first and
// left holding the last row written.
void SatRows8_Portable(double* table, ptrdiff_t tableStride, const uint8_t* pixels, ptrdiff_t stride, int width,
                       int rows, double* above);
void SatRows8_Sse2(double* table, ptrdiff_t tableStride, const uint8_t* pixels, ptrdiff_t stride, int width,
                   int rows, double* above);
void SatRows8_Avx2(double* table, ptrdiff_t tableStride, const uint8_t* pixels, ptrdiff_t stride, int width,
                   int rows, double* above);
void SatRowsF_Portable(double* table, ptrdiff_t tableStride, const float* pixels, ptrdiff_t stride, int width,
                       int rows, double* above);
void SatRowsF_Sse2(double* table, ptrdiff_t tableStride, const float* pixels, ptrdiff_t stride, int width, int rows,
                   double* above);
void SatRowsF_Avx2(double* table, ptrdiff_t tableStride, const float* pixels, ptrdiff_t stride, int width, int rows,
                   double* above);

}  // namespace kernelrows
