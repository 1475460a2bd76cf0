/*
 * Tests the DV encoder from the bottom up: pixel readers, forward transform, quantisation,
 * whole-frame kernels, then encoding followed by decoding. Portable functions mostly serve as the
 * reference: fixed inputs pin them to worked numbers, and the SIMD variants are held either to
 * exact equality or to a stated tolerance. The transforms work in place on 30 blocks of 64
 * integers, the five macroblocks of one segment, so a test copies the buffer for each variant and
 * runs the row pass before the column pass. Frame tests pick a kernel by set and slot and need a
 * context created with an encoder area, which keeps the state of the last segment worked on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dv/codeccontext.h"
#include "dv/decode.h"
#include "dv/encodeframe.h"
#include "dv/encodekernels_sets.h"
#include "dv/encodestages.h"
#include "dv/encodetables.h"
#include "dv/forwarddct.h"
#include "dv/pixelreaders.h"
#include "kernel/base/qzcpu.h"

namespace {

using dvenc::EncoderArea;

// Rows are packed without padding, so the pitch is w * bpp. The standard fixes the output of
// mt19937, so a seed gives the same picture on every run.
std::vector<uint8_t> RandomPicture(int w, int h, int bpp, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> p(size_t(w) * h * bpp);
  for (auto& b : p) b = uint8_t(rng());
  return p;
}

struct ReaderCase {
  uint8_t b, g, r;
  int32_t y, cr, cb;
};

// Luminance is not exactly (v - 128) * 64: level 128 gives -1 and 255 gives 8126, not 8128.
// Weights that sum to 16382 instead of 16384 produce both: (16382 * 128 - 2097152) >> 8 = -1 and
// (16382 * 255 - 2097152) >> 8 = 8126.
TEST(DVPixelReaders, FlatColoursGiveTheLevelShiftedSamples) {
  const ReaderCase cases[] = {{0, 0, 0, -8192, 0, 0}, {128, 128, 128, -1, 0, 0}, {255, 255, 255, 8126, 0, 0}};
  for (const ReaderCase& c : cases) {
    uint8_t pic[32 * 8 * 4];
    for (int i = 0; i < 32 * 8; ++i) {
      // The fourth byte changes from pixel to pixel, so a reader that let it into a sample would
      // no longer give flat blocks.
      pic[4 * i] = c.b; pic[4 * i + 1] = c.g; pic[4 * i + 2] = c.r; pic[4 * i + 3] = uint8_t(i);
    }
    DVMacroblockBuffer mb;
    // With an edge offset of 0 the four luminance blocks lie side by side, 32 pixels wide and 8
    // lines high.
    DV_ReadMB411_32(pic, &mb, 32 * 4, 0);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(mb.block[k][37], c.y);
    EXPECT_EQ(mb.block[4][5], c.cr);
    EXPECT_EQ(mb.block[5][5], c.cb);
  }
}

TEST(DVPixelReaders, ChromaIsTheMeanOfItsGroupAndEdgeLinesGoBelow) {
  // 16 x 16 edge shape inside a 16-pixel-wide picture of 16 lines.
  std::vector<uint8_t> pic(16 * 16 * 3, 0);
  pic[2] = 255;                       // line 0, pixel 0 pure red
  pic[8 * 16 * 3 + 0] = 200;          // line 8, pixel 0 blue 200
  const ptrdiff_t pitch = 16 * 3;
  DVMacroblockBuffer mb;
  DV_ReadMB411_24(pic.data(), &mb, pitch, 8 * pitch - 16 * 3);
  // The shift by 10 includes the division by the four pixels of the group: one red pixel among
  // three black ones gives 2040, a quarter of 8160.
  EXPECT_EQ(mb.block[4][0], (8192 * 255) >> 10);       // Cr of red, black, black, black
  EXPECT_EQ(mb.block[0][0], (4898 * 255 - 2097152) >> 8);
  EXPECT_EQ(mb.block[2][0], (1867 * 200 - 2097152) >> 8);  // line 8 -> row 0 of Y2
  EXPECT_EQ(mb.block[5][4], (8192 * 200) >> 10);       // chroma column 4 of row 0
}

TEST(DVPixelReaders, EveryMemberMatchesThePortableReader) {
  using R411 = void (*)(const uint8_t*, DVMacroblockBuffer*, ptrdiff_t, ptrdiff_t);
  using R420 = void (*)(const uint8_t*, DVMacroblockBuffer*, ptrdiff_t);
  // Each pair holds the portable reader first and the variant under test second. The loops below
  // also use the first member to tell which pixel depth the pair belongs to.
  const std::pair<R411, R411> r411[] = {
    {DV_ReadMB411_24, DV_ReadMB411_24_MMX}, {DV_ReadMB411_24, DV_ReadMB411_24_XMMX}, {DV_ReadMB411_24, DV_ReadMB411_24_SSE2},
    {DV_ReadMB411_32, DV_ReadMB411_32_MMX}, {DV_ReadMB411_32, DV_ReadMB411_32_XMMX}, {DV_ReadMB411_32, DV_ReadMB411_32_SSE2},
    {DV_ReadMB411_24, DV_ReadMB411_24_AVX2}, {DV_ReadMB411_32, DV_ReadMB411_32_AVX2}};
  const std::pair<R420, R420> r420[] = {{DV_ReadMB420_24, DV_ReadMB420_24_MMX}, {DV_ReadMB420_32, DV_ReadMB420_32_MMX},
                                       {DV_ReadMB420_24, DV_ReadMB420_24_SSE2}, {DV_ReadMB420_32, DV_ReadMB420_32_SSE2},
                                       {DV_ReadMB420_24, DV_ReadMB420_24_AVX2}, {DV_ReadMB420_32, DV_ReadMB420_32_AVX2}};
  // The AVX2 readers are left out on a processor without AVX2, where their instructions would
  // fault.
  const bool avx2 = (QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2) != 0;
  for (int round = 0; round < 20; ++round) {
    for (int bpp : {3, 4}) {
      auto pic = RandomPicture(48, 16, bpp, unsigned(round * 7 + bpp));
      const ptrdiff_t pitch = 48 * bpp;
      for (ptrdiff_t sign : {1, -1}) {
        const uint8_t* src = sign > 0 ? pic.data() : pic.data() + pitch * 15;
        for (const auto& [ref, simd] : r411) {
          if ((ref == DV_ReadMB411_24) != (bpp == 3)) continue;
          if (!avx2 && (simd == DV_ReadMB411_24_AVX2 || simd == DV_ReadMB411_32_AVX2)) continue;
          // The edge offset takes the sign of the pitch for its eight lines but always goes back
          // 16 pixels to the left, so it also works bottom-up.
          for (ptrdiff_t edge : {ptrdiff_t(0), sign * pitch * 8 - 16 * bpp}) {
            DVMacroblockBuffer a, b;
            // The fill makes a sample that the variant leaves unwritten show up as a difference in
            // the comparison.
            std::memset(&b, 0x55, sizeof b);
            // Starting at pixel 16 of 48, a 32-pixel macroblock ends exactly at the end of the
            // row. The 4:2:0 readers below start at pixel 32 for the same reason.
            ref(src + bpp * 16, &a, sign * pitch, edge);
            simd(src + bpp * 16, &b, sign * pitch, edge);
            ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a));
          }
        }
        for (const auto& [ref, simd] : r420) {
          if ((ref == DV_ReadMB420_24) != (bpp == 3)) continue;
          if (!avx2 && (simd == DV_ReadMB420_24_AVX2 || simd == DV_ReadMB420_32_AVX2)) continue;
          DVMacroblockBuffer a, b;
          std::memset(&b, 0x55, sizeof b);
          ref(src + bpp * 32, &a, sign * pitch);
          simd(src + bpp * 32, &b, sign * pitch);
          ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a));
        }
      }
    }
  }
}

// Thirty random pixel-domain blocks, as the readers make them.
std::vector<int32_t> RandomSegment(unsigned seed, int spread) {
  std::mt19937 rng(seed);
  std::vector<int32_t> s(30 * 64);
  for (int b = 0; b < 30; ++b) {
    const int base = int(rng() % 256);
    for (int i = 0; i < 64; ++i) {
      // Odd lines are raised by 0, 30 or 60 levels depending on the block number. This gives some
      // blocks a strong difference between the fields, so that both transform modes can be chosen.
      int v = base + int(rng() % (2 * spread + 1)) - spread + ((i / 8) % 2 ? (b % 3) * 30 : 0);
      v = v < 0 ? 0 : v > 255 ? 255 : v;
      // The scale is that of the readers, from -8192 for level 0 to 8128 for level 255.
      s[64 * b + i] = (v - 128) * 64;
    }
  }
  return s;
}

// Gives the place within a row where the SIMD transforms leave each horizontal frequency:
// frequency 1 is at position 4, frequency 4 at position 1. Rows keep their natural order, and the
// portable transform needs no such mapping.
constexpr int kPosOfFrequency[8] = {0, 4, 2, 5, 1, 6, 3, 7};

TEST(DVForwardDct, FlatBlockIsDcOnlyIn88Mode) {
  std::vector<int32_t> seg(30 * 64, 1000);
  int32_t modes[30];
  DV_ForwardDctRows(seg.data());
  for (int r = 0; r < 8; ++r) {
    // Eight equal samples of 1000 give (11585 * 8 * 1000) >> 17 = 707, which is 1000 divided by
    // the square root of 2.
    EXPECT_EQ(seg[8 * r], (11585 * 8 * 1000) >> 17);
    for (int c = 1; c < 8; ++c) EXPECT_EQ(seg[8 * r + c], 0);
  }
  DV_ForwardDctColumns(seg.data(), modes);
  EXPECT_EQ(modes[0], 0);
  for (int i = 1; i < 64; ++i) EXPECT_EQ(seg[i], 0);
}

// A mode of -1 selects the field transform and 0 the frame transform. Only position 0 of row 0 is
// set, so the field difference is that value itself. The portable and MMX forms switch beyond 3500
// on either side, while the SSE2 form still answers 0 at 3501 but -1 at -3501. The value 40000
// does not fit in 16 signed bits and must still select the field transform.
TEST(DVForwardDct, FieldDifferenceChoosesTheMode) {
  struct Case { int32_t m; int32_t portable, mmx, sse2; };
  // M = even rows minus odd rows of position 0 after the row pass.
  const Case cases[] = {{3500, 0, 0, 0}, {3501, -1, -1, 0}, {-3500, 0, 0, 0}, {-3501, -1, -1, -1}, {40000, -1, -1, -1}};
  for (const Case& c : cases) {
    std::vector<int32_t> a(30 * 64, 0);
    a[0] = c.m;
    std::vector<int32_t> b = a, d = a;
    int32_t ma[30], mb[30], md[30];
    DV_ForwardDctColumns(a.data(), ma);
    DV_ForwardDctColumns_MMX(b.data(), mb);
    DV_ForwardDctColumnsWeighted_SSE2(d.data(), md);
    EXPECT_EQ(ma[0], c.portable) << c.m;
    EXPECT_EQ(mb[0], c.mmx) << c.m;
    EXPECT_EQ(md[0], c.sse2) << c.m;
  }
}

TEST(DVForwardDct, MmxMembersEqualThePortableTransform) {
  for (unsigned seed = 1; seed <= 10; ++seed) {
    const auto src = RandomSegment(seed, seed * 12);
    std::vector<int32_t> p = src, m = src, x = src;
    int32_t mp[30], mm[30], mx[30];
    DV_ForwardDctRows(p.data());
    DV_ForwardDctColumns(p.data(), mp);
    DV_ForwardDctRows_MMX(m.data());
    DV_ForwardDctColumns_MMX(m.data(), mm);
    DV_ForwardDctRows_XMMX(x.data());
    DV_ForwardDctColumns_XMMX(x.data(), mx);
    // The two MMX forms must agree in coefficient order too, so the buffers are compared whole.
    // Only the comparison with the portable result goes through the position table.
    ASSERT_EQ(m, x);
    for (int b = 0; b < 30; ++b) {
      ASSERT_EQ(mp[b], mm[b]);
      ASSERT_EQ(mm[b], mx[b]);
      for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) ASSERT_EQ(p[64 * b + 8 * r + f], m[64 * b + 8 * r + kPosOfFrequency[f]]);
    }
  }
}

TEST(DVForwardDct, WeightedSse2MembersAgreeWithTheWeightedPortableAmplitudes) {
  // The folded weights round differently: amplitudes agree within 1 (DC within 1).
  for (unsigned seed = 1; seed <= 10; ++seed) {
    const auto src = RandomSegment(seed, seed * 12);
    std::vector<int32_t> p = src, s = src;
    int32_t mp[30], ms[30];
    DV_ForwardDctRows(p.data());
    DV_ForwardDctColumns(p.data(), mp);
    DV_ForwardDctRowsWeighted_SSE2(s.data());
    DV_ForwardDctColumnsWeighted_SSE2(s.data(), ms);
    for (int b = 0; b < 30; ++b) {
      // The SSE2 mode decision has a slightly different threshold, so a block close to it may be
      // transformed the other way. Its coefficients are then not comparable.
      if (mp[b] != ms[b]) continue;
      const int m = mp[b] ? 1 : 0;
      for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) {
          const int32_t c = p[64 * b + 8 * r + f];
          // The portable transform leaves the weighting to a later step, done here by hand: a
          // weight scaled by 2^18 with half a unit (131072) added for rounding. DC has no weight
          // and is only divided by 64.
          const int32_t ref = r == 0 && f == 0 ? (c + 32) >> 6 : (dvenc::kForwardWeight[m][8 * r + f] * c + 131072) >> 18;
          const int32_t raw = s[64 * b + 8 * r + kPosOfFrequency[f]];
          // The SSE2 output is already weighted but keeps fraction bits, two for DC and one for
          // the rest. A raw 7 therefore becomes (7 + 2) >> 2 = 2 as DC and (7 + 1) >> 1 = 4
          // elsewhere.
          const int32_t got = r == 0 && f == 0 ? (raw + 2) >> 2 : (raw + 1) >> 1;
          ASSERT_LE(std::abs(got - ref), 1) << "block " << b << " row " << r << " freq " << f;
        }
    }
  }
}

TEST(DVForwardDct, Avx2RowsEqualTheSse2Rows) {
  if (!(QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2)) GTEST_SKIP() << "no AVX2 on this processor";
  // Spreads up to the readers' whole range, so that the narrowing saturates too.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    auto src = RandomSegment(seed, int(seed) * 21);
    // The last two seeds replace the picture with a scattered mix of the two extreme sample
    // values, which gives the largest sums the row pass can meet.
    if (seed > 10)
      for (size_t i = 0; i < src.size(); ++i) src[i] = (i * 2654435761u >> 7) % 2 ? 8128 : -8192;
    std::vector<int32_t> s = src, a = src;
    DV_ForwardDctRowsWeighted_SSE2(s.data());
    DV_ForwardDctRowsWeighted_AVX2(a.data());
    ASSERT_EQ(s, a) << "seed " << seed;
  }
}

// Output entries are pairs of words, a run and an amplitude, and the first pair holds the mode and
// class with the DC. A run of 20 before amplitude 2 becomes a pair (19, 0), which stands for 20
// zeros, and then (0, 2).
TEST(DVEncodeStages, QuantiseSplitsRunsWithoutACodeAndEndsTheList) {
  EncoderArea area = {};
  // Block 0: DC 5, class 0, one entry: run 20, amplitude 2 (area 0 so QNO 15 keeps it).
  area.lists[0][0] = {0, 5};
  area.lists[0][1] = {20, 2};
  // The length counts the entries after the head, so a block with nothing but DC has length 0.
  area.listLength[0] = 1;
  for (int b = 1; b < 30; ++b) area.lists[b][0] = {0, 0};
  for (int& q : area.qno) q = 15;
  std::vector<uint32_t> buffers(30 * dvenc::kBlockBufferWords);
  DV_Quantise(&area, buffers.data());
  const uint32_t* e = buffers.data();
  EXPECT_EQ(e[0], 0u);
  EXPECT_EQ(e[1], 5u);
  EXPECT_EQ(e[2], 19u);  // zero run
  EXPECT_EQ(e[3], 0u);
  EXPECT_EQ(e[4], 0u);   // then the amplitude with run 0
  EXPECT_EQ(e[5], 2u);
  EXPECT_EQ(e[6], dvenc::kQuantisedEnd);
}

// Rows are zero runs and columns are amplitudes. Where a pair has no code of its own, the length
// is that of a zero-run code plus that of the amplitude with run 0. Row 1 has 21 = 11 + 10 from
// column 18, and rows 7 to 15 have 23 = 13 + 10 in column 20.
TEST(DVEncodeStages, CodeLengthTableRows) {
  const uint8_t row0[32] = {0, 3, 4, 5, 5, 6, 6, 7, 7, 8, 8, 8, 9, 9, 9, 9, 9, 9, 10, 10, 10, 10, 10, 16, 16, 16, 16, 16, 16, 16, 16, 16};
  const uint8_t row1[32] = {0, 5, 6, 8, 8, 9, 9, 9, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 21, 21, 21, 21, 21, 27, 27, 27, 27, 27, 27, 27, 27, 27};
  EXPECT_EQ(0, std::memcmp(dvenc::kCodeLength[0], row0, 32));
  EXPECT_EQ(0, std::memcmp(dvenc::kCodeLength[1], row1, 32));
  for (int r = 7; r < 16; ++r) {
    EXPECT_EQ(dvenc::kCodeLength[r][20], 23) << r;
    EXPECT_EQ(dvenc::kCodeLength[r][31], 29) << r;
  }
}

// Encoding through the kernel table entries of every set.
class DVEncodeKernels : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, DVCodec_Create(&ctx_, 1)); }
  void TearDown() override { DVCodec_Destroy(ctx_); }
  // Encodes one picture into a new frame of 10 sequences (525) or 12 (625), each of 12000 bytes.
  // The cast is needed because the kernel type takes a non-const pixel pointer.
  std::vector<uint8_t> Encode(DVKernelSetId set, bool is625, int bpp, const uint8_t* pixels, int stride) {
    const int slot = is625 ? (bpp == 3 ? DV_SLOT_ENCODE625_24 : DV_SLOT_ENCODE625_32)
                           : (bpp == 3 ? DV_SLOT_ENCODE525_24 : DV_SLOT_ENCODE525_32);
    std::vector<uint8_t> frame(is625 ? 144000 : 120000, 0xA5);
    DV_EncodeKernelSet(set).slot[slot](ctx_, frame.data(), const_cast<uint8_t*>(pixels), stride);
    return frame;
  }
  DVCodecContext* ctx_ = nullptr;
};

TEST_F(DVEncodeKernels, FlatGreyIsDcOnlyWithTheClassRule) {
  std::vector<uint8_t> grey(720 * 480 * 4, 100);
  const auto f = Encode(DV_SET_PORTABLE, false, 4, grey.data(), 720 * 4);
  const uint8_t* vb = f.data() + 560;  // first video block
  // Y0 header: 9-bit DC (twice the level above 128), mode, class, then the EOB code.
  const int dcY = (vb[4] << 1) | (vb[5] >> 7);
  const int dc = dcY >= 256 ? dcY - 512 : dcY;
  EXPECT_EQ(dc, 2 * (100 - 128));
  EXPECT_EQ((vb[5] >> 4) & 7, 0);     // mode 0, class 0 for luminance
  EXPECT_EQ(vb[5] & 0xF, 0x6);        // EOB straight after the header
  // The chrominance blocks start at bytes 60 and 70. Mask 3 keeps the class and drops the mode bit
  // above it.
  EXPECT_EQ((vb[61] >> 4) & 3, 1);    // Cr class 1
  EXPECT_EQ((vb[71] >> 4) & 3, 2);    // Cb class 2
}

TEST_F(DVEncodeKernels, MmxAndExtendedMmxFramesEqualPortable) {
  for (bool is625 : {false, true}) {
    const int rows = is625 ? 576 : 480;
    for (int bpp : {3, 4}) {
      // The smoothing below runs in place, so each byte takes three quarters of an already
      // smoothed neighbour in the same channel: noise 200 after 100 gives (200 + 300) / 4 = 125.
      auto pic = RandomPicture(720, rows, bpp, 99);
      // Smooth it so that quantisation does real work.
      for (size_t i = 3 * size_t(bpp); i < pic.size(); ++i) pic[i] = uint8_t((pic[i] + pic[i - bpp] * 3) / 4);
      const auto p = Encode(DV_SET_PORTABLE, is625, bpp, pic.data(), 720 * bpp);
      EXPECT_EQ(p, Encode(DV_SET_MMX, is625, bpp, pic.data(), 720 * bpp)) << is625 << bpp;
      EXPECT_EQ(p, Encode(DV_SET_XMMX, is625, bpp, pic.data(), 720 * bpp)) << is625 << bpp;
      const auto s = Encode(DV_SET_SSE2, is625, bpp, pic.data(), 720 * bpp);
      // SSE2 rounds its weights differently; the non-video parts are the same.
      EXPECT_EQ(0, std::memcmp(p.data(), s.data(), 560));
    }
  }
}

TEST_F(DVEncodeKernels, NegativeStrideReadsTheLastRowFirst) {
  auto pic = RandomPicture(720, 576, 4, 5);
  std::vector<uint8_t> flipped(pic.size());
  for (int y = 0; y < 576; ++y) std::memcpy(&flipped[size_t(720) * 4 * y], &pic[size_t(720) * 4 * (575 - y)], 720 * 4);
  // The pointer is the lowest address of the buffer for either sign of the stride. With a negative
  // one the kernel finds the last row itself, so a caller must not pass a pointer to that row.
  EXPECT_EQ(Encode(DV_SET_SSE2, true, 4, pic.data(), 720 * 4),
            Encode(DV_SET_SSE2, true, 4, flipped.data(), -720 * 4));
}

TEST_F(DVEncodeKernels, SegmentsStayWithinTheirBitBudget) {
  auto pic = RandomPicture(720, 480, 4, 11);  // noise: the hardest case
  const auto f = Encode(DV_SET_PORTABLE, false, 4, pic.data(), 720 * 4);
  // The area has room for one segment only, so after the whole frame it shows the segment worked
  // on last.
  EncoderArea* area = reinterpret_cast<EncoderArea*>(ctx_->encoderArea);
  int total = 0;
  for (int mb = 0; mb < 5; ++mb) total += DV_MacroblockBits(area, mb, area->qno[mb]);
  // A segment may exceed the budget only when all five numbers are 0, because the search then has
  // no lower step left.
  bool allZero = true;
  for (int q : area->qno) allZero = allZero && q == 0;
  EXPECT_TRUE(total <= dvenc::kSegmentBitBudget || allZero);
  // Header and IDs of the last video block.
  const uint8_t* last = f.data() + 12000 * 9 + 560 + 1280 * 8 + 80 * 14;
  EXPECT_EQ(last[0], 0x9F);
  EXPECT_EQ(last[1], 9 * 16 + 7);
  EXPECT_EQ(last[2], 134);
}

TEST_F(DVEncodeKernels, KernelsIgnoreAContextWithoutEncoderAreaOrNullBuffers) {
  DVCodecContext* bare = nullptr;
  ASSERT_EQ(S_OK, DVCodec_Create(&bare, 0));
  std::vector<uint8_t> pic(720 * 480 * 4, 7), frame(120000, 0x11);
  DV_EncodeKernelSet(DV_SET_SSE2).slot[DV_SLOT_ENCODE525_32](bare, frame.data(), pic.data(), 720 * 4);
  DV_EncodeKernelSet(DV_SET_PORTABLE).slot[DV_SLOT_ENCODE525_32](nullptr, frame.data(), pic.data(), 720 * 4);
  DV_EncodeKernelSet(DV_SET_PORTABLE).slot[DV_SLOT_ENCODE525_32](ctx_, nullptr, pic.data(), 720 * 4);
  DV_EncodeKernelSet(DV_SET_PORTABLE).slot[DV_SLOT_ENCODE525_32](ctx_, frame.data(), nullptr, 720 * 4);
  // One check after the four calls is enough, since a write by any of them would stay in the
  // frame.
  EXPECT_EQ(frame, std::vector<uint8_t>(120000, 0x11));
  DVCodec_Destroy(bare);
}

}  // namespace

namespace {

class DVEncodeRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, DVCodec_Create(&ctx_, 1)); }
  void TearDown() override { DVCodec_Destroy(ctx_); }
  DVCodecContext* ctx_ = nullptr;
};

// Measures the rows rowFirst, rowFirst + rowStep and so on, so a step of 2 selects one field. The
// fourth byte of each pixel is left out. Identical pictures return 99 to avoid a division by zero;
// a mean squared error of 1 gives about 48.1 dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int rowStep, int rowFirst) {
  double se = 0;
  size_t n = 0;
  for (size_t row = size_t(rowFirst); row < a.size() / (720 * 4); row += size_t(rowStep))
    for (size_t i = 0; i < 720 * 4; ++i) {
      if (i % 4 == 3) continue;
      const double d = double(a[row * 720 * 4 + i]) - double(b[row * 720 * 4 + i]);
      se += d * d;
      ++n;
    }
  return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (se / double(n)));
}

std::vector<uint8_t> Gradient(int rows, int phase) {
  std::vector<uint8_t> p(size_t(720) * rows * 4);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 720; ++x) {
      uint8_t* px = &p[(size_t(y) * 720 + x) * 4];
      px[0] = uint8_t((x + phase) / 3);
      // Green wraps: with phase 0 it reaches 256 at y = 384 and falls to 0, so the smooth picture
      // also contains one hard horizontal edge.
      px[1] = uint8_t((y * 2 + phase) / 3);
      px[2] = uint8_t((x + y + phase) / 6);
      px[3] = 255;
    }
  return p;
}

TEST_F(DVEncodeRoundTrip, FlatGreyDecodesToTheSameGrey) {
  for (bool is625 : {false, true}) {
    const int rows = is625 ? 576 : 480;
    std::vector<uint8_t> grey(size_t(720) * rows * 4, 90), frame(is625 ? 144000 : 120000), back(grey.size());
    DV_EncodeKernelSet(DV_SET_SSE2).slot[is625 ? DV_SLOT_ENCODE625_32 : DV_SLOT_ENCODE525_32](ctx_, frame.data(), grey.data(), 720 * 4);
    DV_DecodeKernelSet(DV_SET_PORTABLE).slot[is625 ? DV_SLOT_DECODE625_32 : DV_SLOT_DECODE525_32](ctx_, frame.data(), back.data(), 720 * 4);
    for (size_t i = 0; i < back.size(); i += 4) {
      ASSERT_NEAR(back[i], 90, 1) << i;
      ASSERT_NEAR(back[i + 1], 90, 1) << i;
      ASSERT_NEAR(back[i + 2], 90, 1) << i;
    }
  }
}

TEST_F(DVEncodeRoundTrip, EverySetDecodesCloseToTheSource) {
  for (bool is625 : {false, true}) {
    const int rows = is625 ? 576 : 480;
    const auto src = Gradient(rows, 0);
    for (int set = 0; set < 4; ++set) {
      std::vector<uint8_t> frame(is625 ? 144000 : 120000), back(src.size());
      DV_EncodeKernelSet(DVKernelSetId(set)).slot[is625 ? DV_SLOT_ENCODE625_32 : DV_SLOT_ENCODE525_32](
          ctx_, frame.data(), const_cast<uint8_t*>(src.data()), 720 * 4);
      // Decoding always uses the portable set, so a difference between the four results comes from
      // the encoder.
      DV_DecodeKernelSet(DV_SET_PORTABLE).slot[is625 ? DV_SLOT_DECODE625_32 : DV_SLOT_DECODE525_32](
          ctx_, frame.data(), back.data(), 720 * 4);
      EXPECT_GT(Psnr(src, back, 1, 0), 38.0) << is625 << " set " << set;
    }
  }
}

TEST_F(DVEncodeRoundTrip, FieldMergeTakesTheFirstFieldOfOneFrameAndTheSecondOfAnother) {
  // A phase of 90 moves blue and green by 30 levels and red by 15. The mean squared error is then
  // about 675, or some 20 dB, well below the 30 dB limit used to tell the two frames apart.
  const auto a = Gradient(480, 0), b = Gradient(480, 90);
  std::vector<uint8_t> fa(120000), fb(120000), da(a.size()), db(a.size());
  const DVKernel enc = DV_EncodeKernelSet(DV_SET_PORTABLE).slot[DV_SLOT_ENCODE525_32];
  const DVKernel dec = DV_DecodeKernelSet(DV_SET_PORTABLE).slot[DV_SLOT_DECODE525_32];
  enc(ctx_, fa.data(), const_cast<uint8_t*>(a.data()), 720 * 4);
  enc(ctx_, fb.data(), const_cast<uint8_t*>(b.data()), 720 * 4);
  for (int set = 0; set < 4; ++set) {
    std::vector<uint8_t> merged(120000), back(a.size());
    DV_AsMergeKernel(DV_EncodeKernelSet(DVKernelSetId(set)).slot[DV_SLOT_MERGEFIELDS525])(ctx_, fa.data(), fb.data(), merged.data());
    EXPECT_EQ(merged[3], 0x3F);
    dec(ctx_, merged.data(), back.data(), 720 * 4);
    EXPECT_GT(Psnr(a, back, 2, 0), 34.0) << set;  // even lines from the first frame
    EXPECT_GT(Psnr(b, back, 2, 1), 34.0) << set;  // odd lines from the second
    EXPECT_LT(Psnr(b, back, 2, 0), 30.0) << set;
  }
  // The MMX sets' re-encoding equals the portable one.
  std::vector<uint8_t> m0(120000), m1(120000);
  DV_AsMergeKernel(DV_EncodeKernelSet(DV_SET_PORTABLE).slot[DV_SLOT_MERGEFIELDS525])(ctx_, fa.data(), fb.data(), m0.data());
  DV_AsMergeKernel(DV_EncodeKernelSet(DV_SET_MMX).slot[DV_SLOT_MERGEFIELDS525])(ctx_, fa.data(), fb.data(), m1.data());
  EXPECT_EQ(m0, m1);
}

// The MMX field-merge members against the portable ones: within one (their C2 is 15137)
// for coefficients of the range that pixels give, and the other field's rows untouched.
TEST(DVFieldMerge, MmxMembersAgreeWithThePortableMembers) {
  using Merge = void (*)(const int32_t*, int32_t*);
  struct Case {
    Merge mmx;
    bool m248;
    int field;
  } cases[] = {{DV_MergeField1_88_MMX, false, 0}, {DV_MergeField2_88_MMX, false, 1},
               {DV_MergeField1_248_MMX, true, 0}, {DV_MergeField2_248_MMX, true, 1}};
  std::mt19937 rng(77);
  std::uniform_int_distribution<int32_t> coef(-4000, 4000);
  bool sawDifference = false;
  for (int round = 0; round < 100; ++round) {
    int32_t src[64];
    // Every fourth round fills all 64 coefficients; the others leave about two thirds of them
    // zero.
    for (int32_t& v : src) v = (round % 4 == 0 || rng() % 3 == 0) ? coef(rng) : 0;
    for (const auto& c : cases) {
      int32_t want[64], got[64];
      // Each position starts with its own value, so a write to the other field's rows is noticed
      // even if it only moves data around.
      for (int i = 0; i < 64; ++i) want[i] = got[i] = -7 * i;
      (c.m248 ? DV_MergeField248 : DV_MergeField88)(src, want, c.field);
      c.mmx(src, got);
      for (int i = 0; i < 64; ++i) {
        if ((i / 8) % 2 != c.field) {
          ASSERT_EQ(-7 * i, got[i]) << i;
          continue;
        }
        ASSERT_NEAR(want[i], got[i], 1) << "248 " << c.m248 << " field " << c.field << " at " << i;
        sawDifference |= want[i] != got[i];
      }
    }
  }
  // The members use different constants, so some result must differ. If none did, the comparison
  // would not be exercising the tolerance.
  EXPECT_TRUE(sawDifference);
}

}  // namespace
