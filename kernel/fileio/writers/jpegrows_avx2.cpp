// The JPEG colour row eight pixels at a time, used only where the processor
// offers AVX2. No FMA: products and sums round separately, in the order of
// the plain and SSSE3 rows, so the planes are theirs bit for bit.
#pragma GCC target("avx2")

#include <immintrin.h>

#include "kernel/fileio/writers/jpegrows.h"

void QzJpegRow_Avx2(const uint8_t* bgr, int width, int padded, const QzJpegColourWeights& w, float* y, float* cb,
                    float* cr) {
  // Four pixels in each half from its own 16-byte load: the second load must
  // leave 4 bytes of the row after its 12.
  const __m256i blue = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0, -1, -1, -1, 3,
                                        -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
  const __m256i green = _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 1, -1, -1, -1,
                                         4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
  const __m256i red = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1, -1, 5,
                                       -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
  __m256 wr[3], wg[3], wb[3], wo[3];
  for (int i = 0; i < 3; ++i) {
    wr[i] = _mm256_set1_ps(w.r[i]);
    wg[i] = _mm256_set1_ps(w.g[i]);
    wb[i] = _mm256_set1_ps(w.b[i]);
    wo[i] = _mm256_set1_ps(w.offset[i]);
  }
  const __m256 least = _mm256_set1_ps(-128.0f), most = _mm256_set1_ps(127.0f);
  float* out[3] = {y, cb, cr};
  int x = 0;
  for (; 3 * x + 28 <= 3 * width; x += 8) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * x + 12));
    const __m256i px = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    const __m256 b = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(px, blue));
    const __m256 g = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(px, green));
    const __m256 r = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(px, red));
    for (int i = 0; i < 3; ++i) {
      const __m256 v = _mm256_add_ps(
          _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(wr[i], r), _mm256_mul_ps(wg[i], g)), _mm256_mul_ps(wb[i], b)),
          wo[i]);
      _mm256_storeu_ps(out[i] + x, _mm256_min_ps(_mm256_max_ps(v, least), most));
    }
  }
  // The rest (and the padding) as the SSSE3 row does them.
  QzJpegRow_Ssse3(bgr + 3 * x, width - x, padded - x, w, y + x, cb + x, cr + x);
}
