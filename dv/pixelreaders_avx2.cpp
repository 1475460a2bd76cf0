// AVX2 members of the pixel readers: eight pixels of a line at a time, with
// the SSE2 readers' integer arithmetic, so that they give exactly the portable
// readers' values. This file is built for AVX2; the encoder calls it only where the
// processor has it.
#include <immintrin.h>

#include "dv/pixelreaders.h"

namespace {

using V = __m256i;

// Eight pixels as BGRx words of bytes. 24-bit pixels come from two 16-byte loads
// inside their 24 bytes (at 0 and 8), spread by a shuffle in each lane; the fourth
// byte of each pixel is zero.
template <int Bpp>
inline V LoadEight(const uint8_t* p) {
  if constexpr (Bpp == 4) {
    return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
  } else {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    const V spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                      4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1), spread);
  }
}

// Pairwise sums of 32-bit lanes in each 128-bit half: [a0 + a1, a2 + a3, b0 + b1, b2 + b3].
inline V PairSums32(V a, V b) {
  const __m256 fa = _mm256_castsi256_ps(a), fb = _mm256_castsi256_ps(b);
  return _mm256_add_epi32(_mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
                          _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Eight pixels: their luminance to out[0..7]; returns the channel sums of the pixel
// pairs 0+1, 2+3 (low half) and 4+5, 6+7 (high half).
inline V LumaEightPairs(V px, int32_t* out) {
  const V w = _mm256_setr_epi16(1867, 9617, 4898, 0, 1867, 9617, 4898, 0, 1867, 9617, 4898, 0, 1867, 9617, 4898, 0);
  const V z = _mm256_setzero_si256();
  const V lo = _mm256_unpacklo_epi8(px, z), hi = _mm256_unpackhi_epi8(px, z);
  const V y = PairSums32(_mm256_madd_epi16(lo, w), _mm256_madd_epi16(hi, w));
  _mm256_storeu_si256(reinterpret_cast<V*>(out), _mm256_srai_epi32(_mm256_sub_epi32(y, _mm256_set1_epi32(2097152)), 8));
  return _mm256_add_epi16(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi));
}

// The eight chroma samples of a chroma row from the pair sums of pixels 0-7 (a) and
// 8-15 (b), each over both lines, in sample order.
inline V ChromaEight(V a, V b, V weights) {
  const V s = _mm256_hadd_epi32(_mm256_madd_epi16(a, weights), _mm256_madd_epi16(b, weights));
  return _mm256_srai_epi32(_mm256_permute4x64_epi64(s, _MM_SHUFFLE(3, 1, 2, 0)), 10);
}

template <int Bpp>
void Read420Avx2(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch) {
  const V kCr = _mm256_setr_epi16(-1332, -6859, 8192, 0, -1332, -6859, 8192, 0, -1332, -6859, 8192, 0, -1332, -6859, 8192, 0);
  const V kCb = _mm256_setr_epi16(8192, -5427, -2764, 0, 8192, -5427, -2764, 0, 8192, -5427, -2764, 0, 8192, -5427, -2764, 0);
  static const int kLines[8] = {0, 1, 4, 5, 8, 9, 12, 13};
  for (int li = 0; li < 8; ++li) {
    // Lines y and y + 2 (the same field) share the chroma samples of a chroma row.
    const int y = kLines[li];
    const uint8_t* l0 = src + pitch * y;
    const uint8_t* l1 = l0 + 2 * pitch;
    const int row = 2 * (y >> 2) + (y & 1);
    int32_t* y0 = &mb->block[2 * (y >> 3)][(y & 7) * 8];
    int32_t* y1 = &mb->block[2 * ((y + 2) >> 3)][((y + 2) & 7) * 8];
    // Pixels 0-7 go to the left block's row, 8-15 to the right block's (64 further on).
    const V left = _mm256_add_epi16(LumaEightPairs(LoadEight<Bpp>(l0), y0), LumaEightPairs(LoadEight<Bpp>(l1), y1));
    const V right = _mm256_add_epi16(LumaEightPairs(LoadEight<Bpp>(l0 + 8 * Bpp), y0 + 64),
                                     LumaEightPairs(LoadEight<Bpp>(l1 + 8 * Bpp), y1 + 64));
    _mm256_storeu_si256(reinterpret_cast<V*>(&mb->block[4][row * 8]), ChromaEight(left, right, kCr));
    _mm256_storeu_si256(reinterpret_cast<V*>(&mb->block[5][row * 8]), ChromaEight(left, right, kCb));
  }
}

template <int Bpp>
void Read411Avx2(const uint8_t* src, DVMacroblockBuffer* mb, ptrdiff_t pitch, ptrdiff_t edgeStep) {
  const V kCr = _mm256_setr_epi16(-1332, -6859, 8192, 0, -1332, -6859, 8192, 0, -1332, -6859, 8192, 0, -1332, -6859, 8192, 0);
  const V kCb = _mm256_setr_epi16(8192, -5427, -2764, 0, 8192, -5427, -2764, 0, 8192, -5427, -2764, 0, 8192, -5427, -2764, 0);
  // Sample k's two partial sums sit at 32-bit lanes 0 (k = 0), 4 (1), 2 (2) and 6 (3)
  // of the pairwise sums below.
  const V order = _mm256_setr_epi32(0, 4, 2, 6, 0, 4, 2, 6);
  for (int y = 0; y < 8; ++y) {
    const uint8_t* line = src + pitch * y;
    for (int half = 0; half < 2; ++half) {
      // Sixteen pixels: four groups of four, each one chroma sample.
      const uint8_t* p = half ? line + 16 * Bpp + edgeStep : line;
      const V a = LumaEightPairs(LoadEight<Bpp>(p), &mb->block[2 * half][y * 8]);
      const V b = LumaEightPairs(LoadEight<Bpp>(p + 8 * Bpp), &mb->block[2 * half + 1][y * 8]);
      // The channel sums of each group of four, in both 64-bit halves of its lane.
      const V ga = _mm256_add_epi16(a, _mm256_shuffle_epi32(a, 0x4E)), gb = _mm256_add_epi16(b, _mm256_shuffle_epi32(b, 0x4E));
      const V cr = _mm256_hadd_epi32(_mm256_madd_epi16(ga, kCr), _mm256_madd_epi16(gb, kCr));
      const V cb = _mm256_hadd_epi32(_mm256_madd_epi16(ga, kCb), _mm256_madd_epi16(gb, kCb));
      const int c = y * 8 + 4 * half;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&mb->block[4][c]),
                       _mm256_castsi256_si128(_mm256_srai_epi32(_mm256_permutevar8x32_epi32(cr, order), 10)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&mb->block[5][c]),
                       _mm256_castsi256_si128(_mm256_srai_epi32(_mm256_permutevar8x32_epi32(cb, order), 10)));
    }
  }
}

}  // namespace

void DV_ReadMB411_24_AVX2(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p, ptrdiff_t e) { Read411Avx2<3>(s, m, p, e); }
void DV_ReadMB411_32_AVX2(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p, ptrdiff_t e) { Read411Avx2<4>(s, m, p, e); }
void DV_ReadMB420_24_AVX2(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p) { Read420Avx2<3>(s, m, p); }
void DV_ReadMB420_32_AVX2(const uint8_t* s, DVMacroblockBuffer* m, ptrdiff_t p) { Read420Avx2<4>(s, m, p); }
