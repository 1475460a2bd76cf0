#include "dv/encodecost.h"

#include <emmintrin.h>

#include "dv/encodetables.h"

namespace dvenc {
namespace {

constexpr int kMaxMagnitude = 16383;      // larger magnitudes cost the same: above 31 at every shift
constexpr int kClampedMagnitude = 0x3FE0;  // what they become, with their own low five bits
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

void PrepareCostBlock(const RunAmp* list, int length, CostBlock* out, int32_t lowBits[kLowBitSums]) {
  if (length > kCostEntries - 1) length = kCostEntries - 1;
  const int vectors = (length + kCostLanes - 1) / kCostLanes;
  const __m128i lowHalf = _mm_set1_epi32(0xFFFF), three = _mm_set1_epi32(3), one = _mm_set1_epi16(1);
  const __m128i largest = _mm_set1_epi32(kMaxMagnitude), keepHigh = _mm_set1_epi32(kClampedMagnitude),
                low5 = _mm_set1_epi32(31), padding = _mm_set1_epi16(int16_t(kPaddingPosition));
  const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), count = _mm_set1_epi16(int16_t(length));
  __m128i position = _mm_setzero_si128();  // scan position of the entry before the vector
  __m128i sums[kLowBitSums - 1] = {};
  const auto* src = reinterpret_cast<const __m128i*>(list + 1);
  for (int v = 0; v < vectors; ++v) {
    // Four loads of two entries each, split into the run-and-area words and the amplitudes.
    const __m128i a = _mm_shuffle_epi32(_mm_loadu_si128(src + 4 * v), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i b = _mm_shuffle_epi32(_mm_loadu_si128(src + 4 * v + 1), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i c = _mm_shuffle_epi32(_mm_loadu_si128(src + 4 * v + 2), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i d = _mm_shuffle_epi32(_mm_loadu_si128(src + 4 * v + 3), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i runArea0 = _mm_unpacklo_epi64(a, b), runArea1 = _mm_unpacklo_epi64(c, d);
    __m128i amp0 = _mm_unpackhi_epi64(a, b), amp1 = _mm_unpackhi_epi64(c, d);
    const __m128i sign0 = _mm_srai_epi32(amp0, 31), sign1 = _mm_srai_epi32(amp1, 31);
    amp0 = _mm_sub_epi32(_mm_xor_si128(amp0, sign0), sign0);
    amp1 = _mm_sub_epi32(_mm_xor_si128(amp1, sign1), sign1);
    // Magnitudes above the largest keep their low five bits and stay above 31 at every shift.
    const auto clamp = [&](__m128i m) {
      const __m128i big = _mm_cmpgt_epi32(m, largest);
      return _mm_or_si128(_mm_andnot_si128(big, m), _mm_and_si128(big, _mm_or_si128(keepHigh, _mm_and_si128(m, low5))));
    };
    const __m128i valid = _mm_cmplt_epi16(_mm_add_epi16(lanes, _mm_set1_epi16(int16_t(kCostLanes * v))), count);
    const __m128i mag = _mm_and_si128(_mm_packs_epi32(clamp(amp0), clamp(amp1)), valid);
    const __m128i run = _mm_packs_epi32(_mm_and_si128(runArea0, lowHalf), _mm_and_si128(runArea1, lowHalf));
    const __m128i area = _mm_and_si128(
        _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(runArea0, 16), three), _mm_and_si128(_mm_srli_epi32(runArea1, 16), three)),
        valid);
    // Scan positions: the running sum of run + 1.
    __m128i step = _mm_and_si128(_mm_add_epi16(run, one), valid);
    step = _mm_add_epi16(step, _mm_slli_si128(step, 2));
    step = _mm_add_epi16(step, _mm_slli_si128(step, 4));
    step = _mm_add_epi16(step, _mm_slli_si128(step, 8));
    const __m128i n = _mm_add_epi16(step, position);
    position = Broadcast7(n);
    const __m128i pos1 = _mm_or_si128(_mm_and_si128(valid, _mm_add_epi16(n, one)), _mm_andnot_si128(valid, padding));
    _mm_store_si128(reinterpret_cast<__m128i*>(out->mag2) + v, _mm_slli_epi16(mag, 1));
    _mm_store_si128(reinterpret_cast<__m128i*>(out->pos1) + v, pos1);
    _mm_store_si128(reinterpret_cast<__m128i*>(out->area) + v, area);
    for (int k = 1; k < kLowBitSums; ++k)
      sums[k - 1] = _mm_add_epi16(sums[k - 1], _mm_and_si128(mag, _mm_set1_epi16(int16_t((1 << k) - 1))));
  }
  lowBits[0] = 0;
  for (int k = 1; k < kLowBitSums; ++k) {
    // Eight lanes of at most 8 x 31 each: the total fits a lane pair after one widening add.
    const __m128i pairs = _mm_madd_epi16(sums[k - 1], _mm_set1_epi16(1));
    alignas(16) int32_t part[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(part), pairs);
    lowBits[k] = part[0] + part[1] + part[2] + part[3];
  }
  out->vectors = vectors;
  out->cls = int(list[0].runArea & 3);
  out->key = kNoCostKey;
  out->bits = 0;
}

namespace {

// For every QNO and class: the multipliers of the four areas as the base and the three
// steps of the per-lane selection, and the key of the four shifts.
struct alignas(16) ShiftMultipliers {
  __m128i base, d1, d2, d3;
  uint32_t key;
};
struct MultiplierTable {
  ShiftMultipliers m[16][4];
  MultiplierTable() {
    for (int q = 0; q < 16; ++q)
      for (int c = 0; c < 4; ++c) {
        const uint8_t* shift = kQuantShift[q][c];
        int mul[4];
        for (int a = 0; a < 4; ++a) mul[a] = 1 << (15 - shift[a]);
        ShiftMultipliers& e = m[q][c];
        e.base = _mm_set1_epi16(int16_t(mul[0]));
        e.d1 = _mm_set1_epi16(int16_t(mul[1] - mul[0]));
        e.d2 = _mm_set1_epi16(int16_t(mul[2] - mul[1]));
        e.d3 = _mm_set1_epi16(int16_t(mul[3] - mul[2]));
        e.key = uint32_t(shift[0]) | uint32_t(shift[1]) << 8 | uint32_t(shift[2]) << 16 | uint32_t(shift[3]) << 24;
      }
  }
};
const MultiplierTable kMultipliers;

}  // namespace

int CostBlockBits(CostBlock* b, int qno) {
  const ShiftMultipliers& sm = kMultipliers.m[qno & 15][b->cls];
  const uint32_t key = sm.key;
  if (key == b->key) return b->bits;
  // amplitude = magnitude >> shift, as the high half of (2 x magnitude) x 2^(15 - shift).
  const __m128i base = sm.base, d1 = sm.d1, d2 = sm.d2, d3 = sm.d3;
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), two = _mm_set1_epi16(2);
  const __m128i top = _mm_set1_epi16(kAmplitudeColumns - 1), longest = _mm_set1_epi16(kRunRows - 1);
  // carry: scan position + 1 of the last non-zero entry before the vector (the DC: 1).
  __m128i carry = one;
  int bits = 0;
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
    // The lengths by lane, read with lane extracts (a store and narrow reloads would
    // wait for the store).
    const __m128i index = _mm_add_epi16(_mm_slli_epi16(runPlusOne, 5), column);
    bits += kLengths.v[_mm_extract_epi16(index, 0)] + kLengths.v[_mm_extract_epi16(index, 1)] +
            kLengths.v[_mm_extract_epi16(index, 2)] + kLengths.v[_mm_extract_epi16(index, 3)] +
            kLengths.v[_mm_extract_epi16(index, 4)] + kLengths.v[_mm_extract_epi16(index, 5)] +
            kLengths.v[_mm_extract_epi16(index, 6)] + kLengths.v[_mm_extract_epi16(index, 7)];
  }
  b->key = key;
  b->bits = bits;
  return bits;
}

}  // namespace dvenc
