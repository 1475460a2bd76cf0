#include "dv/encodestages.h"

#include <emmintrin.h>
#include <mmintrin.h>

#include <climits>
#include <cstring>

#include "dv/encodecost.h"
#include "dv/encodetables.h"

namespace dvenc {
namespace {

constexpr uint8_t kSimdColumn[8] = {0, 4, 2, 5, 1, 6, 3, 7};  // frequency -> position in a SIMD row

struct StorageTables {
  uint8_t natural[2][64];
  uint8_t simd[2][64];
  int16_t simdWeight[2][64];  // forward weights by SIMD storage position
  int32_t naturalWeight[2][64];
  // Scan-order bit masks of the storage positions, a byte at a time: [layout][mode][byte][value].
  uint64_t scanBits[2][2][8][256];
  uint32_t areaBits[2][64];  // area number of each scan position, in bits 17-16 of a list entry
  StorageTables() {
    for (int m = 0; m < 2; ++m) {
      for (int n = 0; n < 64; ++n) {
        const int p = kScan[m][n];
        natural[m][n] = uint8_t(p);
        simd[m][n] = uint8_t((p & ~7) | kSimdColumn[p & 7]);
      }
      for (int n = 0; n < 64; ++n) areaBits[m][n] = uint32_t(kArea[m][kScan[m][n]]) << 16;
      for (int p = 0; p < 64; ++p) {
        simdWeight[m][(p & ~7) | kSimdColumn[p & 7]] = int16_t(kForwardWeight[m][p]);
        naturalWeight[m][p] = kForwardWeight[m][p];
      }
      for (int layout = 0; layout < 2; ++layout) {
        int scanOf[64];
        for (int n = 0; n < 64; ++n) scanOf[layout ? simd[m][n] : natural[m][n]] = n;
        for (int i = 0; i < 8; ++i)
          for (int v = 0; v < 256; ++v) {
            uint64_t bits = 0;
            for (int b = 0; b < 8; ++b)
              if (v & (1 << b)) bits |= uint64_t(1) << scanOf[8 * i + b];
            scanBits[layout][m][i][v] = bits;
          }
      }
    }
  }
};
const StorageTables kStorage;

// Estimate tables by class: shift, twelve masks, map from QNO to a sum, top QNO.
struct ClassEstimate { int shift; int32_t mask[12]; int8_t map[16]; int top; };
constexpr ClassEstimate kEstimate[4] = {
  {3, {0, 0, 0, 8, 8, 8, 8, 0x18, 0x18, 0x38, 0x38, 0x78}, {6, 6, 5, 5, 2, 2, 1, 1, 0}, 8},
  {2, {0, 0, 4, 4, 4, 4, 0xC, 0xC, 0x1C, 0x1C, 0x3C, 0x3C}, {8, 7, 7, 6, 6, 5, 5, 2, 2, 1, 1, 0}, 11},
  {1, {0, 2, 2, 2, 2, 6, 6, 0xE, 0xE, 0x1E, 0x1E, 0x3E}, {9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 2, 2, 1, 1, 0}, 14},
  {0, {1, 1, 3, 1, 3, 3, 7, 7, 0xF, 0xF, 0x1F, 0x1F}, {11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 3, 3}, 15},
};

inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// Every mask is a run of low bits of the shifted magnitude, so each sum is a sum of
// the magnitudes' low bits, shifted.
constexpr bool MasksAreShiftedLowBits() {
  for (const ClassEstimate& ce : kEstimate)
    for (int32_t m : ce.mask) {
      const int bits = __builtin_popcount(uint32_t(m));
      if (m != ((1 << bits) - 1) << ce.shift || bits >= kLowBitSums) return m == 0;
    }
  return true;
}
static_assert(MasksAreShiftedLowBits());

// The number of low bits each mask takes (its bit count), by class.
struct MaskBitCounts {
  uint8_t v[4][12];
  constexpr MaskBitCounts() : v{} {
    for (int c = 0; c < 4; ++c)
      for (int j = 0; j < 12; ++j) v[c][j] = uint8_t(__builtin_popcount(uint32_t(kEstimate[c].mask[j])));
  }
  constexpr const uint8_t* operator[](int c) const { return v[c]; }
};
constexpr MaskBitCounts kMaskBits;

}  // namespace

const CoefficientForm kNaturalForm = {{kStorage.natural[0], kStorage.natural[1]}, false, 6, 0, false};
const CoefficientForm kSimdWeightedForm = {{kStorage.simd[0], kStorage.simd[1]}, true, 0, 0, true};
const CoefficientForm kSse2Form = {{kStorage.simd[0], kStorage.simd[1]}, true, 2, 1, true};

void WeightBlocks_MMX(int32_t* blocks, const int32_t* modes) {
  const __m64 round = _mm_set1_pi32(131072);
  for (int b = 0; b < 30; ++b) {
    int32_t* blk = blocks + 64 * b;
    const int16_t* w = kStorage.simdWeight[modes[b] ? 1 : 0];
    for (int i = 0; i < 64; i += 4) {
      __m64 lo, hi, wt;
      std::memcpy(&lo, blk + i, 8);
      std::memcpy(&hi, blk + i + 2, 8);
      std::memcpy(&wt, w + i, 8);
      const __m64 c = _mm_packs_pi32(lo, hi);
      const __m64 pl = _mm_mullo_pi16(c, wt), ph = _mm_mulhi_pi16(c, wt);
      const __m64 r0 = _mm_srai_pi32(_mm_add_pi32(_mm_unpacklo_pi16(pl, ph), round), 18);
      const __m64 r1 = _mm_srai_pi32(_mm_add_pi32(_mm_unpackhi_pi16(pl, ph), round), 18);
      std::memcpy(blk + i, &r0, 8);
      std::memcpy(blk + i + 2, &r1, 8);
    }
  }
  _mm_empty();
}

}  // namespace dvenc

using namespace dvenc;

void DV_Classify(const int32_t* c, int32_t* mode, int blockIndex, RunAmp* list, int32_t* listLength,
                 const CoefficientForm& form) {
  const int m = *mode ? 1 : 0;
  int32_t dc = form.dcShift ? (c[0] + (1 << (form.dcShift - 1))) >> form.dcShift : c[0];
  if (dc > 255) dc = 255;
  if (dc < -255) dc = -255;
  const uint8_t* storage = form.storage[m];
  const uint32_t* areaBits = kStorage.areaBits[m];
  // Amplitudes by storage position, a mask of the non-zero ones in scan order, and
  // the run lengths from bit scans.
  alignas(16) int32_t v[64];
  if (!form.weighted) {
    const int32_t* w = kStorage.naturalWeight[m];
    for (int p = 0; p < 64; ++p) v[p] = (w[p] * c[p] + 131072) >> 18;
  } else if (form.acShift) {
    const int sh = form.acShift, round = 1 << (form.acShift - 1);
    for (int p = 0; p < 64; ++p) v[p] = (c[p] + round) >> sh;
  } else {
    for (int p = 0; p < 64; ++p) v[p] = c[p];
  }
  const int layout = form.storage[m] == kStorage.simd[m] ? 1 : 0;
  const uint64_t(*bits)[256] = kStorage.scanBits[layout][m];
  // The DC sits at storage position 0 in every layout; the largest AC magnitude sets the
  // class.
  uint64_t nonzero = 0;
  int32_t largest = 0;
  if (form.simdMask) {
    const __m128i* q = reinterpret_cast<const __m128i*>(v);
    const __m128i z = _mm_setzero_si128();
    // Magnitudes saturated to 16 bits: one that saturates makes class 3 either way.
    __m128i high = z, low = z;
    for (int i = 0; i < 4; ++i) {
      __m128i a = _mm_packs_epi32(_mm_load_si128(q + 4 * i), _mm_load_si128(q + 4 * i + 1));
      const __m128i b = _mm_packs_epi32(_mm_load_si128(q + 4 * i + 2), _mm_load_si128(q + 4 * i + 3));
      const unsigned zero = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_packs_epi16(a, b), z)));
      const unsigned set = ~zero & 0xFFFF;
      nonzero |= bits[2 * i][set & 0xFF] | bits[2 * i + 1][set >> 8];
      if (i == 0) a = _mm_and_si128(a, _mm_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1));
      high = _mm_max_epi16(high, _mm_max_epi16(a, b));
      low = _mm_min_epi16(low, _mm_min_epi16(a, b));
    }
    high = _mm_max_epi16(high, _mm_sub_epi16(z, _mm_max_epi16(low, _mm_set1_epi16(-32767))));
    high = _mm_max_epi16(high, _mm_srli_si128(high, 8));
    high = _mm_max_epi16(high, _mm_srli_si128(high, 4));
    high = _mm_max_epi16(high, _mm_srli_si128(high, 2));
    largest = int16_t(_mm_cvtsi128_si32(high));
  } else {
    for (int i = 0; i < 8; ++i) {
      unsigned byte = 0;
      for (int b = 0; b < 8; ++b) byte |= unsigned(v[8 * i + b] != 0) << b;
      nonzero |= bits[i][byte];
    }
    for (int p = 1; p < 64; ++p) largest = Abs(v[p]) > largest ? Abs(v[p]) : largest;
  }
  nonzero &= ~uint64_t(1);
  RunAmp* out = list + 1;
  int last = 0;
  while (nonzero) {
    const int n = __builtin_ctzll(nonzero);
    nonzero &= nonzero - 1;
    out->runArea = uint32_t(n - last - 1) | areaBits[n];
    out->amp = v[storage[n]];
    ++out;
    last = n;
  }
  out->runArea = kListEnd;
  out->amp = 0;
  *listLength = int32_t(out - (list + 1));
  int cls = largest / 12 + (blockIndex == 4 ? 1 : blockIndex == 5 ? 2 : 0);
  if (cls > 3) cls = 3;
  list[0].runArea = uint32_t(m * 4 + cls);
  list[0].amp = dc;
  *mode = cls;
}

namespace {

// Bits of one entry whose amplitude a follows the zeros counted in pending; amplitude
// 0 costs nothing and lengthens the run instead. No branches on the data.
inline int EntryBits(uint32_t run, uint32_t a, uint32_t& pending) {
  const uint32_t r = run + pending;
  const int bits = kCodeLength[r > 15 ? 15 : r][a > 31 ? 31 : a];
  pending = a ? 0 : r + 1;
  return bits;
}

int BlockBits(const RunAmp* list, int length, int qno) {
  const int cls = list[0].runArea & 3;
  const uint8_t* shift = kQuantShift[qno][cls];
  int bits = 0;
  uint32_t pending = 0;
  for (int i = 1; i <= length; ++i) {
    const uint32_t a = uint32_t(Abs(list[i].amp)) >> shift[list[i].runArea >> 16];
    bits += EntryBits(list[i].runArea & 0xFFFF, a, pending);
  }
  return bits;
}

}  // namespace

int DV_MacroblockBits(const EncoderArea* area, int mb, int qno) {
  int bits = 0;
  for (int k = 0; k < 6; ++k) bits += BlockBits(area->lists[6 * mb + k], area->listLength[6 * mb + k], qno);
  return bits;
}

void DV_ChooseQuantisation(EncoderArea* area) {
  int total = 0;
  int q[5];
  CostBlock costs[30];
  for (int mb = 0; mb < 5; ++mb) {
    int32_t* est = area->estimate[mb];
    for (int i = 0; i < 16; ++i) est[i] = 0;
    for (int k = 0; k < 6; ++k) {
      const int b = 6 * mb + k;
      const RunAmp* list = area->lists[b];
      const int cls = list[0].runArea & 3;
      const ClassEstimate& ce = kEstimate[cls];
      // The twelve sums: each mask takes the low bits of the shifted magnitudes.
      int32_t lowBits[kLowBitSums];
      PrepareCostBlock(list, area->listLength[b], &costs[b], lowBits);
      int32_t* s = area->stats[b];
      for (int j = 0; j < 12; ++j) s[j] += lowBits[kMaskBits[cls][j]] << ce.shift;
      const int scale = k < 4 ? 3 : 2;
      for (int qn = 0; qn <= ce.top; ++qn) est[qn] += s[ce.map[qn]] * scale;
    }
    for (int i = 0; i < 16; ++i) area->cost[mb][i] = -1;
    int start = 15;
    while (start > 0 && est[start - 1] == est[15]) --start;
    q[mb] = start;
    area->cost[mb][start] = CostMacroblockBits(&costs[6 * mb], start);
    total += area->cost[mb][start];
  }
  // Each macroblock's next lower QNO (the lowest of the run of equal estimates below
  // its own) and that estimate; kNoStep once it is at QNO 0. Only the macroblock that
  // steps gets a new one, and the first of the smallest estimates is taken without a
  // branch per macroblock.
  constexpr int32_t kNoStep = INT32_MAX;  // estimates stay far below (6 x 63 entries x 2^7 x 3)
  int next[5];
  int32_t nextEst[5];
  const auto findNext = [&](int mb) {
    const int32_t* est = area->estimate[mb];
    int d = q[mb] - 1;
    while (d > 0 && est[d - 1] == est[d]) --d;
    next[mb] = d;
    nextEst[mb] = q[mb] == 0 ? kNoStep : est[d < 0 ? 0 : d];
  };
  for (int mb = 0; mb < 5; ++mb) findNext(mb);
  while (total > kSegmentBitBudget) {
    int best = 0;
    int32_t bestEst = nextEst[0];
    for (int mb = 1; mb < 5; ++mb) {
      const bool smaller = nextEst[mb] < bestEst;
      best = smaller ? mb : best;
      bestEst = smaller ? nextEst[mb] : bestEst;
    }
    if (bestEst == kNoStep) break;
    const int bestQ = next[best];
    int32_t& c = area->cost[best][bestQ];
    if (c < 0) c = CostMacroblockBits(&costs[6 * best], bestQ);
    total += c - area->cost[best][q[best]];
    q[best] = bestQ;
    findNext(best);
  }
  for (int mb = 0; mb < 5; ++mb) area->qno[mb] = q[mb];
}

void DV_Quantise(const EncoderArea* area, uint32_t* blockBuffers) {
  for (int b = 0; b < 30; ++b) {
    const RunAmp* list = area->lists[b];
    uint32_t* out = blockBuffers + kBlockBufferWords * b;
    const int cls = list[0].runArea & 3;
    const uint8_t* shift = kQuantShift[area->qno[b / 6]][cls];
    out[0] = list[0].runArea;
    out[1] = uint32_t(list[0].amp);
    uint32_t* __restrict e = out + 2;
    uint32_t pending = 0;
    const int length = area->listLength[b];
    for (int i = 1; i <= length; ++i) {
      const RunAmp entry = list[i];
      const int32_t v = entry.amp;
      uint32_t a = uint32_t(Abs(v)) >> shift[entry.runArea >> 16];
      uint32_t run = (entry.runArea & 0xFFFF) + pending;
      // A zero amplitude lengthens the run instead. Every entry is written, and only
      // the non-zero ones are kept: which entries vanish is as good as random, so a
      // branch on it would be mispredicted often.
      const uint32_t kept = a != 0;
      pending = (run + 1) & (kept - 1);
      if (a > 255) a = 255;
      const int32_t sign = v >> 31;
      const int32_t signedA = (int32_t(a) ^ sign) - sign;
      const uint32_t limit = run < 15 ? kMaxAmplitude[run] : 0;
      if (__builtin_expect(a > limit, 0)) {  // never for a zero amplitude
        e[0] = run - 1;
        e[1] = 0;
        e += 2;
        run = 0;
      }
      e[0] = run;
      e[1] = uint32_t(signedA);
      e += 2 * kept;
    }
    e[0] = kQuantisedEnd;
    e[1] = 0;
  }
}

namespace {

// Bits still to be written: whole codes, the first possibly cut to its low bits.
struct PendingCode { uint32_t code; int len; };

struct BitSpace { int pos, end; };

// Writes as much of codes[first..count) into space as fits, splitting the code at the end.
// Returns the index of the first code not (fully) written; codes[i] keeps the unwritten tail.
// The bits gather in a register from the space's first byte and go into the segment 32 at a
// time (and the rest at the end): one write of each byte rather than a read and write per
// code, each of which would wait for the one before it at an overlapping address.
int FillSpace(uint8_t* base, BitSpace& space, PendingCode* codes, int first, int count) {
  int i = first;
  int pos = space.pos;
  const int end = space.end;
  if (i >= count || pos >= end) return i;
  int byte = pos >> 3;
  int held = pos & 7;  // bits from the top of acc, those of the first byte before pos included
  uint64_t acc = 0;
  const auto append = [&](uint32_t code, int len) {  // len 1..32, held below 32
    acc |= (uint64_t(code) & ((uint64_t(1) << len) - 1)) << (64 - held - len);
    held += len;
    if (held >= 32) {
      uint32_t w;
      std::memcpy(&w, base + byte, 4);
      w |= __builtin_bswap32(uint32_t(acc >> 32));
      std::memcpy(base + byte, &w, 4);
      byte += 4;
      acc <<= 32;
      held -= 32;
    }
  };
  while (i < count && pos < end) {
    PendingCode& c = codes[i];
    const int room = end - pos;
    if (c.len <= room) {
      append(c.code, c.len);
      pos += c.len;
      ++i;
    } else {
      append(c.code >> (c.len - room), room);
      pos += room;
      c.len -= room;
      c.code &= (1u << c.len) - 1;
    }
  }
  for (int k = 0; k < held; k += 8) base[byte + k / 8] |= uint8_t(acc >> (56 - k));
  space.pos = pos;
  return i;
}

// The code of one quantised entry (run, amplitude); amplitude 0 is a zero-run code.
inline PendingCode EntryCode(uint32_t run, int32_t amp) {
  if (amp == 0) {
    const VlcCode z = ZeroRunCode(int(run));
    return {z.code, z.len};
  }
  const int a = amp < 0 ? -amp : amp;
  const VlcCode& v = RunAmpCode(int(run), a);
  return {(uint32_t(v.code) << 1) | (amp < 0 ? 1u : 0u), v.len + 1};
}

// FillOwnArea on the block's codes as they are made from its quantised entries: only
// the codes that do not fit (the first of them cut) are kept, from out[0]; returns
// their count. The bits gather in a 64-bit register and go out 32 at a time into a
// staging copy of the area (codes are at most 18 bits, so one always fits).
int FillOwnAreaFromEntries(uint8_t* area, int areaBits, const uint32_t* buf, PendingCode* out, int* used) {
  const uint32_t header = ((buf[1] & 0x1FF) << 3) | ((buf[0] >> 2 & 1) << 2) | (buf[0] & 3);
  alignas(8) uint8_t bytes[20] = {};
  uint64_t acc = uint64_t(header) << 52;
  int held = 12, written = 0, pos = 12, n = 0;
  const auto append = [&](uint32_t code, int len) {
    acc |= uint64_t(code) << (64 - held - len);
    held += len;
    if (held >= 32) {
      const uint32_t w = __builtin_bswap32(uint32_t(acc >> 32));
      std::memcpy(bytes + written, &w, 4);
      written += 4;
      acc <<= 32;
      held -= 32;
    }
  };
  const uint32_t* e = buf + 2;
  // The codes that fit whole, then the one cut at the area's end.
  for (;; e += 2) {
    const bool end = e[0] == kQuantisedEnd;
    const PendingCode c = end ? PendingCode{0x6, 4} : EntryCode(e[0], int32_t(e[1]));
    if (c.len <= areaBits - pos) {
      append(c.code, c.len);
      pos += c.len;
      if (end) break;
      continue;
    }
    const int room = areaBits - pos;
    PendingCode tail = c;
    if (room > 0) {
      append(c.code >> (c.len - room), room);
      pos = areaBits;
      tail.len -= room;
      tail.code &= (1u << tail.len) - 1;
    }
    out[n++] = tail;
    if (end) break;
    for (e += 2;; e += 2) {
      const bool last = e[0] == kQuantisedEnd;
      out[n++] = last ? PendingCode{0x6, 4} : EntryCode(e[0], int32_t(e[1]));
      if (last) break;
    }
    break;
  }
  const uint64_t rest = __builtin_bswap64(acc);
  std::memcpy(bytes + written, &rest, 8);
  std::memcpy(area, bytes, areaBits == 112 ? 14 : 10);
  *used = pos;
  return n;
}

constexpr int kAreaByte[6] = {4, 18, 32, 46, 60, 70};
constexpr int kAreaBits[6] = {112, 112, 112, 112, 80, 80};

}  // namespace

void DV_PackSegment(const uint32_t* blockBuffers, const uint32_t* qno, const uint32_t* sta, uint8_t* seg) {
  PendingCode codes[30][66];
  int count[30];
  BitSpace segFree[36];
  int segFreeCount = 0;
  struct Overflow { int block, first; } segOver[30];
  int segOverCount = 0;

  for (int mb = 0; mb < 5; ++mb) {
    uint8_t* vb = seg + 80 * mb;
    std::memset(vb + 3, 0, 77);
    vb[3] = uint8_t(((sta[mb] & 15) << 4) | (qno[mb] & 15));
    BitSpace mbFree[6];
    int mbFreeCount = 0;
    Overflow mbOver[6];
    int mbOverCount = 0;
    for (int k = 0; k < 6; ++k) {
      const int b = 6 * mb + k;
      const uint32_t* buf = blockBuffers + kBlockBufferWords * b;
      const int start = 8 * (80 * mb + kAreaByte[k]);
      int used;
      count[b] = FillOwnAreaFromEntries(seg + start / 8, kAreaBits[k], buf, codes[b], &used);
      BitSpace own = {start + used, start + kAreaBits[k]};
      if (count[b]) mbOver[mbOverCount++] = {b, 0};
      else if (own.pos < own.end) mbFree[mbFreeCount++] = own;
    }
    // The macroblock's overflow into its own free spaces, in block order.
    int f = 0;
    for (int o = 0; o < mbOverCount; ++o) {
      Overflow& ov = mbOver[o];
      while (f < mbFreeCount && ov.first < count[ov.block]) {
        ov.first = FillSpace(seg, mbFree[f], codes[ov.block], ov.first, count[ov.block]);
        if (mbFree[f].pos >= mbFree[f].end) ++f;
      }
      if (ov.first < count[ov.block]) segOver[segOverCount++] = ov;
    }
    for (; f < mbFreeCount; ++f)
      if (mbFree[f].pos < mbFree[f].end) segFree[segFreeCount++] = mbFree[f];
  }
  int f = 0;
  for (int o = 0; o < segOverCount; ++o) {
    Overflow& ov = segOver[o];
    while (f < segFreeCount && ov.first < count[ov.block]) {
      ov.first = FillSpace(seg, segFree[f], codes[ov.block], ov.first, count[ov.block]);
      if (segFree[f].pos >= segFree[f].end) ++f;
    }
  }
}
