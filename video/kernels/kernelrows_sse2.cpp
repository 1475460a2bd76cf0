// SSE2 row kernels (the x86-64 baseline).
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "video/kernels/kernelrows.h"

namespace kernelrows {

namespace {

// Words (low, high) = (wS, wD) in every 32-bit lane, for pmaddwd over (s, d) pairs.
inline __m128i PairWeights(int wS, int wD) {
  // The mask keeps the sign bits of a negative wS out of the upper word: wS = -2 and wD = 3 give
  // 0x0003FFFE. Shifting wD as unsigned keeps its low 16 bits, which is why both weights must fit
  // a signed word.
  return _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(wD) << 16) | (static_cast<uint32_t>(wS) & 0xFFFFu)));
}

// One call blends four of the eight widened bytes, the upper four when high is set, so two calls
// cover a register. The shift rounds down and the portable division toward zero; that shows only
// in negative sums, which end at 0 either way.
inline __m128i Blend4(__m128i s16, __m128i d16, bool high, __m128i weights, __m128i round) {
  const __m128i pairs = high ? _mm_unpackhi_epi16(s16, d16) : _mm_unpacklo_epi16(s16, d16);
  return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), round), 14);
}

// (t + (t >> 8)) >> 8 with t = diff * k + 128, for four 32-bit lanes of (diff, 0) word pairs.
inline __m128i FadeStep(__m128i diffPairs, __m128i kPairs, __m128i bias) {
  // For a difference of -100 and k = 255, t is -25372, t >> 8 is -100 and the step is -25472 >> 8
  // = -100, so the target is met exactly downward too. Both shifts must be arithmetic for that.
  const __m128i t = _mm_add_epi32(_mm_madd_epi16(diffPairs, kPairs), bias);
  return _mm_srai_epi32(_mm_add_epi32(t, _mm_srai_epi32(t, 8)), 8);
}

}  // namespace

void CrossFade8_Sse2(uint8_t* d, const uint8_t* s, int bytes, int wD, int wS) {
  const __m128i weights = PairWeights(wS, wD), round = _mm_set1_epi32(8192), zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // Bytes are widened with zeros because the multiply-add takes signed words; 0..255 stay
    // positive in them.
    const __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
    const __m128i dlo = _mm_unpacklo_epi8(dv, zero), dhi = _mm_unpackhi_epi8(dv, zero);
    const __m128i lo = _mm_packs_epi32(Blend4(slo, dlo, false, weights, round), Blend4(slo, dlo, true, weights, round));
    const __m128i hi = _mm_packs_epi32(Blend4(shi, dhi, false, weights, round), Blend4(shi, dhi, true, weights, round));
    // lo holds the words of bytes 0-7 and hi those of 8-15, so this pack puts them back in order
    // while it clamps to 0..255.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
  // The 0 to 15 bytes left over take the portable loop. Since the vector part gives the same bits,
  // where a row is split does not show.
  CrossFade8_Portable(d + i, s + i, bytes - i, wD, wS);
}

void CrossFadeF_Sse2(float* d, const float* s, int pixels, float fD, float fS) {
  const __m128 ws = _mm_set1_ps(fS), wd = _mm_set1_ps(fD), one = _mm_set1_ps(1.0f);
  // Selects the fourth float of the pixel; the and/andnot pair below then merges the limited alpha
  // with the three unlimited channels.
  const __m128 alpha = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
  for (int i = 0; i < pixels; ++i, d += 4, s += 4) {
    const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(s), ws), _mm_mul_ps(_mm_loadu_ps(d), wd));
    // minps gives its second operand for a NaN, so NaN alpha becomes 1.
    const __m128 limited = _mm_min_ps(v, one);
    _mm_storeu_ps(d, _mm_or_ps(_mm_andnot_ps(alpha, v), _mm_and_ps(alpha, limited)));
  }
}

void Fade8_Sse2(uint8_t* p, int pixels, const int colour[4], const int k[4]) {
  const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi32(128);
  // The narrowing to short relies on targets in -255..510. The four values are repeated because a
  // widened half register holds two pixels.
  const __m128i target = _mm_setr_epi16(static_cast<short>(colour[0]), static_cast<short>(colour[1]),
                                        static_cast<short>(colour[2]), static_cast<short>(colour[3]),
                                        static_cast<short>(colour[0]), static_cast<short>(colour[1]),
                                        static_cast<short>(colour[2]), static_cast<short>(colour[3]));
  const __m128i kPairs = _mm_setr_epi32(k[0], k[1], k[2], k[3]);
  int i = 0;
  for (; i + 4 <= pixels; i += 4, p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i vlo = _mm_unpacklo_epi8(v, zero), vhi = _mm_unpackhi_epi8(v, zero);
    // A byte taken from such a target leaves -510..510, so the 16-bit subtraction cannot wrap.
    const __m128i dlo = _mm_sub_epi16(target, vlo), dhi = _mm_sub_epi16(target, vhi);
    // Interleaving with zero spreads one pixel over four 32-bit lanes, channel by channel, so
    // kPairs applies its own k to each channel. The steps are at most 510 in size and pass the
    // signed pack unchanged.
    const __m128i qlo = _mm_packs_epi32(FadeStep(_mm_unpacklo_epi16(dlo, zero), kPairs, bias),
                                        FadeStep(_mm_unpackhi_epi16(dlo, zero), kPairs, bias));
    const __m128i qhi = _mm_packs_epi32(FadeStep(_mm_unpacklo_epi16(dhi, zero), kPairs, bias),
                                        FadeStep(_mm_unpackhi_epi16(dhi, zero), kPairs, bias));
    // The sums may lie outside 0..255 when the target does; the unsigned pack is the clamp of the
    // portable version.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_packus_epi16(_mm_add_epi16(vlo, qlo), _mm_add_epi16(vhi, qhi)));
  }
  // p has already moved past the vector part, so it is passed without an offset; at most 3 pixels
  // remain.
  Fade8_Portable(p, pixels - i, colour, k);
}

void FadeF_Sse2(float* p, int pixels, const float colour[4], float w, int channels) {
  // Loads four floats from colour whatever channels says, unlike the portable loop, which reads
  // just the channels it fades.
  const __m128 c = _mm_loadu_ps(colour), weight = _mm_set1_ps(w);
  // With 3 channels the mask covers the fourth float, and the old value is written back there bit
  // for bit.
  const __m128 kept = _mm_castsi128_ps(_mm_set_epi32(channels == 4 ? 0 : -1, 0, 0, 0));
  for (int i = 0; i < pixels; ++i, p += 4) {
    const __m128 v = _mm_loadu_ps(p);
    const __m128 faded = _mm_add_ps(v, _mm_mul_ps(_mm_sub_ps(c, v), weight));
    _mm_storeu_ps(p, _mm_or_ps(_mm_andnot_ps(kept, faded), _mm_and_ps(kept, v)));
  }
}

namespace {

// Doubles of channels 0-1 and 2-3 of one 8-bit texel.
inline void Texel8(const uint8_t* px, __m128d* low, __m128d* high) {
  // Copying four bytes keeps the read inside the pixel, so the last one of a row may end at the
  // end of the buffer, and no alignment is needed.
  int word;
  std::memcpy(&word, px, 4);
  const __m128i zero = _mm_setzero_si128();
  // Two interleaves with zero widen bytes to 32-bit integers. The conversion to double takes the
  // two low lanes, so channels 2 and 3 are shuffled down for the second one.
  const __m128i dwords = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
  *low = _mm_cvtepi32_pd(dwords);
  *high = _mm_cvtepi32_pd(_mm_shuffle_epi32(dwords, _MM_SHUFFLE(1, 0, 3, 2)));
}

inline void TexelF(const float* px, __m128d* low, __m128d* high) {
  // The conversion widens the two low floats, exactly; the upper two are moved down to get the
  // second pair.
  const __m128 v = _mm_loadu_ps(px);
  *low = _mm_cvtps_pd(v);
  *high = _mm_cvtps_pd(_mm_movehl_ps(v, v));
}

// Load turns one pixel into two pairs of doubles, and PixelStep is the distance between pixels in
// elements of Pixel. Table and above use 4 doubles per column whatever the pixel type.
template <class Pixel, void (*Load)(const Pixel*, __m128d*, __m128d*), int PixelStep>
void SatRows(double* table, ptrdiff_t tableStride, const Pixel* pixels, ptrdiff_t stride, int width, int rows,
             double* above) {
  auto pixelRow = [&](int r) {
    return reinterpret_cast<const Pixel*>(reinterpret_cast<const uint8_t*>(pixels) + r * stride);
  };
  auto tableRow = [&](int r) { return reinterpret_cast<double*>(reinterpret_cast<uint8_t*>(table) + r * tableStride); };
  int r = 0;
  // Two rows at a time: their running sums are independent chains.
  for (; r + 2 <= rows; r += 2) {
    const Pixel* p0 = pixelRow(r);
    const Pixel* p1 = pixelRow(r + 1);
    double* t0 = tableRow(r);
    double* t1 = tableRow(r + 1);
    // The digit is the row of the pair; l and h stand for channels 0-1 and 2-3, as a register
    // holds two doubles.
    __m128d s0l = _mm_setzero_pd(), s0h = _mm_setzero_pd(), s1l = _mm_setzero_pd(), s1h = _mm_setzero_pd();
    for (int x = 0; x < width; ++x) {
      __m128d a, b, c, e;
      Load(p0 + PixelStep * x, &a, &b);
      Load(p1 + PixelStep * x, &c, &e);
      s0l = _mm_add_pd(s0l, a);
      s0h = _mm_add_pd(s0h, b);
      s1l = _mm_add_pd(s1l, c);
      s1h = _mm_add_pd(s1h, e);
      const __m128d u0l = _mm_add_pd(_mm_loadu_pd(above + 4 * x), s0l);
      const __m128d u0h = _mm_add_pd(_mm_loadu_pd(above + 4 * x + 2), s0h);
      // Adds to the entry just computed for the row above instead of to above, which still holds
      // the row before both. The portable loop does the same additions in the same order.
      const __m128d u1l = _mm_add_pd(u0l, s1l);
      const __m128d u1h = _mm_add_pd(u0h, s1h);
      _mm_storeu_pd(t0 + 4 * x, u0l);
      _mm_storeu_pd(t0 + 4 * x + 2, u0h);
      _mm_storeu_pd(t1 + 4 * x, u1l);
      _mm_storeu_pd(t1 + 4 * x + 2, u1h);
      // Storing the lower row alone is enough, as the next pair of rows builds on it; column x of
      // above was read before this.
      _mm_storeu_pd(above + 4 * x, u1l);
      _mm_storeu_pd(above + 4 * x + 2, u1h);
    }
  }
  // Handles the odd last row, and leaves it in above for whoever continues the table.
  for (; r < rows; ++r) {
    const Pixel* p0 = pixelRow(r);
    double* t0 = tableRow(r);
    __m128d sl = _mm_setzero_pd(), sh = _mm_setzero_pd();
    for (int x = 0; x < width; ++x) {
      __m128d a, b;
      Load(p0 + PixelStep * x, &a, &b);
      sl = _mm_add_pd(sl, a);
      sh = _mm_add_pd(sh, b);
      const __m128d ul = _mm_add_pd(_mm_loadu_pd(above + 4 * x), sl);
      const __m128d uh = _mm_add_pd(_mm_loadu_pd(above + 4 * x + 2), sh);
      _mm_storeu_pd(t0 + 4 * x, ul);
      _mm_storeu_pd(t0 + 4 * x + 2, uh);
      _mm_storeu_pd(above + 4 * x, ul);
      _mm_storeu_pd(above + 4 * x + 2, uh);
    }
  }
}

}  // namespace

void ColumnSums8_Sse2(double* sums, const uint8_t* pixels, ptrdiff_t stride, int width, int rows) {
  // 16-bit sums of up to 257 rows of bytes cannot overflow; they go into
  // 32-bit sums (exact for any band) and those into the doubles at the end.
  const int n = width * 4, vectorBytes = n & ~15;
  // 257 x 255 = 65535, exactly the largest 16-bit value; one more row could wrap. 600 rows are
  // summed as 257, 257 and 86.
  constexpr int kBlockRows = 257;
  std::vector<uint16_t> small(static_cast<size_t>(vectorBytes) + 16);
  std::vector<uint32_t> large(static_cast<size_t>(n));
  const __m128i zero = _mm_setzero_si128();
  for (int r0 = 0; r0 < rows; r0 += kBlockRows) {
    const int r1 = r0 + kBlockRows < rows ? r0 + kBlockRows : rows;
    // The block before has already been added to large, so leftovers here would be counted twice.
    std::fill(small.begin(), small.end(), uint16_t{0});
    for (int r = r0; r < r1; ++r) {
      const uint8_t* row = pixels + r * stride;
      for (int i = 0; i < vectorBytes; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        __m128i* lo = reinterpret_cast<__m128i*>(&small[i]);
        __m128i* hi = reinterpret_cast<__m128i*>(&small[i + 8]);
        _mm_storeu_si128(lo, _mm_add_epi16(_mm_loadu_si128(lo), _mm_unpacklo_epi8(v, zero)));
        _mm_storeu_si128(hi, _mm_add_epi16(_mm_loadu_si128(hi), _mm_unpackhi_epi8(v, zero)));
      }
      // Bytes past the last full 16 skip the 16-bit stage: at width 5, n is 20 and vectorBytes 16,
      // so the fifth pixel is summed here.
      for (int i = vectorBytes; i < n; ++i) large[i] += row[i];
    }
    for (int i = 0; i < vectorBytes; ++i) large[i] += small[i];
  }
  // As in the portable version, the doubles get one addition of an exact integer, which is what
  // makes the bits agree.
  for (int i = 0; i < n; ++i) sums[i] += large[i];
}

void ColumnSumsF_Sse2(double* sums, const float* pixels, ptrdiff_t stride, int width, int rows) {
  for (int r = 0; r < rows; ++r) {
    const float* row = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(pixels) + r * stride);
    for (int x = 0; x < width; ++x) {
      __m128d low, high;
      TexelF(row + 4 * x, &low, &high);
      // Rows are added straight into sums in the portable order. Gathering them in separate sums
      // first would change the rounding.
      _mm_storeu_pd(sums + 4 * x, _mm_add_pd(_mm_loadu_pd(sums + 4 * x), low));
      _mm_storeu_pd(sums + 4 * x + 2, _mm_add_pd(_mm_loadu_pd(sums + 4 * x + 2), high));
    }
  }
}

void SatRows8_Sse2(double* table, ptrdiff_t tableStride, const uint8_t* pixels, ptrdiff_t stride, int width,
                   int rows, double* above) {
  SatRows<uint8_t, Texel8, 4>(table, tableStride, pixels, stride, width, rows, above);
}

void SatRowsF_Sse2(double* table, ptrdiff_t tableStride, const float* pixels, ptrdiff_t stride, int width, int rows,
                   double* above) {
  SatRows<float, TexelF, 4>(table, tableStride, pixels, stride, width, rows, above);
}

}  // namespace kernelrows
