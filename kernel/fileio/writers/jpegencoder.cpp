/*
 * Turns a BGR picture into a complete baseline JPEG file in memory. The headers go out first;
 * then, for each strip of eight rows, the colour kernel fills three float planes, the DCT kernel
 * makes quantised coefficients of one 8x8 block at a time, and an entropy coder appends their
 * Huffman codes through a bit writer. Each component's DC value is coded as a difference from its
 * previous block, so blocks must be coded in scan order: Y, Cb, Cr, left to right, top to bottom.
 * The output vector is kept larger than needed while coding and cut to the bytes used at the end.
 */
#include "kernel/fileio/writers/jpegencoder.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace {

// Zig-zag position -> natural (row-major) index.
constexpr uint8_t kNatural[kQzJpegBlock] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The example quantiser tables of the JPEG standard (Annex K), natural order.
constexpr uint8_t kLumaSteps[kQzJpegBlock] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55,  64,
    81, 104, 113, 92, 49, 64,  78,  87,  103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t kChromaSteps[kQzJpegBlock] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The example Huffman tables of the standard: code counts by length 1..16,
// then the symbols in code order.
struct HuffmanSpec {
  // High nibble 0 for a DC table and 1 for an AC one, low nibble the table id, in the form the
  // file stores it.
  uint8_t tableClassAndId;
  uint8_t counts[16];
  // Sized for the AC tables; a DC table fills the first 12 entries and leaves the rest zero, so
  // symbolCount must bound every walk over it.
  std::array<uint8_t, 162> symbols;
  int symbolCount;
};

constexpr HuffmanSpec kDcLuma = {
    0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12};
constexpr HuffmanSpec kDcChroma = {
    0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12};
constexpr HuffmanSpec kAcLuma = {
    0x10,
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14,
     0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09,
     0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a,
     0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65,
     0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
     0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9,
     0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
     0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
     0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa},
    162};
constexpr HuffmanSpec kAcChroma = {
    0x11,
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32,
     0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16,
     0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39,
     0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
     0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86,
     0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
     0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8,
     0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9,
     0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa},
    162};

// Lets the compiler check the tables: MakeCodes walks the counts while Headers writes symbolCount
// symbols, so a mismatch would make a decoder build other codes than the ones used here.
constexpr int CountSum(const HuffmanSpec& s) {
  int n = 0;
  for (uint8_t c : s.counts) n += c;
  return n;
}
static_assert(CountSum(kDcLuma) == kDcLuma.symbolCount && CountSum(kDcChroma) == kDcChroma.symbolCount);
static_assert(CountSum(kAcLuma) == kAcLuma.symbolCount && CountSum(kAcChroma) == kAcChroma.symbolCount);

// Code and length by symbol, the canonical codes of a spec.
struct HuffmanCodes {
  // Right-aligned code bits; a length of 0 marks a symbol that the table has no code for.
  uint16_t code[256] = {};
  uint8_t length[256] = {};
};

// Codes of one length are consecutive numbers, handed out in symbol order. For kDcLuma, length 2
// gives 00 to symbol 0; the next code, 1, doubles to 2, so length 3 gives 010 to 110 to symbols 1
// to 5; then 7 doubles to 14 and symbol 6 gets 1110.
constexpr HuffmanCodes MakeCodes(const HuffmanSpec& spec) {
  HuffmanCodes c;
  int k = 0;
  uint32_t code = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < spec.counts[length - 1]; ++i, ++k) {
      c.code[spec.symbols[size_t(k)]] = uint16_t(code++);
      c.length[spec.symbols[size_t(k)]] = uint8_t(length);
    }
    // Runs for lengths without codes too, since the next length's codes still start one bit
    // further on.
    code <<= 1;
  }
  return c;
}

// Built at compile time, so concurrent encodes read constants and need no set-up call.
constexpr HuffmanCodes kDcLumaCodes = MakeCodes(kDcLuma), kAcLumaCodes = MakeCodes(kAcLuma);
constexpr HuffmanCodes kDcChromaCodes = MakeCodes(kDcChroma), kAcChromaCodes = MakeCodes(kAcChroma);

// Bits into bytes, 0xFF followed by a stuffed zero.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}

  // Room for at least `bytes` more bytes, stuffing included.
  void Reserve(size_t bytes) {
    // Doubling keeps repeated growth cheap. A resize can move the buffer, so a Cursor taken
    // earlier must not be used after this call.
    if (out_->size() - used_ < bytes) out_->resize(std::max(out_->size() * 2, used_ + bytes));
  }
  // `bits` must have nothing set above its low `count` bits, or it would corrupt the bits already
  // queued. Fewer than 32 bits are held between calls, so a code of up to 32 bits fits the 64-bit
  // accumulator. With 30 held and 6 added, 32 go out and 4 stay.
  void Put(uint32_t bits, int count) {
    acc_ = (acc_ << count) | bits;
    held_ += count;
    if (held_ >= 32) {
      held_ -= 32;
      const uint32_t word = uint32_t(acc_ >> held_);
      uint8_t* p = out_->data() + used_;
      // A 0xFF byte becomes zero in the inverse, and the test below finds a zero byte in one step.
      // For 0x12FF3456 the inverse is 0xED00CBA9, the subtraction gives 0xEBFFCAA8, and the masks
      // leave 0x00800000, so the slow branch runs.
      const uint32_t inverse = ~word;
      if (((inverse - 0x01010101u) & ~inverse & 0x80808080u) == 0) {
        // No 0xFF byte among the four: no stuffing.
        p[0] = uint8_t(word >> 24), p[1] = uint8_t(word >> 16), p[2] = uint8_t(word >> 8), p[3] = uint8_t(word);
        used_ += 4;
      } else {
        for (int shift = 24; shift >= 0; shift -= 8) Byte(uint8_t(word >> shift));
      }
    }
  }
  // Pads the last byte with ones and hands back the bytes used.
  size_t Finish() {
    // Up to 31 bits can be waiting: whole bytes go first, then the rest is moved to the top of a
    // byte. Three last bits 101 become 10111111. The padded byte also goes through Byte, because
    // ones can complete a 0xFF that needs its stuffed zero.
    while (held_ >= 8) {
      held_ -= 8;
      Byte(uint8_t(acc_ >> held_));
    }
    if (held_ > 0) Byte(uint8_t((acc_ << (8 - held_)) | ((1u << (8 - held_)) - 1)));
    held_ = 0;
    return used_;
  }
  size_t Used() const { return used_; }
  // Starts the writer behind bytes already in the vector, here the headers, which must not be
  // stuffed.
  void SetUsed(size_t used) { used_ = used; }

  // The writer's state as plain values, for a coder that keeps them in
  // registers (its byte stores would otherwise make the compiler reload them).
  struct Cursor {
    uint64_t acc;
    int held;
    uint8_t* p;
  };
  // While a cursor is out, used_, acc_ and held_ are stale: Give must come before the next Put,
  // Reserve or Finish.
  Cursor Take() const { return {acc_, held_, out_->data() + used_}; }
  void Give(const Cursor& c) {
    acc_ = c.acc;
    held_ = c.held;
    used_ = size_t(c.p - out_->data());
  }

 private:
  // Does not check for room; one call can write two bytes, so Reserve must have allowed for the
  // doubling.
  void Byte(uint8_t b) {
    uint8_t* p = out_->data() + used_;
    p[0] = b;
    ++used_;
    if (b == 0xff) p[1] = 0, ++used_;
  }

  std::vector<uint8_t>* out_;
  size_t used_ = 0;
  // Only the low held_ bits are pending. Bits above them were already written and fall away by
  // shifting or by the casts.
  uint64_t acc_ = 0;
  int held_ = 0;
};

// The builtin is undefined for zero, hence the test; 5 gives 3 and 0 gives 0.
inline int BitLength(uint32_t magnitude) { return magnitude ? 32 - __builtin_clz(magnitude) : 0; }

// Bit i set where the coefficient at zig-zag position i is not zero.
inline uint64_t NonZero(const int16_t zigzag[kQzJpegBlock]) {
  const __m128i zero = _mm_setzero_si128();
  uint64_t mask = 0;
  for (int i = 0; i < kQzJpegBlock; i += 16) {
    // The aligned loads need a 16-byte aligned array. Equal lanes are all ones and pack to bytes
    // of 0xFF, so the mask has a bit set for each zero coefficient and is inverted before use.
    const __m128i a = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(zigzag + i)), zero);
    const __m128i b = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(zigzag + i + 8)), zero);
    mask |= uint64_t(uint16_t(~_mm_movemask_epi8(_mm_packs_epi16(a, b)))) << i;
  }
  return mask;
}

// A value's magnitude category and its extra bits (one's complement below zero).
inline int Category(int v, uint32_t* extra) {
  // For -5 the magnitude 5 needs 3 bits, and the low 3 bits of -6 are 010. Zero gives category 0
  // and no extra bits.
  const uint32_t m = uint32_t(v < 0 ? -v : v);
  const int bits = BitLength(m);
  *extra = uint32_t(v < 0 ? v - 1 : v) & ((1u << bits) - 1);
  return bits;
}

// One block's DC difference and AC runs, the non-zero coefficients found by
// their bits rather than by testing each: the plain coder, which the fast one
// below is held to byte for byte.
void EncodeBlock(BitWriter& w, const int16_t coefficients[kQzJpegBlock], int* lastDc, const HuffmanCodes& dc,
                 const HuffmanCodes& ac) {
  alignas(16) int16_t zigzag[kQzJpegBlock];
  for (int k = 0; k < kQzJpegBlock; ++k) zigzag[k] = coefficients[kNatural[k]];
  uint32_t extra = 0;
  // The predictor is the previous block of the same component, so each component needs its own
  // lastDc.
  const int diff = zigzag[0] - *lastDc;
  *lastDc = zigzag[0];
  const int dcBits = Category(diff, &extra);
  // Code and extra bits go out in one Put; at most 16 + 11 bits, within the 32 it can take.
  w.Put((uint32_t(dc.code[dcBits]) << dcBits) | extra, dc.length[dcBits] + dcBits);
  // Position 0 is the DC value, coded above, so its bit is dropped from the AC walk.
  uint64_t nonZero = NonZero(zigzag) & ~uint64_t(1);
  int last = 0;
  while (nonZero) {
    const int k = __builtin_ctzll(nonZero);
    // Clears the lowest set bit, which moves the walk on to the next non-zero coefficient.
    nonZero &= nonZero - 1;
    int run = k - last - 1;
    last = k;
    // A symbol's run field holds at most 15, and 0xF0 stands for sixteen zeros. With non-zero
    // values at positions 1 and 35 the run is 33: two of these codes go out and a run of 1 is
    // left.
    while (run > 15) {
      w.Put(ac.code[0xf0], ac.length[0xf0]);
      run -= 16;
    }
    const int bits = Category(std::clamp<int>(zigzag[k], -1023, 1023), &extra);  // AC categories end at 10
    // A run of 2 before the value 5 makes 0x23. The category is at least 1 here because the
    // coefficient is not zero.
    const int symbol = (run << 4) | bits;
    w.Put((uint32_t(ac.code[symbol]) << bits) | extra, ac.length[symbol] + bits);
  }
  // Symbol 0 ends the block early. It is left out when position 63 was coded, since the decoder
  // then knows the block is full; a block without AC values consists of its DC part and this code.
  if (last != kQzJpegBlock - 1) w.Put(ac.code[0], ac.length[0]);
}

// The same codes as EncodeBlock with the writer's state in locals, the
// non-zero coefficients found in zig-zag order straight from the natural
// order (no reordered copy) and the categories without branches.
struct ZigZagBits {
  // [row][byte of the row's non-zero flags] -> their zig-zag positions' bits.
  uint64_t bits[8][256];
  // Inverts kNatural, then gives each row and flag byte the union of its positions. Row 1 with
  // flag 0x01 is natural index 8, zig-zag position 2, so bits[1][1] is 4.
  constexpr ZigZagBits() : bits{} {
    uint8_t zigzagOf[kQzJpegBlock] = {};
    for (int k = 0; k < kQzJpegBlock; ++k) zigzagOf[kNatural[k]] = uint8_t(k);
    for (int r = 0; r < 8; ++r)
      for (int v = 0; v < 256; ++v)
        for (int b = 0; b < 8; ++b)
          if (v & (1 << b)) bits[r][v] |= uint64_t(1) << zigzagOf[8 * r + b];
  }
};
constexpr ZigZagBits kZigZagBits;

// Each step tests two rows: the low byte of `set` holds the flags of row i / 8, the high byte
// those of the next. Their table entries never share a position, so OR joins them into the mask
// that NonZero would give.
inline uint64_t NonZeroZigZag(const int16_t natural[kQzJpegBlock]) {
  const __m128i zero = _mm_setzero_si128();
  uint64_t mask = 0;
  for (int i = 0; i < kQzJpegBlock; i += 16) {
    const __m128i a = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(natural + i)), zero);
    const __m128i b = _mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(natural + i + 8)), zero);
    const unsigned set = ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(a, b))) & 0xFFFF;
    mask |= kZigZagBits.bits[i / 8][set & 0xFF] | kZigZagBits.bits[i / 8 + 1][set >> 8];
  }
  return mask;
}

// Writes through the cursor without checking for room, so the caller must reserve for all blocks
// it codes before taking the cursor. The choice of codes must stay in step with EncodeBlock, whose
// output it has to equal.
void EncodeBlockFast(BitWriter::Cursor& cursor, const int16_t coefficients[kQzJpegBlock], int* lastDc,
                     const HuffmanCodes& dc, const HuffmanCodes& ac) {
  uint64_t acc = cursor.acc;
  int held = cursor.held;
  uint8_t* p = cursor.p;
  const auto put = [&](uint32_t bits, int count) {
    acc = (acc << count) | bits;
    held += count;
    if (held >= 32) {
      held -= 32;
      const uint32_t word = uint32_t(acc >> held);
      const uint32_t inverse = ~word;
      if (((inverse - 0x01010101u) & ~inverse & 0x80808080u) == 0) {
        // The first bit of the stream is the word's top bit, but x86 stores the low byte first, so
        // the bytes are swapped. memcpy allows the unaligned address.
        const uint32_t big = __builtin_bswap32(word);
        std::memcpy(p, &big, 4);
        p += 4;
      } else {
        for (int shift = 24; shift >= 0; shift -= 8) {
          const uint8_t b = uint8_t(word >> shift);
          *p++ = b;
          if (b == 0xff) *p++ = 0;
        }
      }
    }
  };
  // A value's category and extra bits: v - 1 below zero is v plus its sign.
  const auto category = [](int v, uint32_t* extra) {
    // The sign is -1 or 0. For -5, the exclusive or gives 4 and subtracting -1 gives 5; v + sign
    // is then -6, whose low 3 bits are 010, as in Category.
    const int sign = v >> 31;
    const uint32_t magnitude = uint32_t((v ^ sign) - sign);
    const int bits = BitLength(magnitude);
    *extra = uint32_t(v + sign) & ((1u << bits) - 1);
    return bits;
  };
  uint32_t extra = 0;
  const int diff = coefficients[0] - *lastDc;
  *lastDc = coefficients[0];
  const int dcBits = category(diff, &extra);
  put((uint32_t(dc.code[dcBits]) << dcBits) | extra, dc.length[dcBits] + dcBits);
  uint64_t nonZero = NonZeroZigZag(coefficients) & ~uint64_t(1);
  int last = 0;
  while (nonZero) {
    const int k = __builtin_ctzll(nonZero);
    nonZero &= nonZero - 1;
    int run = k - last - 1;
    last = k;
    while (run > 15) {
      put(ac.code[0xf0], ac.length[0xf0]);
      run -= 16;
    }
    // The coefficients were not reordered, so the zig-zag position is mapped back to its natural
    // index.
    const int bits = category(std::clamp<int>(coefficients[kNatural[k]], -1023, 1023), &extra);
    const int symbol = (run << 4) | bits;
    put((uint32_t(ac.code[symbol]) << bits) | extra, ac.length[symbol] + bits);
  }
  if (last != kQzJpegBlock - 1) put(ac.code[0], ac.length[0]);
  // The next block continues from these bits, so the locals must go back to the caller.
  cursor = {acc, held, p};
}

// JPEG header fields are big-endian.
void Put16(std::vector<uint8_t>& h, int v) {
  h.push_back(uint8_t(v >> 8));
  h.push_back(uint8_t(v));
}

void Headers(std::vector<uint8_t>& h, int width, int height, const uint16_t luma[kQzJpegBlock],
             const uint16_t chroma[kQzJpegBlock]) {
  h.insert(h.end(), {0xff, 0xd8});                                                 // start of image
  h.insert(h.end(), {0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});  // JFIF 1.01, square
  h.insert(h.end(), {0xff, 0xdb});                                                 // quantiser tables
  // The length counts itself, then an id byte and 64 steps for each of two tables: 132.
  Put16(h, 2 + 2 * 65);
  for (int t = 0; t < 2; ++t) {
    h.push_back(uint8_t(t));
    // The file wants the steps in zig-zag order. Each goes out as one byte, which the limit of 255
    // in QzJpeg_QuantiserSteps makes possible.
    for (int k = 0; k < kQzJpegBlock; ++k) h.push_back(uint8_t((t ? chroma : luma)[kNatural[k]]));
  }
  h.insert(h.end(), {0xff, 0xc0});  // baseline frame
  // 17 is 2 for the length, 1 for the precision, 4 for the size, 1 for the component count and 3
  // for each of three components.
  Put16(h, 17);
  h.push_back(8);
  Put16(h, height);
  Put16(h, width);
  // For each component its id, 1x1 sampling and quantiser table: 0 for Y, 1 for Cb and Cr.
  h.insert(h.end(), {3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1});
  h.insert(h.end(), {0xff, 0xc4});  // Huffman tables
  int length = 2;
  // 17 is the class byte and 16 counts. With 12, 162, 12 and 162 symbols the segment length comes
  // to 418.
  for (const HuffmanSpec* s : {&kDcLuma, &kAcLuma, &kDcChroma, &kAcChroma}) length += 17 + s->symbolCount;
  Put16(h, length);
  for (const HuffmanSpec* s : {&kDcLuma, &kAcLuma, &kDcChroma, &kAcChroma}) {
    h.push_back(s->tableClassAndId);
    h.insert(h.end(), s->counts, s->counts + 16);
    h.insert(h.end(), s->symbols.begin(), s->symbols.begin() + s->symbolCount);
  }
  // Component 1 uses Huffman tables 0, components 2 and 3 tables 1, matching the codes
  // QzJpeg_Encode passes for them.
  h.insert(h.end(), {0xff, 0xda, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});  // the one scan
}

// Eight picture rows (the last repeated below the picture) as level-shifted
// Y, Cb and Cr planes of `padded` floats a row.
void ConvertRows(const uint8_t* top, int stride, int width, int height, int firstRow, int padded,
                 const QzJpegColourWeights& weights, QzJpegRowKernel kernel, float* y, float* cb, float* cr) {
  for (int r = 0; r < 8; ++r) {
    // With a height of 10, the strip from row 8 reads rows 8 and 9, then row 9 six more times. The
    // ptrdiff_t product keeps large pictures from overflowing int and works for a negative stride.
    const uint8_t* src = top + ptrdiff_t(stride) * std::min(firstRow + r, height - 1);
    kernel(src, width, padded, weights, y + r * padded, cb + r * padded, cr + r * padded);
  }
}

}  // namespace

void QzJpeg_QuantiserSteps(int quality, uint16_t luma[kQzJpegBlock], uint16_t chroma[kQzJpegBlock]) {
  // Also keeps the division below from meeting a zero quality.
  quality = std::clamp(quality, 1, 100);
  // A percentage of the standard steps: quality 25 gives 200, 50 gives 100, 75 gives 50, and 100
  // gives 0, where the clamp below turns every step into 1.
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  for (int i = 0; i < kQzJpegBlock; ++i) {
    // Adding 50 rounds to nearest: a step of 16 at quality 75 is 850 / 100 = 8. The lower limit
    // avoids a zero quantiser, the upper one fits the step into a byte.
    luma[i] = uint16_t(std::clamp((kLumaSteps[i] * scale + 50) / 100, 1, 255));
    chroma[i] = uint16_t(std::clamp((kChromaSteps[i] * scale + 50) / 100, 1, 255));
  }
}

HRESULT QzJpeg_Encode(const uint8_t* top, int stride, int width, int height, int quality, QzJpegLevels levels,
                      std::vector<uint8_t>* out, const QzJpegKernels& kernels) {
  if (!top || !out || !kernels.dct || !kernels.rows) return E_POINTER;
  const QzJpegColourWeights& weights =
      levels == QzJpegLevels::kStudioRgb ? QzJpegColour_Studio() : QzJpegColour_Computer();
  const QzJpegDctKernel dct = kernels.dct;
  // The frame header has 16 bits for each dimension. `out` is still untouched when the arguments
  // are refused.
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return E_INVALIDARG;
  uint16_t luma[kQzJpegBlock], chroma[kQzJpegBlock];
  QzJpeg_QuantiserSteps(quality, luma, chroma);
  alignas(16) float lumaDivisors[kQzJpegBlock], chromaDivisors[kQzJpegBlock];
  QzJpegDct_Divisors(luma, lumaDivisors);
  QzJpegDct_Divisors(chroma, chromaDivisors);
  // Whole blocks only: a width of 13 becomes 16, the extra columns repeating the last pixel.
  const int padded = (width + 7) & ~7;
  try {
    // Holds one strip of eight rows for the three planes and is refilled for each strip.
    std::vector<float> planes(size_t(padded) * 8 * 3);
    float* const y = planes.data();
    float* const cb = y + size_t(padded) * 8;
    float* const cr = cb + size_t(padded) * 8;
    out->clear();
    Headers(*out, width, height, luma, chroma);
    const size_t headerBytes = out->size();
    // A first guess of about one byte a pixel; Reserve enlarges it when the picture needs more.
    out->resize(headerBytes + size_t(width) * size_t(height) + 4096);
    BitWriter w(out);
    w.SetUsed(headerBytes);
    // A block codes to at most 64 codes of 16 + 11 bits, doubled by stuffing.
    constexpr size_t kBlockBytesAtMost = 2 * 64 * 27 / 8 + 16;
    // Start at zero and are never reset, because the scan has no restart markers.
    int lastDc[3] = {0, 0, 0};
    alignas(16) int16_t coefficients[kQzJpegBlock];
    for (int row = 0; row < height; row += 8) {
      ConvertRows(top, stride, width, height, row, padded, weights, kernels.rows, y, cb, cr);
      for (int x = 0; x < padded; x += 8) {
        // One reservation of 3 x 448 bytes covers the three blocks below, so neither coder has to
        // check. It must precede Take, as it may move the buffer.
        w.Reserve(3 * kBlockBytesAtMost);
        if (kernels.plainEntropy) {
          dct(y + x, padded, lumaDivisors, coefficients);
          EncodeBlock(w, coefficients, &lastDc[0], kDcLumaCodes, kAcLumaCodes);
          dct(cb + x, padded, chromaDivisors, coefficients);
          EncodeBlock(w, coefficients, &lastDc[1], kDcChromaCodes, kAcChromaCodes);
          dct(cr + x, padded, chromaDivisors, coefficients);
          EncodeBlock(w, coefficients, &lastDc[2], kDcChromaCodes, kAcChromaCodes);
          continue;
        }
        BitWriter::Cursor cursor = w.Take();
        dct(y + x, padded, lumaDivisors, coefficients);
        EncodeBlockFast(cursor, coefficients, &lastDc[0], kDcLumaCodes, kAcLumaCodes);
        dct(cb + x, padded, chromaDivisors, coefficients);
        EncodeBlockFast(cursor, coefficients, &lastDc[1], kDcChromaCodes, kAcChromaCodes);
        dct(cr + x, padded, chromaDivisors, coefficients);
        EncodeBlockFast(cursor, coefficients, &lastDc[2], kDcChromaCodes, kAcChromaCodes);
        // Brings the writer up to date before the next Reserve reads its position.
        w.Give(cursor);
      }
    }
    w.Reserve(16);
    const size_t used = w.Finish();
    // Drops the unused room, so that the end marker lands right after the last coded byte.
    out->resize(used);
    out->insert(out->end(), {0xff, 0xd9});  // end of image
  } catch (const std::bad_alloc&) {
    // Leaves no partial file behind; exceptions other than bad_alloc are not caught here.
    out->clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
