/*
 * Decodes raw deflate data block by block into a caller's buffer, and computes CRC-32. QzInflate
 * reads each block's header and hands the block to Stored, Fixed or Dynamic; the last two prepare
 * a pair of Huffman codes and share Codes for the symbols. One BitReader and one Output run
 * through the whole stream, so a match can reach back into the output of earlier blocks. Truncated
 * input sets the reader's overrun flag, which is not cleared again and must be tested before
 * values just read are relied on.
 */
#include "ui/images/inflate.h"

#include <array>

namespace {

constexpr int kMaxBits = 15;
constexpr int kMaxLiteralCodes = 286;
constexpr int kMaxDistanceCodes = 30;
constexpr int kFixedLiteralCodes = 288;
constexpr int kCodeLengthCodes = 19;
constexpr int kEndOfBlock = 256;

// Reads bits least significant first; running past the end marks the reader.
struct BitReader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  // The low count bits of buffer are fetched but not yet used; fewer than 8 remain after a
  // successful read.
  uint32_t buffer = 0;
  int count = 0;
  bool overrun = false;

  // From an empty buffer, Bits(3) on the byte 0xB5 returns 5 (binary 101) and keeps 22 (binary
  // 10110) with count 5. The largest request is 13 bits, so value cannot outgrow 32 bits.
  uint32_t Bits(int need) {
    uint32_t value = buffer;
    while (count < need) {
      if (pos >= size) {
        overrun = true;
        return 0;
      }
      value |= static_cast<uint32_t>(data[pos++]) << count;
      count += 8;
    }
    buffer = value >> need;
    count -= need;
    return value & ((1u << need) - 1);
  }
  // Bytes are fetched just as needed, so the leftover bits belong to the byte before pos and
  // dropping them is enough.
  void AlignToByte() {
    buffer = 0;
    count = 0;
  }
};

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Huffman {
  std::array<uint16_t, kMaxBits + 1> count{};
  // Sized for the fixed literal code, the largest one built here.
  std::array<uint16_t, kFixedLiteralCodes> symbol{};
};

// Builds the code from lengths; 0 for a complete code, above 0 for an
// incomplete one, below 0 for an over-subscribed one.
int Build(Huffman* code, const uint8_t* lengths, int n) {
  code->count.fill(0);
  for (int s = 0; s < n; ++s) code->count[lengths[s]]++;
  // A code without symbols counts as complete, and Decode then returns -1 for whatever bits
  // follow. A block of pure literals can thus have an empty distance code.
  if (code->count[0] == n) return 0;
  // left counts the codes still free at the current length; one more bit doubles it. Lengths 1, 2,
  // 2 give 2 - 1 = 1, then 2 - 2 = 0, complete; lengths 1, 1, 1 give 2 - 3 = -1, over-subscribed.
  int left = 1;
  for (int len = 1; len <= kMaxBits; ++len) {
    left <<= 1;
    left -= code->count[len];
    if (left < 0) return left;
  }
  // offsets[len] is where the symbols of that length start. Taking s in rising order keeps the
  // canonical order: lengths {2, 1, 2} give the symbols {1, 0, 2}.
  std::array<uint16_t, kMaxBits + 1> offsets{};
  for (int len = 1; len < kMaxBits; ++len) offsets[len + 1] = offsets[len] + code->count[len];
  for (int s = 0; s < n; ++s)
    if (lengths[s] != 0) code->symbol[offsets[lengths[s]]++] = static_cast<uint16_t>(s);
  return left;
}

// The next symbol, or -1 when the bits form no code or the data ends.
int Decode(BitReader& in, const Huffman& code) {
  // first is the lowest code of the current length, index the place of its symbol. With lengths
  // {2, 1, 2}, the bits 1, 1 miss at length 1; at length 2 value is 3, first 2 and index 1, so the
  // result is symbol[2] = 2.
  int value = 0, first = 0, index = 0;
  for (int len = 1; len <= kMaxBits; ++len) {
    value |= static_cast<int>(in.Bits(1));
    if (in.overrun) return -1;
    const int count = code.count[len];
    if (value - count < first) return code.symbol[index + (value - first)];
    index += count;
    first += count;
    first <<= 1;
    value <<= 1;
  }
  return -1;
}

// Entry i belongs to symbol 257 + i, and the extra bits are added to the base: symbol 266 with
// extra bit 1 means 13 + 1 = 14 bytes.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// Deflate sends the code-length lengths in this order, so that a block can leave out unused ones
// at the end.
constexpr uint8_t kCodeLengthOrder[kCodeLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Output {
  uint8_t* data;
  size_t size;
  // Stays at or below size because each writer checks the room first; size - pos therefore cannot
  // wrap.
  size_t pos = 0;
};

bool Codes(BitReader& in, Output& out, const Huffman& literals, const Huffman& distances) {
  for (;;) {
    int symbol = Decode(in, literals);
    if (symbol < 0) return false;
    if (symbol < kEndOfBlock) {
      if (out.pos >= out.size) return false;
      out.data[out.pos++] = static_cast<uint8_t>(symbol);
      continue;
    }
    if (symbol == kEndOfBlock) return true;
    symbol -= kEndOfBlock + 1;
    // The fixed code contains the symbols 286 and 287, which would index past the 29 table
    // entries.
    if (symbol >= 29) return false;
    const size_t length = kLengthBase[symbol] + in.Bits(kLengthExtra[symbol]);
    const int d = Decode(in, distances);
    if (d < 0 || d >= kMaxDistanceCodes) return false;
    const size_t distance = kDistanceBase[d] + in.Bits(kDistanceExtra[d]);
    // A distance above out.pos would read before the start of the output.
    if (in.overrun || distance > out.pos || length > out.size - out.pos) return false;
    // Must go byte by byte, as source and target may overlap: distance 1 with length 5 repeats the
    // last byte five times.
    for (size_t i = 0; i < length; ++i, ++out.pos) out.data[out.pos] = out.data[out.pos - distance];
  }
}

bool Stored(BitReader& in, Output& out) {
  in.AlignToByte();
  if (in.size - in.pos < 4) return false;
  const uint8_t* p = in.data + in.pos;
  const unsigned length = p[0] | (p[1] << 8);
  const unsigned complement = p[2] | (p[3] << 8);
  // The length is sent twice, the second time inverted: 5 must be followed by 0xFFFA.
  if ((length ^ 0xFFFFu) != complement) return false;
  in.pos += 4;
  if (in.size - in.pos < length || out.size - out.pos < length) return false;
  for (unsigned i = 0; i < length; ++i) out.data[out.pos++] = in.data[in.pos++];
  return true;
}

bool Fixed(BitReader& in, Output& out) {
  // Built once, on first use. The distance code fills 30 of the 32 possible 5-bit codes, so
  // Build's result above 0 is expected and ignored.
  static const auto tables = [] {
    std::pair<Huffman, Huffman> t;
    uint8_t lengths[kFixedLiteralCodes];
    int s = 0;
    for (; s < 144; ++s) lengths[s] = 8;
    for (; s < 256; ++s) lengths[s] = 9;
    for (; s < 280; ++s) lengths[s] = 7;
    for (; s < kFixedLiteralCodes; ++s) lengths[s] = 8;
    Build(&t.first, lengths, kFixedLiteralCodes);
    for (s = 0; s < kMaxDistanceCodes; ++s) lengths[s] = 5;
    Build(&t.second, lengths, kMaxDistanceCodes);
    return t;
  }();
  return Codes(in, out, tables.first, tables.second);
}

bool Dynamic(BitReader& in, Output& out) {
  const int literalCount = static_cast<int>(in.Bits(5)) + 257;
  const int distanceCount = static_cast<int>(in.Bits(5)) + 1;
  const int codeLengthCount = static_cast<int>(in.Bits(4)) + 4;
  // Five bits can state up to 288 literal and 32 distance codes, more than lengths has room for.
  if (in.overrun || literalCount > kMaxLiteralCodes || distanceCount > kMaxDistanceCodes) return false;
  uint8_t lengths[kMaxLiteralCodes + kMaxDistanceCodes] = {};
  for (int i = 0; i < codeLengthCount; ++i) lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(in.Bits(3));
  if (in.overrun) return false;
  Huffman lengthCode;
  if (Build(&lengthCode, lengths, kCodeLengthCodes) != 0) return false;
  for (int i = 0; i < kCodeLengthCodes; ++i) lengths[i] = 0;

  const int total = literalCount + distanceCount;
  // Literal and distance lengths form a single run, so a repeat may cross from one to the other.
  for (int index = 0; index < total;) {
    const int symbol = Decode(in, lengthCode);
    if (symbol < 0) return false;
    if (symbol < 16) {
      lengths[index++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint8_t repeated = 0;
    int times;
    // 16 repeats the previous length 3 to 6 times; 17 writes 3 to 10 zeros and 18 writes 11 to
    // 138.
    if (symbol == 16) {
      if (index == 0) return false;
      repeated = lengths[index - 1];
      times = 3 + static_cast<int>(in.Bits(2));
    } else if (symbol == 17) {
      times = 3 + static_cast<int>(in.Bits(3));
    } else {
      times = 11 + static_cast<int>(in.Bits(7));
    }
    if (in.overrun || index + times > total) return false;
    while (times-- > 0) lengths[index++] = repeated;
  }
  // Without a code for the end symbol the block could not end.
  if (lengths[kEndOfBlock] == 0) return false;

  // Incomplete codes are only allowed when they hold a single code.
  Huffman literals, distances;
  int left = Build(&literals, lengths, literalCount);
  if (left < 0 || (left > 0 && literalCount - literals.count[0] != 1)) return false;
  left = Build(&distances, lengths + literalCount, distanceCount);
  if (left < 0 || (left > 0 && distanceCount - distances.count[0] != 1)) return false;
  return Codes(in, out, literals, distances);
}

}  // namespace

HRESULT QzInflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  if ((!in && inSize) || (!out && outSize)) return E_POINTER;
  BitReader reader{in, inSize};
  Output output{out, outSize};
  bool last = false;
  while (!last) {
    last = reader.Bits(1) != 0;
    const uint32_t type = reader.Bits(2);
    if (reader.overrun) return QZINFLATE_E_CORRUPT;
    bool ok = false;
    switch (type) {
      case 0: ok = Stored(reader, output); break;
      case 1: ok = Fixed(reader, output); break;
      case 2: ok = Dynamic(reader, output); break;
      // Type 3 is reserved in deflate; ok stays false.
      default: break;
    }
    if (!ok || reader.overrun) return QZINFLATE_E_CORRUPT;
  }
  return output.pos == outSize ? S_OK : QZINFLATE_E_CORRUPT;
}

uint32_t QzCrc32(uint32_t crc, const uint8_t* data, size_t size) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Inverting on entry and exit lets calls be chained: the result for one piece, passed in with
  // the next, gives the CRC of both together.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
