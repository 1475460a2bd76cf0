// The undo record codec: byte-exact round trips of payloads like the ones
// the undo buffer keeps, the block layout, and damaged input that must give
// an HRESULT without reading or writing out of bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "persistence/undocompress.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Payload makers, each seeded.
Bytes Zeros(size_t n, uint32_t) { return Bytes(n, 0); }

Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& v : b) v = static_cast<uint8_t>(rng());
  return b;
}

// Float samples of a tone with noise, as an audio or envelope record holds.
Bytes NoisyFloats(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  Bytes b(n);
  for (size_t i = 0; i + 4 <= n; i += 4) {
    const float v = 0.5f * std::sin(static_cast<float>(i) * 0.01f) + noise(rng);
    std::memcpy(&b[i], &v, 4);
  }
  return b;
}

// Records like a project's: fixed headers with small counters, UTF-16 names,
// zero padding and repeated GUIDs.
Bytes ProjectRecords(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  b.reserve(n + 600);
  const wchar_t* names[] = {L"Audio 1", L"Voice over", L"Music bed", L"Bus A"};
  const uint8_t guid[16] = {0x9D, 0x74, 0xB8, 0x72, 0xAB, 0x14, 0x88, 0x45,
                            0x94, 0xA9, 0x39, 0x34, 0x3A, 0xEE, 0xF7, 0xCC};
  for (uint32_t record = 0; b.size() < n; ++record) {
    b.insert(b.end(), guid, guid + 16);
    for (uint32_t word : {200u, 5u | 0x78000000u, record, static_cast<uint32_t>(rng() % 40)})
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(word >> (8 * k)));
    const double level = 1.0 / (1 + record % 7);
    const uint8_t* d = reinterpret_cast<const uint8_t*>(&level);
    for (int k = 0; k < 6; ++k) b.insert(b.end(), d, d + 8);
    const wchar_t* name = names[rng() % 4];
    for (size_t k = 0; k <= wcslen(name); ++k) {
      b.push_back(static_cast<uint8_t>(name[k]));
      b.push_back(0);
    }
    b.insert(b.end(), 40 + rng() % 100, 0);
  }
  b.resize(n);
  return b;
}

Bytes Compress(const Bytes& in, HRESULT* result) {
  Bytes out(UndoCompress_Bound(in.size()));
  size_t written = 0;
  *result = UndoCompress(in.data(), in.size(), out.data(), out.size(), &written);
  out.resize(written);
  return out;
}

// Decodes into a buffer of exactly `capacity` bytes with guard bytes after it.
HRESULT Decompress(const Bytes& in, size_t capacity, Bytes* out) {
  constexpr size_t kGuard = 64;
  Bytes buffer(capacity + kGuard, 0xEE);
  size_t produced = 0;
  const HRESULT hr = UndoDecompress(in.data(), in.size(), buffer.data(), capacity, &produced);
  for (size_t i = capacity; i < buffer.size(); ++i) EXPECT_EQ(0xEE, buffer[i]) << "write past the output at " << i;
  EXPECT_LE(produced, capacity);
  buffer.resize(produced);
  *out = buffer;
  return hr;
}

struct PayloadKind {
  const char* name;
  Bytes (*make)(size_t, uint32_t);
  bool compressible;
};

const PayloadKind kUndoCompressKinds[] = {
    {"project records", ProjectRecords, true},
    {"noisy floats", NoisyFloats, false},
    {"zeros", Zeros, true},
    {"random bytes", RandomBytes, false},
};

const size_t kSizes[] = {1, 2, 3, 15, 16, 17, 100, 16383, 16384, 16385, 32767, 32768, 32769, 200000};

TEST(UndoCompress, EveryPayloadRoundTripsByteExact) {
  for (const PayloadKind& kind : kUndoCompressKinds) {
    for (size_t size : kSizes) {
      for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << kind.name << ", " << size << " bytes, seed " << seed);
        const Bytes in = kind.make(size, seed);
        HRESULT hr = S_OK;
        const Bytes packed = Compress(in, &hr);
        if (hr == E_FAIL) {
          // Incompressible: the caller keeps the payload raw.
          EXPECT_FALSE(kind.compressible && size > 64);
          if (size > kUndoCompressPiece) continue;
          // A single piece was still written whole, as a stored block.
          Bytes out;
          ASSERT_EQ(S_OK, Decompress(packed, in.size(), &out));
          ASSERT_EQ(in, out);
          continue;
        }
        ASSERT_EQ(S_OK, hr);
        EXPECT_LE(packed.size(), in.size());
        Bytes out;
        ASSERT_EQ(S_OK, Decompress(packed, in.size(), &out));
        ASSERT_EQ(in, out);
      }
    }
  }
}

TEST(UndoCompress, CompressiblePayloadsShrink) {
  HRESULT hr = S_OK;
  EXPECT_LT(Compress(ProjectRecords(200000, 4), &hr).size(), 200000u / 2);
  EXPECT_EQ(S_OK, hr);
  EXPECT_LT(Compress(Zeros(200000, 0), &hr).size(), 200000u / 100);
  EXPECT_EQ(S_OK, hr);
}

TEST(UndoCompress, RandomDataExpandsAndFails) {
  const Bytes in = RandomBytes(50000, 9);
  Bytes out(UndoCompress_Bound(in.size()));
  size_t written = 0;
  EXPECT_EQ(E_FAIL, UndoCompress(in.data(), in.size(), out.data(), out.size(), &written));
  // Stored blocks are one byte longer than their piece, plus the length word.
  EXPECT_EQ(16384u + 3, written);
  EXPECT_EQ(kUndoBlockStored, out[2]);
}

TEST(UndoCompress, ArgumentsAndTheEmptyPayload) {
  uint8_t in[4] = {1, 2, 3, 4};
  uint8_t out[300];
  size_t written = 5;
  EXPECT_EQ(S_OK, UndoCompress(in, 0, out, 256, &written));
  EXPECT_EQ(0u, written);
  EXPECT_EQ(E_INVALIDARG, UndoCompress(in, 4, out, 259, &written));
  EXPECT_EQ(0u, written);
  EXPECT_EQ(E_INVALIDARG, UndoCompress(nullptr, 4, out, 300, &written));
  EXPECT_EQ(E_INVALIDARG, UndoCompress(in, 4, nullptr, 300, &written));
  EXPECT_EQ(E_INVALIDARG, UndoCompress(in, 4, out, 300, nullptr));
  EXPECT_EQ(E_INVALIDARG, UndoDecompress(nullptr, 4, out, 300, &written));
  EXPECT_EQ(E_INVALIDARG, UndoDecompress(in, 4, nullptr, 300, &written));
  EXPECT_EQ(UndoCompress_Bound(1000), 1256u);
}

TEST(UndoCompressBlocks, APieceBoundaryMakesASecondStoredBlock) {
  Bytes in = Zeros(16385, 0);
  in.back() = 7;
  HRESULT hr = S_OK;
  const Bytes packed = Compress(in, &hr);
  ASSERT_EQ(S_OK, hr);
  // The first block holds 16,384 zeros; the last: length 2, stored, the byte.
  const size_t first = packed[0] | packed[1] << 8;
  ASSERT_EQ(packed.size(), 2 + first + 4);
  EXPECT_EQ(kUndoBlockCompressed, packed[2]);
  const uint8_t* last = &packed[2 + first];
  EXPECT_EQ(2, last[0]);
  EXPECT_EQ(0, last[1]);
  EXPECT_EQ(kUndoBlockStored, last[2]);
  EXPECT_EQ(7, last[3]);
}

TEST(UndoCompressBlocks, RunsStartAtSixteenEqualBytes) {
  uint8_t block[64];
  // 15 equal bytes: a literal, then a copy of offset 1 over the rest.
  const Bytes fifteen(15, 'x');
  ASSERT_EQ(7u, UndoCompress_Block(block, fifteen.data(), 15));
  const uint8_t literalAndCopy[] = {kUndoBlockCompressed, 0, 0x40, 0x00, 'x', 0x00, 0x1B};
  EXPECT_EQ(0, std::memcmp(block, literalAndCopy, 2)) << "flag";
  EXPECT_EQ(0, std::memcmp(block + 2, literalAndCopy + 2, 5));
  // 16: one run item, count - 16 = 0, in the control word's top bit.
  const Bytes sixteen(16, 'x');
  ASSERT_EQ(8u, UndoCompress_Block(block, sixteen.data(), 16));
  const uint8_t run[] = {0x80, 0x00, 0, 0, 0, 'x'};
  EXPECT_EQ(0, std::memcmp(block + 2, run, sizeof run));
  // A piece shorter than the item start is stored.
  const uint8_t one = 5;
  ASSERT_EQ(2u, UndoCompress_Block(block, &one, 1));
  EXPECT_EQ(kUndoBlockStored, block[0]);
  EXPECT_EQ(5, block[1]);
}

TEST(UndoCompressBlocks, LongRunsAreCutAtTheLargestCount) {
  const Bytes in(5000, 0x33);
  Bytes block(UndoCompress_BlockBound(5000));
  const uint32_t length = UndoCompress_Block(block.data(), in.data(), 5000);
  ASSERT_EQ(kUndoBlockCompressed, block[0]);
  // 4,095, then a run of the remaining 905.
  const uint8_t items[8] = {0, 0x0F, 0xEF, 0x33, 0, 0x03, 0x79, 0x33};
  ASSERT_EQ(12u, length);
  EXPECT_EQ(0xC0, block[2]);
  EXPECT_EQ(0, std::memcmp(block.data() + 4, items, 8));
  Bytes out(5000);
  size_t produced = 0;
  ASSERT_EQ(S_OK, UndoDecompress_Block(block.data(), length, out.data(), out.size(), &produced));
  EXPECT_EQ(5000u, produced);
  EXPECT_EQ(in, out);
}

TEST(UndoDecompressBlocks, HandBuiltItemsDecode) {
  // Literal 'a', a copy of offset 1 and length 18 (overlapping its own
  // output), a literal 'b'; byte 1 holds a value readers ignore.
  const uint8_t block[] = {0x40, 0x5C, 0x40, 0x00, 'a', 0x00, 0x1F, 'b'};
  uint8_t out[32];
  size_t produced = 0;
  ASSERT_EQ(S_OK, UndoDecompress_Block(block, sizeof block, out, sizeof out, &produced));
  ASSERT_EQ(20u, produced);
  for (int i = 0; i < 19; ++i) EXPECT_EQ('a', out[i]) << i;
  EXPECT_EQ('b', out[19]);
}

TEST(UndoDecompressBlocks, AnyFlagButStoredDecodesAsCompressed) {
  const uint8_t block[] = {0x11, 0x00, 0x00, 0x00, 'q', 'r'};
  uint8_t out[4];
  size_t produced = 0;
  ASSERT_EQ(S_OK, UndoDecompress_Block(block, sizeof block, out, sizeof out, &produced));
  EXPECT_EQ(2u, produced);
  EXPECT_EQ('r', out[1]);
}

TEST(UndoDecompressBlocks, ItemsThatReachOutsideAreRejected) {
  struct Case {
    const char* what;
    Bytes block;
    size_t capacity;
  } cases[] = {
      {"copy before the start", {0x40, 0, 0x80, 0x00, 0x00, 0x10}, 64},
      {"copy beyond the output", {0x40, 0, 0x40, 0x00, 'a', 0x00, 0x1F}, 10},
      {"run beyond the output", {0x40, 0, 0x80, 0x00, 0x00, 0x01, 0x00, 'z'}, 200},
      {"cut copy item", {0x40, 0, 0x40, 0x00, 'a', 0x00}, 64},
      {"cut run item", {0x40, 0, 0x80, 0x00, 0x00, 0x00, 0x10}, 64},
      {"literal beyond the output", {0x40, 0, 0x00, 0x00, 'a', 'b', 'c'}, 2},
      {"stored beyond the output", {0x80, 1, 2, 3}, 2},
      {"too short for a control word", {0x40, 0, 0}, 64},
      {"empty block", {}, 64},
  };
  for (const Case& c : cases) {
    Bytes out(c.capacity + 16, 0xEE);
    size_t produced = 0;
    const uint8_t none = 0;
    EXPECT_EQ(E_FAIL, UndoDecompress_Block(c.block.empty() ? &none : c.block.data(),
                                           static_cast<uint32_t>(c.block.size()), out.data(), c.capacity,
                                           &produced))
        << c.what;
    for (size_t i = c.capacity; i < out.size(); ++i) EXPECT_EQ(0xEE, out[i]) << c.what;
  }
}

TEST(UndoDecompress, BlockLengthsPastTheInputAreRejected) {
  Bytes out;
  const Bytes overrunning = {10, 0, 0x80, 1, 2};
  EXPECT_EQ(E_FAIL, Decompress(overrunning, 64, &out));
  const Bytes odd = {2, 0, 0x80, 5, 9};  // one byte after the block
  EXPECT_EQ(E_FAIL, Decompress(odd, 64, &out));
  EXPECT_EQ(1u, out.size());
}

// Damaged compressed payloads: cut short, or with bytes changed, from a table
// of seeds. Every one either decodes within its buffer or fails with E_FAIL.
TEST(UndoDecompress, DamagedPayloadsNeverReachOutsideTheirBuffers) {
  const uint32_t seeds[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
  for (uint32_t seed : seeds) {
    std::mt19937 rng(seed);
    const Bytes in = ProjectRecords(20000 + seed * 997, seed);
    HRESULT hr = S_OK;
    const Bytes packed = Compress(in, &hr);
    ASSERT_EQ(S_OK, hr) << "seed " << seed;
    for (int trial = 0; trial < 40; ++trial) {
      Bytes damaged = packed;
      if (trial % 4 == 0) {
        damaged.resize(rng() % damaged.size());
      } else {
        const int changes = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < changes; ++k) damaged[rng() % damaged.size()] = static_cast<uint8_t>(rng());
      }
      // Exactly the payload's size, as the undo buffer allocates it.
      Bytes out;
      const HRESULT result = Decompress(damaged, in.size(), &out);
      EXPECT_TRUE(result == S_OK || result == E_FAIL) << "seed " << seed << ", trial " << trial;
      // The measure the undo buffer takes before it allocates agrees with the decode.
      size_t measured = 0;
      const HRESULT measure = UndoDecompress_Measure(damaged.data(), damaged.size(), &measured);
      if (result == S_OK) {
        EXPECT_EQ(measure, S_OK) << "seed " << seed << ", trial " << trial;
        EXPECT_EQ(measured, out.size()) << "seed " << seed << ", trial " << trial;
      } else {
        EXPECT_TRUE(FAILED(measure) || measured > in.size()) << "seed " << seed << ", trial " << trial;
      }
      if (HasFailure()) return;
    }
  }
}

TEST(UndoCompressMatch, ACopyNeedsThreeEqualBytesInsideThePiece) {
  uint16_t table[kUndoMatchSlots];
  for (uint16_t& slot : table) slot = kUndoMatchEmpty;
  const uint8_t piece[] = {'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b'};
  uint32_t length = 0, earlier = 0;
  EXPECT_FALSE(UndoCompress_FindMatch(0, piece, sizeof piece, table, &length, &earlier));
  ASSERT_TRUE(UndoCompress_FindMatch(3, piece, sizeof piece, table, &length, &earlier));
  EXPECT_EQ(0u, earlier);
  EXPECT_EQ(5u, length);  // never past the end
  // Two bytes at the end hash with bytes beyond it but never match.
  const uint8_t tail[] = {'x', 'y', 'z', 'x', 'y'};
  for (uint16_t& slot : table) slot = kUndoMatchEmpty;
  EXPECT_FALSE(UndoCompress_FindMatch(0, tail, sizeof tail, table, &length, &earlier));
  EXPECT_FALSE(UndoCompress_FindMatch(3, tail, sizeof tail, table, &length, &earlier));
}

}  // namespace
