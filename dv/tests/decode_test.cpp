#include "dv/decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "dv/difframe.h"
#include "dv/encodekernels_sets.h"
#include "dv/encodestages.h"
#include "dv/vlc.h"

namespace {

// A block of DV_DequantiseBlock16 in the transposed form of DVSegmentCoefficients.
void ExpectedCoefficients(const DVBlockBuffer* block, uint32_t qno, int16_t* columns) {
  alignas(16) int16_t raster[64];
  DV_DequantiseBlock16(block, qno, raster);
  for (int i = 0; i < 64; ++i) columns[(i & 7) * 8 + (i >> 3)] = raster[i];
}

}  // namespace

namespace {

// Code (value, length) of each symbol, from the decoding tables.
std::map<int, std::pair<uint32_t, int>> CodeBook() {
  std::map<int, std::pair<uint32_t, int>> book;
  for (int i = 255; i >= 0; --i) {
    const DVVlcPrefix e = DV_VlcPrefix[size_t(i)];
    const int len = e.length;
    const uint32_t lo = len <= 8 ? uint32_t(i) >> (8 - len) : uint32_t(i) << (len - 8);
    const uint32_t hi = len <= 8 ? lo : ((uint32_t(i) + 1) << (len - 8)) - 1;
    for (uint32_t v = lo; v <= hi; ++v) book[int(v) + e.base] = {v, len};
  }
  return book;
}

int SymbolOf(int run, int amp) {
  for (int s = 0; s < DV_VLC_SYMBOLS; ++s)
    if (DV_VlcSymbols[size_t(s)].run == run && DV_VlcSymbols[size_t(s)].amp == amp) return s;
  return -1;
}

struct BitWriter {
  std::vector<int> bits;
  void Put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
  }
};

// Writes the bits of one block area of a video block, cut at the area's size; returns the
// bits that did not fit.
std::vector<int> WriteArea(uint8_t* block, int byteStart, int bytes, const std::vector<int>& bits) {
  for (int i = 0; i < bytes * 8; ++i) {
    const int bit = i < int(bits.size()) ? bits[size_t(i)] : 0;
    uint8_t& b = block[byteStart + i / 8];
    b = uint8_t((b & ~(0x80 >> (i % 8))) | (bit << (7 - i % 8)));
  }
  return bits.size() > size_t(bytes * 8) ? std::vector<int>(bits.begin() + bytes * 8, bits.end()) : std::vector<int>{};
}

constexpr int kStart[6] = {4, 18, 32, 46, 60, 70};
constexpr int kBytes[6] = {14, 14, 14, 14, 10, 10};

TEST(DVDecode, VlcTablesCoverEveryCodeOnce) {
  auto book = CodeBook();
  EXPECT_EQ(size_t(DV_VLC_SYMBOLS), book.size());
  // Prefix property within each length: a symbol's code decodes back to it.
  for (const auto& [sym, code] : book) {
    const uint32_t w = code.first << (32 - code.second);
    const DVVlcPrefix e = DV_VlcPrefix[w >> 24];
    ASSERT_EQ(code.second, e.length) << sym;
    ASSERT_EQ(sym, int(w >> (32 - e.length)) + e.base);
  }
  EXPECT_EQ(0x6u, book[DV_VLC_EOB].first);  // EOB = 0110
}

// Continuation of a block past its own bits: first into the spare bits of its siblings,
// then into those of the other macroblocks, in block order.
TEST(DVDecode, ThreePassesTakeSpareBitsInOrder) {
  auto book = CodeBook();
  uint8_t seg[5 * 80 + 8] = {};
  std::vector<std::vector<std::pair<int, int>>> want(30);
  std::vector<std::vector<int>> overflow(30);
  std::vector<std::vector<std::pair<int, int>>> spare(5);  // per macroblock: (byte-bit offset, count)
  for (int m = 0; m < 5; ++m) {
    uint8_t* blk = seg + 80 * m;
    blk[0] = 0x9F;
    blk[3] = 0x05;  // QNO 5
    for (int k = 0; k < 6; ++k) {
      BitWriter w;
      w.Put(uint32_t(10 * m + k), 9);
      w.Put(0, 1);
      w.Put(uint32_t(k & 3), 2);
      // Macroblock 0: Y0 overflows into its siblings; macroblock 1: every block overflows
      // into the segment; the others are short and leave spare bits.
      const int codes = (m == 0 && k == 0) ? 40 : m == 1 ? 34 : 2;
      for (int i = 0; i < codes; ++i) {
        const int amp = (i % 2 ? -1 : 1) * (1 + i % 5);
        want[size_t(6 * m + k)].push_back({i % 3, amp});
        auto c = book[SymbolOf(i % 3, amp)];
        w.Put(c.first, c.second);
      }
      auto eob = book[DV_VLC_EOB];
      w.Put(eob.first, eob.second);
      overflow[size_t(6 * m + k)] = WriteArea(blk, kStart[k], kBytes[k], w.bits);
      if (overflow[size_t(6 * m + k)].empty() && int(w.bits.size()) < kBytes[k] * 8)
        spare[size_t(m)].push_back({(80 * m + kStart[k]) * 8 + int(w.bits.size()), kBytes[k] * 8 - int(w.bits.size())});
    }
  }
  auto putBit = [&](int pos, int bit) {
    uint8_t& b = seg[pos / 8];
    b = uint8_t((b & ~(0x80 >> (pos % 8))) | (bit << (7 - pos % 8)));
  };
  // Writes a bit stream into a list of spare ranges from a cursor; returns false if it does not fit.
  struct Cursor {
    size_t range = 0;
    int used = 0;
  };
  auto place = [&](std::vector<std::pair<int, int>>& ranges, Cursor& c, const std::vector<int>& bits) {
    for (int bit : bits) {
      while (c.range < ranges.size() && c.used == ranges[c.range].second) {
        ++c.range;
        c.used = 0;
      }
      if (c.range == ranges.size()) return false;
      putBit(ranges[c.range].first + c.used++, bit);
    }
    return true;
  };
  // Pass 2: macroblock 0's Y0 continues in its own macroblock's spare bits.
  Cursor c0;
  ASSERT_TRUE(place(spare[0], c0, overflow[0]));
  // Pass 3: the segment pool is what macroblock 0 left, then macroblocks 2-4.
  std::vector<std::pair<int, int>> segPool;
  if (c0.range < spare[0].size()) {
    segPool.push_back({spare[0][c0.range].first + c0.used, spare[0][c0.range].second - c0.used});
    for (size_t r = c0.range + 1; r < spare[0].size(); ++r) segPool.push_back(spare[0][r]);
  }
  for (int m = 2; m < 5; ++m) segPool.insert(segPool.end(), spare[size_t(m)].begin(), spare[size_t(m)].end());
  Cursor cs;
  for (int k = 0; k < 6; ++k) {
    ASSERT_FALSE(overflow[size_t(6 + k)].empty());
    ASSERT_TRUE(place(segPool, cs, overflow[size_t(6 + k)]));
  }
  DVCodecContext* ctx = nullptr;
  ASSERT_EQ(S_OK, DVCodec_Create(&ctx, 0));
  DV_DecodeSegment(seg, ctx->mb);
  for (int m = 0; m < 5; ++m) {
    EXPECT_EQ(5u, ctx->mb[m].qno);
    for (int k = 0; k < 6; ++k) {
      const DVBlockBuffer* b = ctx->mb[m].blocks[k];
      EXPECT_EQ(uint32_t(10 * m + k), b->dc);
      EXPECT_EQ(uint32_t(k & 3), b->modeClass);
      const auto& codes = want[size_t(6 * m + k)];
      for (size_t n = 0; n < codes.size(); ++n) {
        ASSERT_EQ(codes[n].first, b->entry[n][0]) << m << " " << k << " " << n;
        ASSERT_EQ(codes[n].second, b->entry[n][1]) << m << " " << k << " " << n;
      }
      EXPECT_EQ(DV_EOB_RUN, b->entry[codes.size()][0]);
    }
  }
  // With garbage in the spare bits, the overflowing blocks keep their own codes and end
  // within 64 entries.
  for (auto& r : segPool)
    for (int i = 0; i < r.second; ++i) putBit(r.first + i, 1);
  DV_DecodeSegment(seg, ctx->mb);
  for (int k = 0; k < 6; ++k) {
    const DVBlockBuffer* b = ctx->mb[1].blocks[k];
    int n = 0;
    while (n < 64 && b->entry[n][0] != DV_EOB_RUN) ++n;
    ASSERT_LT(n, 64);
    EXPECT_GE(n, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(want[size_t(6 + k)][size_t(i)].second, b->entry[i][1]);
  }
  // With zeros there (three-bit codes of run 0 and amplitude 1, taken two at a time), the
  // first overflowing block reads them up to the limit of 63 codes and ends there; the
  // direct coefficient form gives what its lists give.
  for (auto& r : segPool)
    for (int i = 0; i < r.second; ++i) putBit(r.first + i, 0);
  DV_DecodeSegment(seg, ctx->mb);
  const DVBlockBuffer* first = ctx->mb[1].blocks[0];
  for (int i = 0; i < 8; ++i) EXPECT_EQ(want[6][size_t(i)].second, first->entry[i][1]);
  for (int i = 40; i < 63; ++i) {
    EXPECT_EQ(0, first->entry[i][0]) << i;
    EXPECT_EQ(1, first->entry[i][1]) << i;
  }
  EXPECT_EQ(DV_EOB_RUN, first->entry[63][0]);
  DVSegmentCoefficients direct;
  DV_DecodeSegmentCoefficients(seg, &direct);
  for (int b = 0; b < 30; ++b) {
    alignas(16) int16_t expected[64];
    ExpectedCoefficients(ctx->mb[b / 6].blocks[b % 6], ctx->mb[b / 6].qno, expected);
    ASSERT_EQ(0, std::memcmp(expected, direct.block[b], sizeof(expected))) << "block " << b;
  }
  DVCodec_Destroy(ctx);
}

// A 16-bit code cut by the end of its block's own bits, at every point of the cut, is
// completed from the spare bits of the block's siblings: its bits before the cut are the
// block's pending bits, whether they are fewer than the code's seven leading 1 bits or
// more.
TEST(DVDecode, SixteenBitCodeCutAtEveryBitContinuesInTheSiblings) {
  auto book = CodeBook();
  DVCodecContext* ctx = nullptr;
  ASSERT_EQ(S_OK, DVCodec_Create(&ctx, 0));
  constexpr int kLongAmplitude = -100;
  for (int cut = 1; cut <= 15; ++cut) {
    uint8_t seg[5 * 80 + 8] = {};
    for (int m = 0; m < 5; ++m) seg[80 * m + 3] = 0x07;  // QNO 7
    // Y0: run-0 codes of 3 and 4 bits up to where the 16-bit code leaves `cut` of its
    // bits in the area, then two more codes and the end of block.
    std::vector<std::pair<int, int>> want;
    BitWriter y0;
    y0.Put(0x1F0, 9);
    y0.Put(0, 3);
    int filler = kBytes[0] * 8 - cut - int(y0.bits.size());
    for (int i = 0; filler > 0; ++i) {
      const int amp = (filler % 3 == 0) ? 1 : 2;  // 3 or 4 bits
      const auto c = book[SymbolOf(0, i % 2 ? -amp : amp)];
      want.push_back({0, i % 2 ? -amp : amp});
      y0.Put(c.first, c.second);
      filler -= c.second;
    }
    ASSERT_EQ(0, filler) << "cut " << cut;
    const auto longCode = book[SymbolOf(0, kLongAmplitude)];
    ASSERT_EQ(16, longCode.second);
    want.push_back({0, kLongAmplitude});
    y0.Put(longCode.first, longCode.second);
    for (const auto& [run, amp] : {std::pair<int, int>{1, 3}, {0, -5}}) {
      const auto c = book[SymbolOf(run, amp)];
      want.push_back({run, amp});
      y0.Put(c.first, c.second);
    }
    const auto eob = book[DV_VLC_EOB];
    y0.Put(eob.first, eob.second);
    const std::vector<int> rest = WriteArea(seg, kStart[0], kBytes[0], y0.bits);
    // The siblings end at once; their spare bits, in block order, take the rest.
    std::vector<int> spareStart;
    for (int k = 1; k < 6; ++k) {
      BitWriter w;
      w.Put(0, 12);
      w.Put(eob.first, eob.second);
      WriteArea(seg, kStart[k], kBytes[k], w.bits);
      spareStart.push_back(kStart[k] * 8 + int(w.bits.size()));
    }
    size_t next = 0;
    for (int k = 1; k < 6 && next < rest.size(); ++k)
      for (int i = spareStart[size_t(k - 1)]; i < (kStart[k] + kBytes[k]) * 8 && next < rest.size(); ++i, ++next)
        seg[i / 8] = uint8_t((seg[i / 8] & ~(0x80 >> (i % 8))) | (rest[next] << (7 - i % 8)));
    ASSERT_EQ(rest.size(), next) << "cut " << cut;
    DV_DecodeSegment(seg, ctx->mb);
    const DVBlockBuffer* b = ctx->mb[0].blocks[0];
    for (size_t n = 0; n < want.size(); ++n) {
      ASSERT_EQ(want[n].first, b->entry[n][0]) << "cut " << cut << " code " << n;
      ASSERT_EQ(want[n].second, b->entry[n][1]) << "cut " << cut << " code " << n;
    }
    EXPECT_EQ(DV_EOB_RUN, b->entry[want.size()][0]) << "cut " << cut;
    DVSegmentCoefficients direct;
    DV_DecodeSegmentCoefficients(seg, &direct);
    alignas(16) int16_t expected[64];
    ExpectedCoefficients(b, 7, expected);
    EXPECT_EQ(0, std::memcmp(expected, direct.block[0], sizeof(expected))) << "cut " << cut;
  }
  DVCodec_Destroy(ctx);
}

// A frame whose blocks are all DC plus EOB decodes to flat blocks of DC / 2 + 128.
TEST(DVDecode, FlatFramesAndBottomUpBitmaps) {
  for (bool is625 : {false, true}) {
    DVPackSet ps;
    DV_InitPackSet(&ps, 0, is625);
    ps.flags = is625;
    std::vector<uint8_t> f(ps.sequences * DV_SEQUENCE_BYTES, 0);
    DV_BuildFrameSkeleton(&ps, f.data());
    const int dcs[3] = {-256, 0, -1};
    for (int s = 0; s < int(ps.sequences); ++s)
      for (int v = 0; v < 135; ++v) {
        uint8_t* blk = const_cast<uint8_t*>(DV_VideoBlock(f.data() + s * DV_SEQUENCE_BYTES, v));
        blk[3] = 0x0F;
        for (int k = 0; k < 6; ++k) {
          BitWriter w;
          const int dc = k < 4 ? dcs[(s + v) % 3] : 0;
          w.Put(uint32_t(dc) & 0x1FF, 9);
          w.Put(0, 3);
          w.Put(0x6, 4);
          WriteArea(blk, kStart[k], kBytes[k], w.bits);
        }
      }
    DVCodecContext* ctx = nullptr;
    ASSERT_EQ(S_OK, DVCodec_Create(&ctx, 0));
    const int h = is625 ? 576 : 480;
    for (int set = 0; set <= DV_SET_SSE2; ++set) {
      const DVKernelSet& ks = DV_DecodeKernelSet(DVKernelSetId(set));
      std::vector<uint8_t> top(size_t(720) * h * 4), bottom(top.size());
      ks.slot[is625 ? DV_SLOT_DECODE625_32 : DV_SLOT_DECODE525_32](ctx, f.data(), top.data(), 720 * 4);
      ks.slot[is625 ? DV_SLOT_DECODE625_32 : DV_SLOT_DECODE525_32](ctx, f.data(), bottom.data(), -720 * 4);
      int seen[256] = {};
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 720; ++x) {
          const uint8_t* p = &top[(size_t(y) * 720 + x) * 4];
          ASSERT_TRUE(p[1] == 0 || p[1] == 128 || p[1] == 127) << x << "," << y;
          ASSERT_EQ(p[0], p[2]);
          ASSERT_EQ(255, p[3]);
          ++seen[p[1]];
          ASSERT_EQ(0, memcmp(p, &bottom[(size_t(h - 1 - y) * 720 + x) * 4], 4));
        }
      EXPECT_GT(seen[0], 0);
      EXPECT_GT(seen[127], 0);
      EXPECT_GT(seen[128], 0);
    }
    // Half size in both pixel sizes: every set within the rounding of its writers of the
    // portable picture, bottom-up the same picture upside down.
    for (int bpp : {3, 4}) {
      const int hh = h / 2, pitch = 360 * bpp;
      const int slot = is625 ? (bpp == 4 ? DV_SLOT_DECODE625H_32 : DV_SLOT_DECODE625H_24)
                             : (bpp == 4 ? DV_SLOT_DECODE525H_32 : DV_SLOT_DECODE525H_24);
      std::vector<uint8_t> want(size_t(pitch) * hh);
      DV_DecodeKernelSet(DV_SET_PORTABLE).slot[slot](ctx, f.data(), want.data(), pitch);
      for (int set = 0; set <= DV_SET_SSE2; ++set) {
        std::vector<uint8_t> top(want.size()), bottom(want.size());
        DV_DecodeKernelSet(DVKernelSetId(set)).slot[slot](ctx, f.data(), top.data(), pitch);
        DV_DecodeKernelSet(DVKernelSetId(set)).slot[slot](ctx, f.data(), bottom.data(), -pitch);
        for (int y = 0; y < hh; ++y) {
          ASSERT_EQ(0, memcmp(&top[size_t(y) * pitch], &bottom[size_t(hh - 1 - y) * pitch], size_t(pitch)));
          for (int i = 0; i < pitch; ++i)
            ASSERT_NEAR(want[size_t(y) * pitch + i], top[size_t(y) * pitch + i], 2) << set << " " << bpp << " " << y;
        }
      }
    }
    // The process-wide table is called the way the capture preview calls it.
    std::vector<uint8_t> viaTable(size_t(360) * (h / 2) * 4), viaSet(viaTable.size());
    DVCodec_Kernels[is625 ? DV_SLOT_DECODE625H_32 : DV_SLOT_DECODE525H_32](ctx, f.data(), viaTable.data(), 360 * 4);
    DV_DecodeKernelSet(DV_SET_PORTABLE).slot[is625 ? DV_SLOT_DECODE625H_32 : DV_SLOT_DECODE525H_32](
        ctx, f.data(), viaSet.data(), 360 * 4);
    EXPECT_EQ(viaSet, viaTable);
    DVCodec_Destroy(ctx);
  }
}

TEST(DVDecode, MacroblockPlacementCoversThePictureOnce) {
  for (bool is625 : {false, true}) {
    const int n = is625 ? 12 : 10, h = is625 ? 576 : 480;
    std::vector<int> cover(size_t(720) * h, 0);
    int edges = 0;
    for (int s = 0; s < n; ++s)
      for (int k = 0; k < 27; ++k)
        for (int i = 0; i < 5; ++i) {
          const DVMacroblockPos p = DV_MacroblockPosition(is625, s, k, i);
          const bool square = is625 || p.edge;
          edges += p.edge;
          if (p.edge) {
            EXPECT_EQ(704, p.x);
          }
          for (int y = 0; y < (square ? 16 : 8); ++y)
            for (int x = 0; x < (square ? 16 : 32); ++x) {
              ASSERT_LT(p.x + x, 720);
              ASSERT_LT(p.y + y, h);
              ++cover[size_t(p.y + y) * 720 + p.x + x];
            }
        }
    for (int c : cover) ASSERT_EQ(1, c);
    EXPECT_EQ(is625 ? 0 : 30, edges);
  }
}

}  // namespace

namespace {

// The direct forms (codes straight into coefficients) against the run/amplitude lists
// followed by the dequantisers, on encoded segments with bits flipped: every pass,
// overflow and out-of-range position the damage leads to must agree.
TEST(DVDecode, DirectFormsEqualTheListsDequantisedOnDamagedSegments) {
  DVCodecContext* ctx = nullptr;
  ASSERT_EQ(S_OK, DVCodec_Create(&ctx, 1));
  std::vector<uint8_t> picture(size_t(720) * 480 * 4), frame(120000);
  uint32_t state = 12345;
  for (size_t i = 0; i < picture.size(); ++i) {
    state = state * 1103515245u + 12345u;
    picture[i] = uint8_t(((i / 4) % 720) / 3 + ((state >> 16) & 63));
  }
  DV_EncodeKernelSet(DV_SET_SSE2).slot[DV_SLOT_ENCODE525_32](ctx, frame.data(), picture.data(), 720 * 4);
  const unsigned seeds[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233};
  for (unsigned seed : seeds) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 20; ++round) {
      const int s = int(rng() % 10), k = int(rng() % 27);
      uint8_t seg[400];
      std::memcpy(seg, DV_VideoBlock(frame.data() + DV_SEQUENCE_BYTES * s, 5 * k), sizeof(seg));
      const int flips = round == 0 ? 0 : int(rng() % 40) + 1;
      for (int f = 0; f < flips; ++f) seg[rng() % 400] ^= uint8_t(1u << (rng() % 8));
      if (round % 5 == 4)
        for (int i = 0; i < 400; ++i) seg[i] = uint8_t(rng());  // noise
      DV_DecodeSegment(seg, ctx->mb);
      DVSegmentCoefficients direct;
      DV_DecodeSegmentCoefficients(seg, &direct);
      DVMacroblockBuffer listed[5], unweighted[5];
      uint32_t modes[30], qnoScaled[5], directModes[30], directQno[5];
      DV_DequantiseSegment_SSE2(ctx->mb, listed, modes, qnoScaled);
      DV_DecodeSegmentUnweighted(seg, unweighted, directModes, directQno);
      ASSERT_EQ(0, std::memcmp(listed, unweighted, sizeof(listed))) << "seed " << seed << " round " << round;
      ASSERT_EQ(0, std::memcmp(modes, directModes, sizeof(modes))) << "seed " << seed << " round " << round;
      ASSERT_EQ(0, std::memcmp(qnoScaled, directQno, sizeof(qnoScaled))) << "seed " << seed << " round " << round;
      for (int b = 0; b < 30; ++b) {
        const DVBlockBuffer* bb = ctx->mb[b / 6].blocks[b % 6];
        alignas(16) int16_t want[64];
        ExpectedCoefficients(bb, ctx->mb[b / 6].qno, want);
        ASSERT_EQ(0, std::memcmp(want, direct.block[b], sizeof(want))) << "seed " << seed << " round " << round << " block " << b;
        ASSERT_EQ(bb->entry[0][0] == DV_EOB_RUN, direct.acCount[b] == 0) << "seed " << seed << " block " << b;
        ASSERT_EQ(bb->modeClass & 4, direct.mode248[b]) << "seed " << seed << " block " << b;
      }
    }
  }
  DVCodec_Destroy(ctx);
}

}  // namespace

namespace {

// The largest amplitudes of the short codes (22) and of the 16-bit codes (255) at every
// QNO, class and DCT mode, after a run of zeros of its own in each block, packed by the
// encoder's packer (even blocks overflow, odd ones end early and leave spare bits) and decoded straight into 16-bit coefficients: the same
// as the lists dequantised with saturation, and saturated only where the shifts allow it.
TEST(DVDecode, LargestAmplitudesDecodeAlikeAtEveryQuantisation) {
  DVCodecContext* ctx = nullptr;
  ASSERT_EQ(S_OK, DVCodec_Create(&ctx, 0));
  std::vector<uint32_t> buffers(30 * dvenc::kBlockBufferWords);
  for (uint32_t qno = 0; qno < 16; ++qno)
    for (uint32_t cls = 0; cls < 4; ++cls)
      for (uint32_t mode = 0; mode < 2; ++mode) {
        for (int b = 0; b < 30; ++b) {
          uint32_t* e = &buffers[size_t(b) * dvenc::kBlockBufferWords];
          e[0] = mode * 4 + cls;
          e[1] = uint32_t(b * 7 - 100) & 0x1FF;
          e += 2;
          // A run of zeros first, so that the large codes land in every area.
          e[0] = uint32_t(b * 11) % 48;
          e[1] = 0;
          e += 2;
          for (int i = 0; i < (b % 2 ? 2 : 30); ++i) {
            const int32_t sign = (i / 3) % 2 ? -1 : 1;
            e[0] = i % 3 == 2 ? 2 : 0;  // a run of two zeros moves on to the later areas
            e[1] = uint32_t(i % 3 == 0 ? sign * 22 : i % 3 == 1 ? sign * 255 : 0);
            e += 2;
          }
          e[0] = dvenc::kQuantisedEnd;
          e[1] = 0;
        }
        const uint32_t qnos[5] = {qno, qno, qno, qno, qno}, sta[5] = {};
        uint8_t seg[400] = {};
        DV_PackSegment(buffers.data(), qnos, sta, seg);
        DV_DecodeSegment(seg, ctx->mb);
        DVSegmentCoefficients direct;
        DV_DecodeSegmentCoefficients(seg, &direct);
        bool saturated = false;
        for (int b = 0; b < 30; ++b) {
          alignas(16) int16_t want[64];
          ExpectedCoefficients(ctx->mb[b / 6].blocks[b % 6], qno, want);
          ASSERT_EQ(0, std::memcmp(want, direct.block[b], sizeof(want)))
              << "QNO " << qno << " class " << cls << " mode " << mode << " block " << b;
          for (int i = 1; i < 64; ++i) saturated |= want[i] == 32767 || want[i] == -32768;
        }
        // A 16-bit code of 255 at a shift of 2 passes 32,767 at every AC weight but the
        // 16,384 of the 2-4-8 blocks (255 x 4 x 16,704 / 512 = 33,278): every class
        // reaches such shifts at QNO 0, none at 15.
        if (qno == 0) {
          EXPECT_TRUE(saturated) << "class " << cls << " mode " << mode;
        }
        if (qno == 15) {
          EXPECT_FALSE(saturated) << "class " << cls << " mode " << mode;
        }
      }
  DVCodec_Destroy(ctx);
}

}  // namespace
