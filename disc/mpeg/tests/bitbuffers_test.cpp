// The bit writer and the read buffer: the edge cases of each, and seeded
// fields written by the one and read back by the other across flushes and
// the ring's wrap.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "disc/mpeg/readstreambuffer.h"
#include "disc/mpeg/writestreambuffer.h"

namespace {

// A memory source that counts its reads.
class CountingSource final : public CQzMpegReadStreamBuffer {
 public:
  explicit CountingSource(std::vector<uint8_t> bytes, uint64_t limit = ~uint64_t(0))
      : bytes_(std::move(bytes)), limit_(limit) {}
  HRESULT Read(uint8_t* destination, uint64_t position, uint32_t count, uint32_t* delivered) override {
    ++reads;
    *delivered = 0;
    const uint64_t end = std::min<uint64_t>(bytes_.size(), limit_);
    if (position >= end) return MPEG_E_END_OF_DATA;
    const uint32_t n = uint32_t(std::min<uint64_t>(count, end - position));
    std::memcpy(destination, bytes_.data() + position, n);
    *delivered = n;
    return S_OK;
  }
  HRESULT Progress(uint32_t* percent) override {
    *percent = 0;
    return S_OK;
  }
  int reads = 0;

 private:
  std::vector<uint8_t> bytes_;
  uint64_t limit_;
};

// The plain reference: bit i of a byte vector, most significant first.
uint32_t ReferenceBits(const std::vector<uint8_t>& bytes, uint64_t at, uint32_t n) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < n; ++i, ++at) v = v << 1 | ((bytes[size_t(at / 8)] >> (7 - at % 8)) & 1);
  return v;
}

std::vector<uint8_t> Seeded(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = uint8_t(random());
  return bytes;
}

TEST(MpegBitWriter, PacksFieldsAndPads) {
  auto heap = std::make_unique<uint8_t[]>(64);
  auto w = std::make_unique<CQzMpegWriteMemoryBitStream>(heap.get(), 64);
  w->PutBits(0x5, 3);           // 101
  w->PutBits(0xDEADBEEF, 32);
  w->PutBits(0x1F, 5);          // 11111
  EXPECT_EQ(w->Position(), 40u);
  ASSERT_EQ(w->Flush(), S_OK);
  ASSERT_EQ(w->Offset(), 5u);
  const uint64_t expect = (uint64_t(0x5) << 37) | (uint64_t(0xDEADBEEF) << 5) | 0x1F;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(heap[size_t(i)], uint8_t(expect >> (32 - 8 * i))) << i;

  // Aligned: nothing; 3 bits in: five ones, or five zeros.
  w->PadToByte();
  EXPECT_EQ(w->Position(), 40u);
  w->PutBits(0x7, 3);
  w->PadToByte();
  EXPECT_EQ(w->Position(), 48u);
  w->PutBits(0x0, 3);
  w->PadToByte(true);
  ASSERT_EQ(w->Flush(), S_OK);
  EXPECT_EQ(heap[5], 0xFF);
  EXPECT_EQ(heap[6], 0x00);
  // Bytes from a position off the byte boundary: refused, nothing written.
  w->PutBits(1, 1);
  const uint8_t payload[3] = {1, 2, 3};
  EXPECT_EQ(w->WriteBytes(payload, 3), E_FAIL);
  ASSERT_EQ(w->Flush(), S_OK);
  EXPECT_EQ(w->Offset(), 7u);
}

TEST(MpegBitWriter, AMemorySinkTakesNoMoreThanItHolds) {
  uint8_t block[10] = {};
  auto ten = std::make_unique<CQzMpegWriteMemoryBitStream>(block, 10);
  for (int i = 0; i < 10; ++i) ten->PutBits(uint32_t(i), 8);
  EXPECT_EQ(ten->Flush(), S_OK);
  EXPECT_EQ(block[9], 9);
  auto small = std::make_unique<CQzMpegWriteMemoryBitStream>(block, 10);
  for (int i = 0; i < 11; ++i) small->PutBits(uint32_t(i), 8);
  EXPECT_EQ(small->Flush(), E_FAIL);
  EXPECT_EQ(small->Seek(80), E_FAIL) << "a seek past the block";
  EXPECT_EQ(small->Seek(12), E_FAIL) << "a seek inside a byte";
}

// Seeded fields of 1 to 32 bits with payload runs between them, through
// several staging flushes, read back by the read buffer across its ring's
// wrap (more than 2 MiB in all).
TEST(MpegBitBuffers, WhatTheWriterPacksTheReaderReads) {
  for (unsigned seed : {3u, 17u}) {
    constexpr uint32_t kCapacity = 3 * 1024 * 1024;
    std::vector<uint8_t> sink(kCapacity);
    auto w = std::make_unique<CQzMpegWriteMemoryBitStream>(sink.data(), kCapacity);
    std::mt19937 random(seed);
    struct Field {
      uint32_t value, bits;
    };
    std::vector<Field> fields;
    std::vector<uint8_t> run(300);
    while (w->Position() < uint64_t(kCapacity - 4096) * 8) {
      const uint32_t bits = 1 + random() % 32;
      const uint32_t value = bits == 32 ? uint32_t(random()) : uint32_t(random()) & ((1u << bits) - 1);
      ASSERT_EQ(w->PutBitsChecked(value, bits), S_OK);
      fields.push_back({value, bits});
      if (random() % 64 == 0) {
        w->PadToByte(true);
        fields.push_back({0, 0});  // a pad
        for (uint8_t& b : run) b = uint8_t(random());
        ASSERT_EQ(w->WriteBytes(run.data(), uint32_t(run.size())), S_OK);
        for (uint8_t b : run) fields.push_back({b, 8});
      }
    }
    w->PadToByte(true);
    ASSERT_EQ(w->Flush(), S_OK);
    const uint32_t size = w->Offset();
    ASSERT_GT(size, CQzMpegReadStreamBuffer::kRingBytes);

    auto r = std::make_unique<CQzMpegReadMemoryStream>(sink.data(), size);
    size_t i = 0;
    for (const Field& f : fields) {
      if (f.bits == 0) {
        r->AlignToByte();
        continue;
      }
      uint32_t got = 0;
      ASSERT_EQ(r->GetBits(f.bits, &got), S_OK) << "seed " << seed << " field " << i;
      ASSERT_EQ(got, f.value) << "seed " << seed << " field " << i << " at bit " << r->BitPosition();
      ++i;
    }
  }
}

// 32-bit reads at every bit offset from just before the ring's wrap point
// give what a linear read gives (the bytes mirrored past the fill mark).
TEST(MpegReadBuffer, ReadsAcrossTheWrapAsLinearly) {
  const std::vector<uint8_t> bytes = Seeded(5u << 20, 29);
  auto r = std::make_unique<CountingSource>(bytes);
  // Walk forward in steps that make the ring append, wrap and drop.
  std::mt19937 random(29);
  uint64_t at = 0;
  const uint64_t end = uint64_t(bytes.size() - 8) * 8;
  while (at < end) {
    r->SetBitPosition(at, false);
    uint32_t got = 0;
    ASSERT_EQ(r->GetBits(32, &got), S_OK) << "bit " << at;
    ASSERT_EQ(got, ReferenceBits(bytes, at, 32)) << "bit " << at;
    at += 1 + random() % 40000;
  }
  EXPECT_LT(r->reads, 40) << "refills in large steps";
}

TEST(MpegReadBuffer, StepsBackWithoutAReadAndReloadsBeforeTheWindow) {
  const std::vector<uint8_t> bytes = Seeded(4u << 20, 31);
  auto r = std::make_unique<CountingSource>(bytes);
  uint32_t v = 0;
  r->SetBitPosition(3u << 23, false);  // 3 MiB in
  ASSERT_EQ(r->GetBits(20, &v), S_OK);
  const int after = r->reads;
  r->SkipBits(-13);
  ASSERT_EQ(r->GetBits(13, &v), S_OK);
  EXPECT_EQ(v, ReferenceBits(bytes, (3u << 23) + 7, 13));
  EXPECT_EQ(r->reads, after) << "a step back inside the window reads nothing";
  r->SetBitPosition(8 * 100 + 3, false);
  ASSERT_EQ(r->GetBits(17, &v), S_OK);
  EXPECT_EQ(v, ReferenceBits(bytes, 8 * 100 + 3, 17));
  EXPECT_EQ(r->reads, after + 1) << "before the window: one reload";
}

TEST(MpegReadBuffer, AnEndLimitEndsTheData) {
  auto r = std::make_unique<CountingSource>(Seeded(1000, 5), 10);
  uint32_t v = 0;
  ASSERT_EQ(r->GetBits(32, &v), S_OK);
  ASSERT_EQ(r->GetBits(32, &v), S_OK);
  EXPECT_EQ(r->GetBits(32, &v), MPEG_E_END_OF_DATA) << "a header that runs past the limit";
  uint8_t out[4];
  uint32_t delivered = 7;
  EXPECT_EQ(r->Read(out, 10, 4, &delivered), MPEG_E_END_OF_DATA);
  EXPECT_EQ(delivered, 0u);
}

TEST(MpegReadBuffer, FindsStartCodesWithinItsLimit) {
  std::vector<uint8_t> bytes(5000, 0x55);
  const size_t at = 4000;
  bytes[at] = 0, bytes[at + 1] = 0, bytes[at + 2] = 1, bytes[at + 3] = 0xB3;
  auto r = std::make_unique<CQzMpegReadMemoryStream>(bytes.data(), bytes.size());
  uint32_t code = 0;
  EXPECT_EQ(r->FindStartCode(1000, &code), MPEG_E_NOT_FOUND);
  EXPECT_EQ(r->BitPosition(), 1000u * 8) << "after the bytes examined";
  EXPECT_EQ(r->FindStartCode(CQzMpegReadStreamBuffer::kNoLimit, &code), S_OK);
  EXPECT_EQ(code, 0x1B3u);
  EXPECT_EQ(r->BitPosition(), (at + 4) * 8);
  EXPECT_EQ(r->FindStartCode(CQzMpegReadStreamBuffer::kNoLimit, &code), MPEG_E_END_OF_DATA);
}

}  // namespace
