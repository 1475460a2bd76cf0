// SSE2 inverse DCTs: inputs saturated to 16 bits, 16 x 16 -> 32-bit multiply-adds of
// coefficient pairs, butterflies in 32 bits (the shared steps are in idct_sse2.h).
#include "dv/idct_sse2.h"

#include "dv/transforms.h"

namespace {

using namespace dv_sse2;

inline void Store(int32_t* b, const __m128i* lo, const __m128i* hi) {
  for (int r = 0; r < 8; ++r) {
    __m128i* p = reinterpret_cast<__m128i*>(b + 8 * r);
    _mm_storeu_si128(p, lo[r]);
    _mm_storeu_si128(p + 1, hi[r]);
  }
}

}  // namespace

void DV_Idct88_SSE2(int32_t* b) {
  __m128i z[8], lo[8], hi[8];
  Rows(b, z);
  Idct8Half<15, false>(z, lo);
  Idct8Half<15, true>(z, hi);
  Store(b, lo, hi);
}

void DV_Idct248_SSE2(int32_t* b) {
  __m128i z[8], lo[8], hi[8];
  Rows(b, z);
  Column248Half<false>(z, lo);
  Column248Half<true>(z, hi);
  Store(b, lo, hi);
}

void DV_Idct88Narrow_SSE2(const int16_t* c, int16_t* out) { dv_sse2::Idct88Narrow(c, out); }

void DV_Idct248Narrow_SSE2(const int16_t* c, int16_t* out) { dv_sse2::Idct248Narrow(c, out); }
