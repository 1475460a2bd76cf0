// The SSE2 set's weighted row transform with AVX2: two rows side by side, one in
// each 128-bit lane, so that every instruction does the work of two with the same
// integer arithmetic and results. This file is built for AVX2; the encoder calls it
// only where the processor has it.
#include <immintrin.h>

#include "dv/forwarddct.h"

namespace {

using V = __m256i;

inline V Both(__m128i v) { return _mm256_broadcastsi128_si256(v); }

void RowsWeightedAvx2(int32_t* blocks) {
  const V ka = Both(_mm_setr_epi16(23170, 23170, 27969, 11585, 31521, 26722, 17855, 6270));
  const V kb = Both(_mm_setr_epi16(20274, -20274, 9598, -23170, 24520, -5753, -28924, -16384));
  const V kc = Both(_mm_setr_epi16(0, 0, 0, 0, 15482, -27331, 5437, 23170));
  const V kd = Both(_mm_setr_epi16(0, 0, 0, 0, 4609, -13125, 19643, -23170));
  for (int r = 0; r < dvenc::kBlocksPerSegment * 8; r += 2) {
    int32_t* row = blocks + 8 * r;
    const V first = _mm256_loadu_si256(reinterpret_cast<const V*>(row));
    const V second = _mm256_loadu_si256(reinterpret_cast<const V*>(row + 8));
    const V a = _mm256_permute2x128_si256(first, second, 0x20);  // x0 x1 x2 x3 of both rows
    const V b = _mm256_shuffle_epi32(_mm256_permute2x128_si256(first, second, 0x31), _MM_SHUFFLE(0, 1, 2, 3));  // x7 x6 x5 x4
    const V sum = _mm256_add_epi32(a, b);  // x0+x7 x1+x6 x2+x5 x3+x4
    const V dif = _mm256_sub_epi32(a, b);  // d07 d16 d25 d34
    const V sw = _mm256_shuffle_epi32(sum, _MM_SHUFFLE(0, 1, 2, 3));
    const V st = _mm256_unpacklo_epi64(_mm256_add_epi32(sum, sw), _mm256_sub_epi32(sum, sw));  // s1 s0 t1 t0
    const V v = _mm256_packs_epi32(st, dif);
    const V ma = _mm256_madd_epi16(v, ka), mb = _mm256_madd_epi16(v, kb);
    const V mc = _mm256_madd_epi16(v, kc), md = _mm256_madd_epi16(v, kd);
    const V t1 = _mm256_unpackhi_epi32(ma, mb), t2 = _mm256_unpackhi_epi32(mc, md);
    const V lo = _mm256_srai_epi32(_mm256_unpacklo_epi32(ma, mb), 18);
    const V hi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_unpacklo_epi64(t1, t2), _mm256_unpackhi_epi64(t1, t2)), 18);
    _mm256_storeu_si256(reinterpret_cast<V*>(row), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<V*>(row + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
}

}  // namespace

void DV_ForwardDctRowsWeighted_AVX2(int32_t* blocks) { RowsWeightedAvx2(blocks); }
