// The segment packer against the packing rules laid out a bit at a time: each block's
// codes into its own area, what is left into the free bits of its macroblock's blocks in
// order, then into the segment's, and what fits nowhere dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "dv/encodestages.h"
#include "dv/encodetables.h"

namespace {

using dvenc::kBlockBufferWords;

constexpr int kOwnAreaByte[6] = {4, 18, 32, 46, 60, 70};
constexpr int kOwnAreaBits[6] = {112, 112, 112, 112, 80, 80};

void AppendBits(std::vector<bool>& bits, uint32_t code, int len) {
  for (int i = len - 1; i >= 0; --i) bits.push_back((code >> i) & 1);
}

// A block's whole bit string: header, its entries' codes, the end of block.
std::vector<bool> BlockBits(const uint32_t* buf) {
  std::vector<bool> bits;
  AppendBits(bits, buf[1] & 0x1FF, 9);
  AppendBits(bits, buf[0] >> 2 & 1, 1);
  AppendBits(bits, buf[0] & 3, 2);
  for (const uint32_t* e = buf + 2; e[0] != dvenc::kQuantisedEnd; e += 2) {
    const int32_t amp = int32_t(e[1]);
    if (amp == 0) {
      const dvenc::VlcCode z = dvenc::ZeroRunCode(int(e[0]));
      AppendBits(bits, z.code, z.len);
    } else {
      const dvenc::VlcCode& v = dvenc::RunAmpCode(int(e[0]), amp < 0 ? -amp : amp);
      AppendBits(bits, v.code, v.len);
      AppendBits(bits, amp < 0, 1);
    }
  }
  AppendBits(bits, 0x6, 4);
  return bits;
}

struct Space { int pos, end; };

void PutBit(uint8_t* seg, int pos, bool bit) {
  if (bit) seg[pos >> 3] |= uint8_t(0x80 >> (pos & 7));
}

// Moves the rest of a block's bits into the spaces from `*f` on, in order.
void Spill(uint8_t* seg, const std::vector<bool>& bits, size_t& next, std::vector<Space>& spaces, size_t* f) {
  while (next < bits.size() && *f < spaces.size()) {
    Space& s = spaces[*f];
    if (s.pos >= s.end) {
      ++*f;
      continue;
    }
    PutBit(seg, s.pos++, bits[next++]);
  }
}

void PlainPack(const uint32_t* buffers, const uint32_t* qno, const uint32_t* sta, uint8_t* seg) {
  std::vector<bool> bits[30];
  size_t next[30];
  std::vector<Space> segFree;
  std::vector<int> segOver;
  for (int mb = 0; mb < 5; ++mb) {
    std::memset(seg + 80 * mb + 3, 0, 77);
    seg[80 * mb + 3] = uint8_t(((sta[mb] & 15) << 4) | (qno[mb] & 15));
    std::vector<Space> mbFree;
    std::vector<int> mbOver;
    for (int k = 0; k < 6; ++k) {
      const int b = 6 * mb + k;
      bits[b] = BlockBits(buffers + kBlockBufferWords * b);
      Space own = {8 * (80 * mb + kOwnAreaByte[k]), 8 * (80 * mb + kOwnAreaByte[k]) + kOwnAreaBits[k]};
      next[b] = 0;
      while (next[b] < bits[b].size() && own.pos < own.end) PutBit(seg, own.pos++, bits[b][next[b]++]);
      if (next[b] < bits[b].size()) mbOver.push_back(b);
      else if (own.pos < own.end) mbFree.push_back(own);
    }
    size_t f = 0;
    for (int b : mbOver) {
      Spill(seg, bits[b], next[b], mbFree, &f);
      if (next[b] < bits[b].size()) segOver.push_back(b);
    }
    for (; f < mbFree.size(); ++f)
      if (mbFree[f].pos < mbFree[f].end) segFree.push_back(mbFree[f]);
  }
  size_t f = 0;
  for (int b : segOver) Spill(seg, bits[b], next[b], segFree, &f);
}

// Quantised lists as the quantiser leaves them: runs with codes of their own, zero-run
// codes before amplitudes too large for theirs, some blocks nearly empty and some full
// enough to spill into other blocks or past the segment.
void RandomBuffers(std::vector<uint32_t>& buffers, std::mt19937& rng) {
  const int density = int(rng() % 100) + 1;  // percent of the scan positions that hold an amplitude
  for (int b = 0; b < 30; ++b) {
    uint32_t* e = &buffers[size_t(b) * kBlockBufferWords];
    e[0] = uint32_t(rng() % 8);
    e[1] = uint32_t(int32_t(rng() % 511) - 255);
    e += 2;
    int n = 1, run = 0;
    while (n < 64) {
      if (int(rng() % 100) >= density) {
        ++run;
        ++n;
        continue;
      }
      const uint32_t pick = rng() % 100;
      const uint32_t a = pick < 75 ? rng() % 4 + 1 : pick < 95 ? rng() % 30 + 1 : rng() % 255 + 1;
      uint32_t r = uint32_t(run);
      if (r >= 15 || a > dvenc::kMaxAmplitude[r]) {
        if (r > 0) {
          e[0] = r - 1;  // the zeros as a code of their own, then the amplitude after no run
          e[1] = 0;
          e += 2;
        }
        r = 0;
      }
      e[0] = r;
      e[1] = uint32_t(rng() % 2 ? -int32_t(a) : int32_t(a));
      e += 2;
      run = 0;
      ++n;
    }
    e[0] = dvenc::kQuantisedEnd;
    e[1] = 0;
  }
}

const unsigned kPackSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 42, 99, 1234, 5678, 65535, 1u << 20};

TEST(DVPackSegment, EqualsThePackingRulesBitByBit) {
  std::vector<uint32_t> buffers(30 * kBlockBufferWords);
  int spilled = 0, short_ = 0;
  for (unsigned seed : kPackSeeds) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 40; ++round) {
      RandomBuffers(buffers, rng);
      uint32_t qno[5], sta[5];
      for (int mb = 0; mb < 5; ++mb) {
        qno[mb] = rng() % 16;
        sta[mb] = rng() % 16;
      }
      uint8_t fast[400], plain[400];
      std::memset(fast, 0x5A, sizeof(fast));
      std::memcpy(plain, fast, sizeof(plain));
      DV_PackSegment(buffers.data(), qno, sta, fast);
      PlainPack(buffers.data(), qno, sta, plain);
      ASSERT_EQ(0, std::memcmp(plain, fast, sizeof(fast))) << "seed " << seed << " round " << round;
      for (int b = 0; b < 30; ++b) {
        const size_t length = BlockBits(&buffers[size_t(b) * kBlockBufferWords]).size();
        spilled += length > size_t(kOwnAreaBits[b % 6]);
        short_ += length < size_t(kOwnAreaBits[b % 6]);
      }
    }
  }
  EXPECT_GT(spilled, 1000);  // blocks that spill into others
  EXPECT_GT(short_, 1000);   // and blocks that leave room for them
}

}  // namespace
