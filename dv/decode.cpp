#include "dv/decode.h"

#include <cstring>

#include "dv/difframe.h"
#include "dv/vlc.h"

namespace {

inline uint32_t Peek32(const uint8_t* buf, int bitpos) {
  uint64_t v;
  std::memcpy(&v, buf + (bitpos >> 3), 8);
  v = __builtin_bswap64(v);
  return uint32_t((v << (bitpos & 7)) >> 32);
}

// The top n bits (0-32) set, without a test of n.
inline uint32_t TopBits(int n) { return (~0u << (31 - n)) << 1; }

// The 57 or more bits from bitpos, left-aligned (8 readable bytes needed).
inline uint64_t Peek57(const uint8_t* buf, int bitpos) {
  uint64_t v;
  std::memcpy(&v, buf + (bitpos >> 3), 8);
  return __builtin_bswap64(v) << (bitpos & 7);
}

inline uint64_t TopBits64(int n) { return n ? ~0ull << (64 - n) : 0ull; }
// The same for n 0-64 without a test.
inline uint64_t TopBits64Any(int n) { return (~0ull << (63 - n)) << 1; }

// hi:lo shifted left by n bits (1-63). Plain shifts: the double-shift instruction by a
// variable count is slower on some processors.
inline void ShiftWindow(uint64_t& hi, uint64_t& lo, uint32_t n) {
  hi = (hi << n) | (lo >> (64 - n));
  lo <<= n;
}

// Builds a bit buffer most significant bit first through a 64-bit accumulator. Every
// piece stores the accumulator and moves on by the whole bytes it holds, so that
// appending takes no branch that depends on the lengths.
struct BitWriter {
  uint8_t* out;   // where the accumulator is stored
  uint64_t acc;   // pending bits, left-aligned
  int pending;    // bits in acc (0-7)
  int length;     // bits written in all

  explicit BitWriter(uint8_t* buf) : out(buf), acc(0), pending(0), length(0) {}

  // The top k bits (k <= 56, 0 appends nothing) of v; the other bits of v are zero.
  void Put(uint64_t v, int k) {
    acc |= v >> pending;
    const uint64_t be = __builtin_bswap64(acc);
    std::memcpy(out, &be, 8);
    length += k;
    pending += k;
    const int bytes = pending >> 3;
    out += bytes;
    acc <<= 8 * bytes;
    pending &= 7;
  }
  // count bits (at most 112) of src from bit spos.
  void AppendShort(const uint8_t* src, int spos, int count) {
    const int k = count < 56 ? count : 56;
    Put(Peek57(src, spos) & TopBits64Any(k), k);
    Put(Peek57(src, spos + k) & TopBits64Any(count - k), count - k);
  }
  // count bits of src from bit spos.
  void Append(const uint8_t* src, int spos, int count) {
    while (count > 0) {
      const int k = count < 56 ? count : 56;
      Put(Peek57(src, spos) & TopBits64(k), k);
      spos += k;
      count -= k;
    }
  }
  // Stores the pending bits and eight zero bytes after them, so that every byte a reader
  // of the written bits may load has been stored.
  void Flush() {
    const uint64_t be = __builtin_bswap64(acc);
    std::memcpy(out, &be, 8);
    std::memset(out + 8, 0, 8);
  }
};

// Decoding state of one block between passes.
struct BlockState {
  DVBlockBuffer* buf;       // the run/amplitude form
  int16_t* coefficients;    // or the dequantised form
  const DVScanStep* steps;  // of the block's mode, class and QNO
  int32_t* unweighted;      // or the unweighted form of the SSE2 half-size transforms
  const DVShiftStep* shifts;
  int n;                    // scan position of the next coefficient
  int index;                // block of the segment, 0-29
  int count;                // codes decoded
  uint32_t pend;            // unread bits of an incomplete code, left-aligned
  int plen;
  bool saturate;            // its short codes' coefficients may leave the 16-bit range
};

// The run the code table (below) gives the end of block and the start of a 16-bit code.
constexpr int kMarkRun = 63;

// Where decoded codes go: (run, amplitude) entries of the macroblock descriptors' blocks.
struct EntrySink {
  DVMacroblockDesc* mb;
  void Macroblock(int m, uint32_t sta, uint32_t qno) {
    mb[m].sta = sta;
    mb[m].qno = qno;
  }
  void Begin(BlockState& b, int m, int k, uint32_t dc, uint32_t modeClass, uint32_t) {
    b.buf = mb[m].blocks[k];
    b.buf->dc = dc;
    b.buf->modeClass = modeClass;
  }
  template <bool = true>
  static void Put(BlockState& b, int run, int amp) {
    b.buf->entry[b.count][0] = run;
    b.buf->entry[b.count][1] = amp;
  }
  // A code (one 1) or nothing (one 0, run 0, amplitude 0): the entry at the count is
  // written either way, and a later code or the end rewrites it when nothing was put.
  template <bool = true>
  static void PutMaybe(BlockState& b, int run, int amp, int) {
    Put(b, run, amp);
  }
  // Whether a code of this run needs no care (the marks' run does).
  static bool Fits(const BlockState&, int run) { return run != kMarkRun; }
  template <bool = true>
  static void PutFitting(BlockState& b, int run, int amp) {
    Put(b, run, amp);
  }
  static void End(BlockState& b) {
    b.buf->entry[b.count][0] = DV_EOB_RUN;
    b.buf->entry[b.count][1] = 0;
  }
  static void Pending(BlockState& b) {
    b.buf->entry[b.count][0] = int32_t(b.pend);
    b.buf->entry[b.count][1] = (b.count << 16) | b.plen;
  }
};

inline int16_t Saturate16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// The codes other than the 16-bit ones carry amplitudes of at most 22. Whether such an
// amplitude, dequantised, can leave the 16-bit range is worked out once per DCT mode,
// QNO and class from the dequantiser's own steps (it happens only at the largest shifts);
// where it cannot, the short codes' coefficients are stored without saturation. The
// 16-bit amplitude codes always saturate.
constexpr int kLargestShortAmplitude = 22;
// Per DCT mode, QNO and class (the block's mode and class bits, modeClass): the
// dequantiser's steps of both forms, and whether the short codes may saturate there.
struct BlockRow {
  const DVScanStep* steps;
  const DVShiftStep* shifts;
  bool maySaturate;
};
struct BlockRows {
  BlockRow row[16][8];  // [QNO][modeClass]
  BlockRows() {
    for (uint32_t qno = 0; qno < 16; ++qno)
      for (uint32_t modeClass = 0; modeClass < 8; ++modeClass) {
        const int mode = int(modeClass >> 2) & 1, cls = int(modeClass & 3);
        const DVScanStep* steps = DV_DequantSteps(mode, qno, cls);
        bool leaves = false;
        for (int n = 1; n < 64; ++n) {
          const int32_t up = (kLargestShortAmplitude * steps[n].mul) >> 9;
          const int32_t down = (-kLargestShortAmplitude * steps[n].mul) >> 9;
          leaves |= up > 32767 || down < -32768;
        }
        row[qno][modeClass] = {steps, DV_UnweightedSteps(mode, qno, cls), leaves};
      }
  }
};
inline const BlockRow& RowOf(uint32_t qno, uint32_t modeClass) {
  // Made on first use: the dequantiser's tables are another file's objects.
  static const BlockRows rows;
  return rows.row[qno & 15][modeClass & 7];
}

// Or straight into 16-bit coefficients, dequantised and weighted as DV_DequantiseBlock16
// does it: a coefficient past scan position 63 ends the block's coefficients.
struct CoefficientSink {
  DVSegmentCoefficients* out;
  uint32_t qno[5];
  void Macroblock(int m, uint32_t, uint32_t q) { qno[m] = q; }
  void Begin(BlockState& b, int m, int k, uint32_t dc, uint32_t modeClass, uint32_t) {
    const int index = 6 * m + k;
    b.index = index;
    b.coefficients = out->block[index];
    const BlockRow& row = RowOf(qno[m], modeClass);
    b.steps = row.steps;
    b.n = 1;
    b.coefficients[0] = Saturate16((int32_t(dc << 23) >> 23) * 32768 >> 9);
    out->mode248[index] = uint8_t(modeClass & 4);
    b.saturate = row.maySaturate;
  }
  // Saturate false only where the short codes' products stay in 16 bits.
  template <bool Saturate = true>
  static void Put(BlockState& b, int run, int amp) {
    PutMaybe<Saturate>(b, run, amp, 1);
  }
  // A code (one 1) or nothing (one 0, run 0, amplitude 0): nothing stores a 0 at the
  // next scan position, which no code has reached, and stays there.
  template <bool Saturate = true>
  static void PutMaybe(BlockState& b, int run, int amp, int one) {
    b.n += run;
    if (b.n <= 63) {
      const DVScanStep s = b.steps[b.n];
      const int32_t v = (amp * s.mul) >> 9;
      b.coefficients[s.pos] = Saturate ? Saturate16(v) : int16_t(v);
    }
    b.n += one;
  }
  // Whether the code's position is at most 63 (never for the marks' run).
  static bool Fits(const BlockState& b, int run) { return b.n + run <= 63; }
  template <bool Saturate>
  static void PutFitting(BlockState& b, int run, int amp) {
    const DVScanStep s = b.steps[b.n + run];
    const int32_t v = (amp * s.mul) >> 9;
    b.coefficients[s.pos] = Saturate ? Saturate16(v) : int16_t(v);
    b.n += run + 1;
  }
  void End(BlockState& b) const { out->acCount[b.index] = uint8_t(b.count); }
  static void Pending(BlockState&) {}
};

enum { kDone = 0, kRanOut = 1, kOverflow = 2 };

// Every code but the 16-bit amplitude codes (seven 1 bits, 8-bit amplitude, sign)
// decoded straight from the next 13 bits, in 16 bits: length in bits 3-0, run in 9-4,
// signed amplitude in 15-10. A run of 63 marks the end of block (amplitude 0) and the
// seven 1 bits that begin a 16-bit code (amplitude 1, length 7), so that one test of
// the run (its position past 63) lets every ordinary code through.
constexpr int kCodeBits = 13;
constexpr uint32_t kCodeEob = kMarkRun;
constexpr int kLongMark = 1;
constexpr int kLongPrefix = 7;
constexpr int kLongLength = 16;
struct Codes13 {
  uint16_t packed[1 << kCodeBits];
  Codes13() {
    for (int i = 0; i < (1 << kCodeBits); ++i) {
      const DVVlcPrefix e = DV_VlcPrefix[size_t(i >> (kCodeBits - 8))];
      if (e.length > kCodeBits) {
        packed[i] = uint16_t(kLongPrefix | kCodeEob << 4 | kLongMark << 10);
        continue;
      }
      const DVRunAmp ra = DV_VlcSymbols[size_t((i >> (kCodeBits - e.length)) + e.base)];
      const uint32_t run = ra.run == DV_EOB_RUN ? kCodeEob : uint32_t(ra.run);
      packed[i] = uint16_t(uint32_t(e.length) | run << 4 | (uint32_t(ra.amp) & 63) << 10);
    }
  }
};
const Codes13 g_codes;
static_assert(DV_VLC_EOB == 4, "end of block is symbol 4");
inline bool IsLongPrefix(uint32_t e) { return ((e >> 4) & 63) == kCodeEob && (int(int16_t(e)) >> 10) == kLongMark; }
// The amplitude of a 16-bit code whose bits lead w.
inline int LongAmplitude(uint32_t w) {
  const int magnitude = int((w >> 17) & 0xFF);
  return (w >> 16) & 1 ? -magnitude : magnitude;
}

// The segment's pass decodes one block at a time, so each code waits for the length of
// the one before it (pass 1 overlaps two blocks instead, and the macroblocks' pass is
// short): there the next 11 bits give up to two codes at once, in 32 bits: their
// total length in bits 3-0, 1 in bit 4 when there are two, the first code's run in
// 10-5 and amplitude in 16-11, the second's run (63 for the end of block) in 22-17 and
// amplitude in 28-23; one code has run and amplitude 0 in the second place. Entries are
// 0 where the first code is longer than 11 bits, ends the block or begins a 16-bit code.
constexpr int kPairBits = 11;
struct CodePairs {
  uint32_t packed[1 << kPairBits];
  CodePairs() {
    for (uint32_t i = 0; i < (1u << kPairBits); ++i) {
      const uint32_t first = g_codes.packed[i << (kCodeBits - kPairBits)];
      const uint32_t len1 = first & 15, run1 = (first >> 4) & 63;
      if (len1 > uint32_t(kPairBits) || run1 == kCodeEob) {
        packed[i] = 0;
        continue;
      }
      const uint32_t code1 = run1 << 5 | ((first >> 10) & 63) << 11;
      const uint32_t rest = (i << (kCodeBits - kPairBits + len1)) & ((1u << kCodeBits) - 1);
      const uint32_t second = g_codes.packed[rest];
      const uint32_t len2 = second & 15;
      if (IsLongPrefix(second) || len1 + len2 > uint32_t(kPairBits)) {
        packed[i] = len1 | code1;
        continue;
      }
      packed[i] = (len1 + len2) | 1u << 4 | code1 | ((second >> 4) & 63) << 17 | ((second >> 10) & 63) << 23;
    }
  }
};
const CodePairs g_pairs;

// Continues block b from its pending bits followed by pool bits [pos, len). As in pass
// 1, the 16-bit amplitude codes take their own path and Saturate false stores the short
// codes' coefficients without saturation; Pairs reads short codes two at a time.
template <bool Saturate, bool Pairs, class Sink>
int ContinueBlock(Sink& sink, BlockState& b, const uint8_t* pool, int& pos, int len) {
  const int avail = b.plen + len - pos;
  uint64_t win = uint64_t(b.pend) << 32;  // left-aligned, `have` bits valid
  int have = b.plen, rp = pos, left = avail;
  for (;;) {
    if (have < 16 && rp < len) {
      int k = 64 - have < 56 ? 64 - have : 56;
      if (len - rp < k) k = len - rp;
      win |= (Peek57(pool, rp) & TopBits64(k)) >> have;
      have += k;
      rp += k;
    }
    if constexpr (Pairs) {
      // One or two codes at once, unless they are not all in the bits left or would
      // pass the limit of 63 codes (the single codes below take those cases).
      const uint32_t p = g_pairs.packed[win >> (64 - kPairBits)];
      const int total = int(p & 15);
      if (__builtin_expect(p != 0 && total <= left && b.count < 62, 1)) {
        win <<= total;
        have -= total;
        left -= total;
        sink.template Put<Saturate>(b, int((p >> 5) & 63), int32_t(p << 15) >> 26);
        ++b.count;
        const int run2 = int((p >> 17) & 63), two = int((p >> 4) & 1);
        if (__builtin_expect(run2 == int(kCodeEob), 0)) {
          pos += avail - left - b.plen;
          b.plen = 0;
          sink.End(b);
          return kDone;
        }
        sink.template PutMaybe<Saturate>(b, run2, int32_t(p << 3) >> 26, two);
        b.count += two;
        continue;
      }
    }
    const uint32_t e = g_codes.packed[win >> (64 - kCodeBits)];
    int clen = int(e & 15), run = int((e >> 4) & 63), amp = int(int16_t(e)) >> 10;
    const bool isLong = __builtin_expect(run == int(kCodeEob) && amp == kLongMark, 0);
    if (isLong) {
      clen = kLongLength;
      run = 0;
      amp = LongAmplitude(uint32_t(win >> 32));
    }
    if (clen > left) {
      b.pend = uint32_t(win >> 32) & TopBits(left);
      b.plen = left;
      pos = len;
      return kRanOut;
    }
    win <<= clen;
    have -= clen;
    left -= clen;
    if (run == int(kCodeEob) || b.count >= 63) {
      pos += avail - left - b.plen;
      b.plen = 0;
      sink.End(b);
      return run == int(kCodeEob) ? kDone : kOverflow;
    }
    if (isLong) sink.template Put<true>(b, run, amp);
    else sink.template Put<Saturate>(b, run, amp);
    ++b.count;
  }
}

template <bool Pairs, class Sink>
int Continue(Sink& sink, BlockState& b, const uint8_t* pool, int& pos, int len) {
  return b.saturate ? ContinueBlock<true, Pairs>(sink, b, pool, pos, len)
                    : ContinueBlock<false, Pairs>(sink, b, pool, pos, len);
}

constexpr int kAreaStart[6] = {4 * 8, 18 * 8, 32 * 8, 46 * 8, 60 * 8, 70 * 8};
constexpr int kAreaBits[6] = {112, 112, 112, 112, 80, 80};
constexpr int kHeaderBits = 12;  // DC, mode and class

// Pass 1 over one block's own bits (at most 100 after the header): a 128-bit window
// loaded once, most significant bit first, so that no code needs a refill.
struct OwnArea {
  uint64_t hi, lo;
  int left, end;
  bool finished;  // ended by its end of block
};

// Or into the unweighted 32-bit form in SIMD order, as DV_DequantiseSegment_SSE2 makes it.
struct UnweightedSink {
  DVMacroblockBuffer* work;
  uint32_t* modes;
  uint32_t* qnoScaled;
  uint32_t qno[5];
  void Macroblock(int m, uint32_t, uint32_t q) {
    qno[m] = q;
    qnoScaled[m] = q * 64;
  }
  void Begin(BlockState& b, int m, int k, uint32_t dc, uint32_t modeClass, uint32_t) {
    b.index = 6 * m + k;
    b.unweighted = work[m].block[k];
    b.shifts = RowOf(qno[m], modeClass).shifts;
    b.n = 1;
    b.unweighted[0] = (int32_t(dc << 23) >> 23) * 2;
    modes[b.index] = modeClass & 4;
  }
  template <bool = true>
  static void Put(BlockState& b, int run, int amp) {
    PutMaybe(b, run, amp, 1);
  }
  // A code (one 1) or nothing, as in the coefficient form.
  template <bool = true>
  static void PutMaybe(BlockState& b, int run, int amp, int one) {
    b.n += run;
    if (b.n <= 63) {
      const DVShiftStep s = b.shifts[b.n];
      b.unweighted[s.pos] = int32_t(uint32_t(amp) << s.shift);
    }
    b.n += one;
  }
  static bool Fits(const BlockState& b, int run) { return b.n + run <= 63; }
  template <bool>
  static void PutFitting(BlockState& b, int run, int amp) {
    const DVShiftStep s = b.shifts[b.n + run];
    b.unweighted[s.pos] = int32_t(uint32_t(amp) << s.shift);
    b.n += run + 1;
  }
  static void End(BlockState&) {}
  static void Pending(BlockState&) {}
};

// The code of OwnAreaStep that needs care, its window already moved past it: the end of
// block, the seven 1 bits of a 16-bit code (its 9 further bits still to read) or a
// position past 63. Inlined like the step itself, so that the blocks' states stay in
// registers.
template <bool Saturate, class Sink>
[[gnu::always_inline]] inline bool OwnAreaMarked(Sink& sink, BlockState& b, OwnArea& a, int32_t e) {
  const int run = (e >> 4) & 63, amp = e >> 10;
  if (run == int(kCodeEob) && amp == kLongMark) {
    constexpr int kRest = kLongLength - kLongPrefix;
    if (kRest > a.left) {
      // The code's bits from its first 1 are the pending ones.
      b.plen = kLongPrefix + a.left;
      b.pend = (TopBits(kLongPrefix) | uint32_t(a.hi >> 32) >> kLongPrefix) & TopBits(b.plen);
      sink.Pending(b);
      return false;
    }
    const uint32_t w = TopBits(kLongPrefix) | uint32_t(a.hi >> 32) >> kLongPrefix;
    ShiftWindow(a.hi, a.lo, kRest);
    a.left -= kRest;
    sink.template Put<true>(b, 0, LongAmplitude(w));
    ++b.count;
    return true;
  }
  if (run == int(kCodeEob)) {
    sink.End(b);
    a.finished = true;
    return false;
  }
  sink.template Put<Saturate>(b, run, amp);
  ++b.count;
  return true;
}

// Decodes one code of the block's own area; false once the block leaves pass 1 (its
// end of block read, or its next code not all in the area). Saturate false for blocks
// whose short codes stay in 16 bits.
template <bool Saturate, class Sink>
inline bool OwnAreaStep(Sink& sink, BlockState& b, OwnArea& a) {
  // Sign-extended, so that the amplitude is one shift away.
  const int32_t e = int16_t(g_codes.packed[a.hi >> (64 - kCodeBits)]);
  const int len = e & 15;
  if (len > a.left) {
    b.plen = a.left;
    b.pend = uint32_t(a.hi >> 32) & TopBits(a.left);
    sink.Pending(b);
    return false;
  }
  ShiftWindow(a.hi, a.lo, uint32_t(len));
  a.left -= len;
  const int run = (e >> 4) & 63;
  if (__builtin_expect(!sink.Fits(b, run), 0)) return OwnAreaMarked<Saturate>(sink, b, a, e);
  sink.template PutFitting<Saturate>(b, run, e >> 10);
  ++b.count;
  return true;
}

// Pass 1 of a pair of blocks, each step of one between two of the other.
template <bool Saturate, class Sink>
inline void OwnAreaPair(Sink& sink, BlockState& b0, BlockState& b1, OwnArea& a0, OwnArea& a1) {
  bool open0 = true, open1 = true;
  while (open0 && open1) {
    open0 = OwnAreaStep<Saturate>(sink, b0, a0);
    open1 = OwnAreaStep<Saturate>(sink, b1, a1);
  }
  while (open0) open0 = OwnAreaStep<Saturate>(sink, b0, a0);
  while (open1) open1 = OwnAreaStep<Saturate>(sink, b1, a1);
}

inline uint64_t BigEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

template <class Sink>
void DecodeSegmentInto(const uint8_t* videoBlocks, Sink& sink) {
  // Five blocks copied with padding, so that reads past the last block stay inside.
  alignas(16) uint8_t seg[5 * 80 + 16];
  std::memcpy(seg, videoBlocks, 5 * 80);
  std::memset(seg + 400, 0, 16);
  // The pools are built only where a block still needs them: a macroblock without
  // unfinished blocks hands the segment's pool its blocks' spare bits directly, and the
  // segment's pool is built only for blocks that pass 2 left unfinished.
  alignas(16) uint8_t mbPool[5][96];  // up to 600 spare bits and the flush's 16 bytes
  alignas(16) uint8_t segPool[5 * 80 + 16];
  int mbPoolLen[5] = {0, 0, 0, 0, 0};
  int mbPoolUsed[5];  // bits of the macroblock's pool its pass 2 took, -1 when not built
  OwnArea area[30];
  BlockState st[30];
  int segList[30];
  int segCount = 0;
  bool overflow = false;

  for (int m = 0; m < 5; ++m) {
    const uint8_t* blk = seg + 80 * m;
    sink.Macroblock(m, blk[3] >> 4, blk[3] & 15);
    int unfinished[6];
    int nUnfinished = 0;
    // Pass 1: each block from its own bits, two blocks at a time so that the steps of
    // one overlap the table reads of the other; the spare bits and the unfinished
    // blocks are then taken in block order.
    OwnArea* const mbArea = area + 6 * m;
    for (int k = 0; k < 6; ++k) {
      BlockState& b = st[6 * m + k];
      b.count = 0;
      b.plen = 0;
      b.pend = 0;
      b.saturate = false;
      const int start = 640 * m + kAreaStart[k];
      OwnArea& a = mbArea[k];
      a.hi = BigEndian64(seg + start / 8);
      a.lo = BigEndian64(seg + start / 8 + 8);
      const uint32_t hdr = uint32_t(a.hi >> 52);
      sink.Begin(b, m, k, hdr >> 3, ((hdr >> 2) & 1) * 4 + (hdr & 3), 0);
      a.hi = (a.hi << kHeaderBits) | (a.lo >> (64 - kHeaderBits));
      a.lo <<= kHeaderBits;
      a.left = kAreaBits[k] - kHeaderBits;
      a.end = start + kAreaBits[k];
      a.finished = false;
    }
    for (int k = 0; k < 6; k += 2) {
      // Local copies, so that the bit windows and the scan positions stay in registers
      // (the arrays' elements would go through memory on every code).
      BlockState b0 = st[6 * m + k], b1 = st[6 * m + k + 1];
      OwnArea a0 = mbArea[k], a1 = mbArea[k + 1];
      if (b0.saturate || b1.saturate) OwnAreaPair<true>(sink, b0, b1, a0, a1);
      else OwnAreaPair<false>(sink, b0, b1, a0, a1);
      st[6 * m + k] = b0;
      st[6 * m + k + 1] = b1;
      mbArea[k] = a0;
      mbArea[k + 1] = a1;
    }
    for (int k = 0; k < 6; ++k) {  // without a branch on the blocks' ends
      unfinished[nUnfinished] = 6 * m + k;
      nUnfinished += !mbArea[k].finished;
    }
    mbPoolUsed[m] = -1;
    if (nUnfinished == 0) continue;
    BitWriter mbWriter(mbPool[m]);
    for (int k = 0; k < 6; ++k)
      if (mbArea[k].finished) mbWriter.AppendShort(seg, mbArea[k].end - mbArea[k].left, mbArea[k].left);
    mbWriter.Flush();
    mbPoolLen[m] = mbWriter.length;
    // Pass 2: unfinished blocks from the macroblock's spare bits.
    int pos = 0;
    int u = 0;
    for (; u < nUnfinished; ++u) {
      BlockState& b = st[unfinished[u]];
      const int r = Continue<false>(sink, b, mbPool[m], pos, mbPoolLen[m]);
      if (r == kRanOut) {
        sink.Pending(b);
        segList[segCount++] = unfinished[u];
      } else if (r == kOverflow) {
        overflow = true;
        ++u;
        break;
      }
    }
    for (; u < nUnfinished; ++u) segList[segCount++] = unfinished[u];
    mbPoolUsed[m] = pos;
  }

  // Pass 3: what is left, from the segment's spare bits (what pass 2 left of each
  // macroblock's, in macroblock order).
  if (!overflow && segCount > 0) {
    BitWriter segWriter(segPool);
    for (int m = 0; m < 5; ++m) {
      if (mbPoolUsed[m] >= 0) {
        segWriter.Append(mbPool[m], mbPoolUsed[m], mbPoolLen[m] - mbPoolUsed[m]);
        continue;
      }
      for (int k = 0; k < 6; ++k) {
        const OwnArea& a = area[6 * m + k];
        segWriter.AppendShort(seg, a.end - a.left, a.left);
      }
    }
    segWriter.Flush();
    const int segPoolLen = segWriter.length;
    int pos = 0;
    for (int i = 0; i < segCount; ++i) {
      BlockState& b = st[segList[i]];
      const int r = Continue<true>(sink, b, segPool, pos, segPoolLen);
      if (r == kOverflow) break;
      if (r == kRanOut) sink.Pending(b);
    }
  }
  // Blocks still unfinished end here with what they have; ending a finished block again
  // rewrites the same end entry.
  for (int i = 0; i < segCount; ++i) sink.End(st[segList[i]]);
}

}  // namespace

void DV_DecodeSegment(const uint8_t* videoBlocks, DVMacroblockDesc* mb) {
  EntrySink sink{mb};
  DecodeSegmentInto(videoBlocks, sink);
}

void DV_DecodeSegmentUnweighted(const uint8_t* videoBlocks, DVMacroblockBuffer* work, uint32_t* modes,
                                uint32_t* qnoScaled) {
  std::memset(work, 0, 5 * sizeof(DVMacroblockBuffer));
  UnweightedSink sink{work, modes, qnoScaled, {}};
  DecodeSegmentInto(videoBlocks, sink);
}

void DV_DecodeSegmentCoefficients(const uint8_t* videoBlocks, DVSegmentCoefficients* out) {
  std::memset(out->block, 0, sizeof(out->block));
  CoefficientSink sink{out, {}};
  DecodeSegmentInto(videoBlocks, sink);
}
