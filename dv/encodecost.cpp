#include "dv/encodecost.h"

#include <emmintrin.h>

#include "dv/encodetables.h"

namespace dvenc {
namespace {

constexpr int kMaxMagnitude = 16383;   // larger magnitudes cost the same: above 31 at every shift
constexpr uint16_t kPaddingPosition = 0x7FFF;
constexpr int kRunRows = 17;           // run + 1, from 1 up to 16 (16 = a run of 15 or more)
constexpr int kAmplitudeColumns = 32;  // amplitude 0-31 (31 = 31 or more)

// Code lengths by (run + 1, amplitude); row 0 is never used for a non-zero amplitude.
struct RunPlusOneLengths {
  uint8_t v[kRunRows * kAmplitudeColumns];
  RunPlusOneLengths() : v{} {
    for (int k = 1; k < kRunRows; ++k)
      for (int a = 0; a < kAmplitudeColumns; ++a) v[k * kAmplitudeColumns + a] = kCodeLength[k - 1][a];
  }
};
const RunPlusOneLengths kLengths;

inline __m128i Broadcast7(__m128i v) {
  const __m128i hi = _mm_shufflehi_epi16(v, 0xFF);
  return _mm_unpackhi_epi64(hi, hi);
}

}  // namespace

void PrepareCostBlock(const RunAmp* list, int length, CostBlock* out) {
  if (length > kCostEntries - 1) length = kCostEntries - 1;
  int n = 0;
  for (int i = 0; i < length; ++i) {
    const RunAmp& e = list[i + 1];
    n += int(e.runArea & 0xFFFF) + 1;
    const int32_t mag = e.amp < 0 ? -e.amp : e.amp;
    out->mag2[i] = uint16_t(2 * (mag > kMaxMagnitude ? kMaxMagnitude : mag));
    out->pos1[i] = uint16_t(n + 1 > kPaddingPosition ? kPaddingPosition : n + 1);
    out->area[i] = uint16_t((e.runArea >> 16) & 3);
  }
  const int padded = (length + kCostLanes - 1) / kCostLanes * kCostLanes;
  for (int i = length; i < padded; ++i) {
    out->mag2[i] = 0;
    out->pos1[i] = kPaddingPosition;
    out->area[i] = 0;
  }
  out->vectors = padded / kCostLanes;
  out->cls = int(list[0].runArea & 3);
  out->key = kNoCostKey;
  out->bits = 0;
}

int CostBlockBits(CostBlock* b, int qno) {
  const uint8_t* shift = kQuantShift[qno & 15][b->cls];
  const uint32_t key = uint32_t(shift[0]) | uint32_t(shift[1]) << 8 | uint32_t(shift[2]) << 16 | uint32_t(shift[3]) << 24;
  if (key == b->key) return b->bits;
  // amplitude = magnitude >> shift, as the high half of (2 x magnitude) x 2^(15 - shift).
  const int m0 = 1 << (15 - shift[0]), m1 = 1 << (15 - shift[1]), m2 = 1 << (15 - shift[2]),
            m3 = 1 << (15 - shift[3]);
  const __m128i base = _mm_set1_epi16(int16_t(m0));
  const __m128i d1 = _mm_set1_epi16(int16_t(m1 - m0)), d2 = _mm_set1_epi16(int16_t(m2 - m1)),
                d3 = _mm_set1_epi16(int16_t(m3 - m2));
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), two = _mm_set1_epi16(2);
  const __m128i top = _mm_set1_epi16(kAmplitudeColumns - 1), longest = _mm_set1_epi16(kRunRows - 1);
  // carry: scan position + 1 of the last non-zero entry before the vector (the DC: 1).
  __m128i carry = one;
  int bits = 0;
  alignas(16) uint16_t index[kCostLanes];
  const __m128i* mag2 = reinterpret_cast<const __m128i*>(b->mag2);
  const __m128i* pos1 = reinterpret_cast<const __m128i*>(b->pos1);
  const __m128i* area = reinterpret_cast<const __m128i*>(b->area);
  for (int v = 0; v < b->vectors; ++v) {
    const __m128i ar = _mm_load_si128(area + v);
    __m128i mul = _mm_add_epi16(base, _mm_and_si128(_mm_cmpgt_epi16(ar, zero), d1));
    mul = _mm_add_epi16(mul, _mm_and_si128(_mm_cmpgt_epi16(ar, one), d2));
    mul = _mm_add_epi16(mul, _mm_and_si128(_mm_cmpgt_epi16(ar, two), d3));
    const __m128i amp = _mm_mulhi_epu16(_mm_load_si128(mag2 + v), mul);
    const __m128i p = _mm_load_si128(pos1 + v);
    // Positions of the non-zero entries, and their running largest value: the last
    // non-zero entry at or before each lane (positions grow along the list).
    __m128i last = _mm_and_si128(_mm_cmpgt_epi16(amp, zero), p);
    last = _mm_max_epi16(last, _mm_slli_si128(last, 2));
    last = _mm_max_epi16(last, _mm_slli_si128(last, 4));
    last = _mm_max_epi16(last, _mm_slli_si128(last, 8));
    const __m128i before = _mm_max_epi16(_mm_slli_si128(last, 2), carry);
    carry = _mm_max_epi16(carry, Broadcast7(last));
    // run + 1 = position + 1 - (last position + 1), at most 16; a zero amplitude costs 0.
    const __m128i runPlusOne = _mm_min_epi16(_mm_sub_epi16(p, before), longest);
    const __m128i column = _mm_min_epi16(amp, top);
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_add_epi16(_mm_slli_epi16(runPlusOne, 5), column));
    bits += kLengths.v[index[0]] + kLengths.v[index[1]] + kLengths.v[index[2]] + kLengths.v[index[3]] +
            kLengths.v[index[4]] + kLengths.v[index[5]] + kLengths.v[index[6]] + kLengths.v[index[7]];
  }
  b->key = key;
  b->bits = bits;
  return bits;
}

}  // namespace dvenc
