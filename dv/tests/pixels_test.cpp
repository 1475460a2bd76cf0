#include "dv/pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "dv/decode.h"
#include "dv/transforms.h"

namespace {

using Writer411 = void (*)(uint8_t*, const DVMacroblockBuffer*, int, int);
using Writer420 = void (*)(uint8_t*, const DVMacroblockBuffer*, int);

uint32_t Next(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

void Fill(DVMacroblockBuffer& mb, uint32_t& seed, int range) {
  for (auto& blk : mb.block)
    for (int32_t& v : blk) v = int32_t(Next(seed) % uint32_t(2 * range)) - range;
}

TEST(DVPixels, ConversionEdgeValues) {
  uint8_t p[3];
  DV_YCrCbToBgr(0, 0, 0, p);
  EXPECT_EQ((std::vector<int>{128, 128, 128}), (std::vector<int>{p[0], p[1], p[2]}));
  DV_YCrCbToBgr(8191, 0, 0, p);
  EXPECT_EQ((std::vector<int>{255, 255, 255}), (std::vector<int>{p[0], p[1], p[2]}));
  DV_YCrCbToBgr(-8192, 0, 0, p);
  EXPECT_EQ((std::vector<int>{0, 0, 0}), (std::vector<int>{p[0], p[1], p[2]}));
  DV_YCrCbToBgr((16 - 128) * 64, 0, 0, p);  // no studio-range expansion
  EXPECT_EQ(16, p[1]);
  DV_YCrCbToBgr(0, 8191, 0, p);
  EXPECT_EQ(255, p[2]);
  EXPECT_EQ(128, p[0]);
  EXPECT_LT(p[1], 128);
}

// Every member gives the portable bytes for in-range values, in both pixel sizes,
// both pitches and with and without the edge step.
TEST(DVPixels, SimdWritersMatchThePortableWriters) {
  using Narrow411 = void (*)(uint8_t*, const int16_t*, int, int);
  using Narrow420 = void (*)(uint8_t*, const int16_t*, int);
  struct Case411 {
    Writer411 portable, simd;
    Narrow411 narrow;
    int bpp;
  } cases411[] = {{DV_WriteMB411_24, DV_WriteMB411_24_SSE2, DV_WriteMB411Narrow_24_SSE2, 3},
                  {DV_WriteMB411_32, DV_WriteMB411_32_SSE2, DV_WriteMB411Narrow_32_SSE2, 4}};
  struct Case420 {
    Writer420 portable, simd;
    Narrow420 narrow;
    int bpp;
  } cases420[] = {{DV_WriteMB420_24, DV_WriteMB420_24_SSE2, DV_WriteMB420Narrow_24_SSE2, 3},
                  {DV_WriteMB420_32, DV_WriteMB420_32_SSE2, DV_WriteMB420Narrow_32_SSE2, 4}};
  uint32_t seed = 12345;
  for (int round = 0; round < 20; ++round) {
    DVMacroblockBuffer mb;
    Fill(mb, seed, round < 10 ? 8192 : 3000);
    // The narrow form: the same values in 16 bits.
    alignas(16) int16_t narrow[6 * 64];
    for (int i = 0; i < 6 * 64; ++i) narrow[i] = int16_t(mb.block[i / 64][i % 64]);
    for (const auto& c : cases411)
      for (int flip = 0; flip < 2; ++flip)
        for (int edge = 0; edge < 2; ++edge) {
          const int w = 40, h = 20, pitch = w * c.bpp;
          std::vector<uint8_t> a(size_t(w) * h * 4, 7), b(a);
          const int p = flip ? -pitch : pitch;
          const size_t origin = flip ? size_t(pitch) * (h - 1) : 0;
          const int step = edge ? p * 8 - 16 * c.bpp : 0;
          std::vector<uint8_t> n(a);
          c.portable(a.data() + origin, &mb, p, step);
          c.simd(b.data() + origin, &mb, p, step);
          c.narrow(n.data() + origin, narrow, p, step);
          ASSERT_EQ(a, b) << "411 bpp " << c.bpp << " flip " << flip << " edge " << edge;
          ASSERT_EQ(a, n) << "narrow 411 bpp " << c.bpp << " flip " << flip << " edge " << edge;
        }
    for (const auto& c : cases420) {
      const int pitch = 20 * c.bpp;
      std::vector<uint8_t> a(size_t(pitch) * 16, 7), b(a), n(a);
      c.portable(a.data(), &mb, pitch);
      c.simd(b.data(), &mb, pitch);
      c.narrow(n.data(), narrow, pitch);
      ASSERT_EQ(a, b) << "420 bpp " << c.bpp;
      ASSERT_EQ(a, n) << "narrow 420 bpp " << c.bpp;
    }
  }
}

// The MMX and extended MMX members give the portable bytes and leave the whole buffer
// zero behind them.
TEST(DVPixels, ClearingWritersMatchThePortableWritersAndClear) {
  using Clearing411 = void (*)(uint8_t*, DVMacroblockBuffer*, int, int);
  using Clearing420 = void (*)(uint8_t*, DVMacroblockBuffer*, int);
  struct Case411 {
    Writer411 portable;
    Clearing411 simd;
    int bpp;
  } cases411[] = {{DV_WriteMB411_24, DV_WriteMB411_24_MMX, 3}, {DV_WriteMB411_32, DV_WriteMB411_32_MMX, 4},
                  {DV_WriteMB411_24, DV_WriteMB411_24_XMMX, 3}, {DV_WriteMB411_32, DV_WriteMB411_32_XMMX, 4}};
  struct Case420 {
    Writer420 portable;
    Clearing420 simd;
    int bpp;
  } cases420[] = {{DV_WriteMB420_24, DV_WriteMB420_24_MMX, 3}, {DV_WriteMB420_32, DV_WriteMB420_32_MMX, 4}};
  const DVMacroblockBuffer zero{};
  uint32_t seed = 777;
  for (int round = 0; round < 20; ++round) {
    DVMacroblockBuffer mb;
    Fill(mb, seed, round < 10 ? 8192 : 3000);
    if (round == 0) mb.block[4][0] = 8191, mb.block[5][1] = -8192, mb.block[0][0] = 8191, mb.block[1][0] = -8192;
    for (const auto& c : cases411)
      for (int flip = 0; flip < 2; ++flip)
        for (int edge = 0; edge < 2; ++edge) {
          const int w = 40, h = 20, pitch = w * c.bpp;
          std::vector<uint8_t> a(size_t(w) * h * 4, 7), b(a);
          const int p = flip ? -pitch : pitch;
          const size_t origin = flip ? size_t(pitch) * (h - 1) : 0;
          const int step = edge ? p * 8 - 16 * c.bpp : 0;
          DVMacroblockBuffer work = mb;
          c.portable(a.data() + origin, &mb, p, step);
          c.simd(b.data() + origin, &work, p, step);
          ASSERT_EQ(a, b) << "411 bpp " << c.bpp << " flip " << flip << " edge " << edge;
          ASSERT_EQ(0, memcmp(&work, &zero, sizeof(zero)));
        }
    for (const auto& c : cases420)
      for (int flip = 0; flip < 2; ++flip) {
        const int pitch = 20 * c.bpp;
        std::vector<uint8_t> a(size_t(pitch) * 16, 7), b(a);
        const int p = flip ? -pitch : pitch;
        const size_t origin = flip ? size_t(pitch) * 15 : 0;
        DVMacroblockBuffer work = mb;
        c.portable(a.data() + origin, &mb, p);
        c.simd(b.data() + origin, &work, p);
        ASSERT_EQ(a, b) << "420 bpp " << c.bpp << " flip " << flip;
        ASSERT_EQ(0, memcmp(&work, &zero, sizeof(zero)));
      }
  }
}

// Half size from the reduced form: the 6-fraction-bit members give the portable bytes;
// the 24-bit 525/60 member (4 fraction bits) the portable byte or one less. None of them
// writes to the buffer.
TEST(DVPixels, HalfSizeMmxWritersAgainstThePortableWriters) {
  struct Case411 {
    Writer411 portable, simd;
    int bpp, lessBy;
  } cases411[] = {{DV_WriteMB411H_24, DV_WriteMB411H_24_MMX, 3, 1}, {DV_WriteMB411H_32, DV_WriteMB411H_32_MMX, 4, 0}};
  struct Case420 {
    Writer420 portable, simd;
    int bpp;
  } cases420[] = {{DV_WriteMB420H_24, DV_WriteMB420H_24_MMX, 3}, {DV_WriteMB420H_32, DV_WriteMB420H_32_MMX, 4}};
  uint32_t seed = 4242;
  bool sawLess = false;
  for (int round = 0; round < 20; ++round) {
    DVMacroblockBuffer mb;
    Fill(mb, seed, round < 10 ? 8192 : 3000);
    const DVMacroblockBuffer before = mb;
    for (const auto& c : cases411)
      for (int flip = 0; flip < 2; ++flip)
        for (int edge = 0; edge < 2; ++edge) {
          const int w = 20, h = 10, pitch = w * c.bpp;
          std::vector<uint8_t> a(size_t(w) * h * 4, 7), b(a);
          const int p = flip ? -pitch : pitch;
          const size_t origin = flip ? size_t(pitch) * (h - 1) : 0;
          const int step = edge ? p * 4 - 8 * c.bpp : 0;
          c.portable(a.data() + origin, &mb, p, step);
          c.simd(b.data() + origin, &mb, p, step);
          for (size_t i = 0; i < a.size(); ++i) {
            const int d = int(a[i]) - int(b[i]);
            ASSERT_TRUE(d >= 0 && d <= c.lessBy) << "411H bpp " << c.bpp << " at " << i << ": " << d;
            sawLess |= d != 0;
          }
        }
    for (const auto& c : cases420)
      for (int flip = 0; flip < 2; ++flip) {
        const int pitch = 10 * c.bpp;
        std::vector<uint8_t> a(size_t(pitch) * 8, 7), b(a);
        const int p = flip ? -pitch : pitch;
        const size_t origin = flip ? size_t(pitch) * 7 : 0;
        c.portable(a.data() + origin, &mb, p);
        c.simd(b.data() + origin, &mb, p);
        ASSERT_EQ(a, b) << "420H bpp " << c.bpp << " flip " << flip;
      }
    ASSERT_EQ(0, memcmp(&mb, &before, sizeof(mb)));
  }
  EXPECT_TRUE(sawLess);
}

// Formula B on the reduced 16-bit form and on the compact form against the portable
// half-size writer for the same samples (luminance and chroma multiples of 4, chroma pairs
// equal): two less to one more.
TEST(DVPixels, ReducedFormWritersStayWithinTheirRounding) {
  struct Case {
    Writer411 portable411, reduced411;
    Writer420 portable420, reduced420;
    int bpp;
    bool compact;  // 32-bit values 64 bytes a block, else 16-bit at the start of rows 0-3
  } cases[] = {{DV_WriteMB411H_24, DV_WriteMB411H_24_XMMX, nullptr, nullptr, 3, false},
               {DV_WriteMB411H_24, DV_WriteMB411H_24_SSE2, nullptr, nullptr, 3, true},
               {DV_WriteMB411H_32, DV_WriteMB411H_32_SSE2, nullptr, nullptr, 4, true},
               {nullptr, nullptr, DV_WriteMB420H_24, DV_WriteMB420H_24_SSE2, 3, true},
               {nullptr, nullptr, DV_WriteMB420H_32, DV_WriteMB420H_32_SSE2, 4, true}};
  uint32_t seed = 31337;
  int seen[4] = {};
  for (int round = 0; round < 20; ++round) {
    DVMacroblockBuffer full{}, reduced16{}, compact{};
    int32_t* compactValues = reinterpret_cast<int32_t*>(&compact);
    for (int k = 0; k < 6; ++k)
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          const int32_t v = (int32_t(Next(seed) % 16384u) - 8192) & ~3;
          int16_t* row = reinterpret_cast<int16_t*>(&reduced16.block[k][8 * r]);
          row[c] = int16_t(v >> 2);
          compactValues[16 * k + 4 * r + c] = v >> 2;
          if (k < 4) {
            full.block[k][16 * r + c] = v;
          } else {
            full.block[k][16 * r + 2 * c] = full.block[k][16 * r + 2 * c + 1] = v;
          }
        }
    for (const auto& c : cases) {
      const DVMacroblockBuffer* in = c.compact ? &compact : &reduced16;
      for (int flip = 0; flip < 2; ++flip)
        for (int edge = 0; edge < (c.portable411 ? 2 : 1); ++edge) {
          const int pitch = 20 * c.bpp, h = 10, p = flip ? -pitch : pitch;
          const size_t origin = flip ? size_t(pitch) * (h - 1) : 0;
          std::vector<uint8_t> a(size_t(pitch) * h, 7), b(a);
          if (c.portable411) {
            const int step = edge ? p * 4 - 8 * c.bpp : 0;
            c.portable411(a.data() + origin, &full, p, step);
            c.reduced411(b.data() + origin, in, p, step);
          } else {
            c.portable420(a.data() + origin, &full, p);
            c.reduced420(b.data() + origin, in, p);
          }
          for (size_t i = 0; i < a.size(); ++i) {
            const int d = int(b[i]) - int(a[i]);
            ASSERT_TRUE(d >= -2 && d <= 1) << "bpp " << c.bpp << " compact " << c.compact << " at " << i << ": " << d;
            ++seen[d + 2];
          }
        }
    }
  }
  EXPECT_GT(seen[2], 0);
  EXPECT_GT(seen[1], 0);
}

// The paired members read the two chroma blocks interleaved and give the same bytes.
TEST(DVPixels, PairedChromaWritersMatchThePortableWriters) {
  using Clearing411 = void (*)(uint8_t*, DVMacroblockBuffer*, int, int);
  struct Case {
    Writer411 portable;
    Clearing411 paired;
    int bpp;
  } cases[] = {{DV_WriteMB411_24, DV_WriteMB411Pair_24_MMX, 3}, {DV_WriteMB411_32, DV_WriteMB411Pair_32_MMX, 4},
               {DV_WriteMB411_24, DV_WriteMB411Pair_24_XMMX, 3}, {DV_WriteMB411_32, DV_WriteMB411Pair_32_XMMX, 4}};
  const DVMacroblockBuffer zero{};
  uint32_t seed = 2024;
  for (int round = 0; round < 10; ++round) {
    DVMacroblockBuffer mb, paired;
    Fill(mb, seed, 8192);
    paired = mb;
    for (int k = 0; k < 64; ++k) {
      paired.block[4 + (2 * k) / 64][(2 * k) % 64] = mb.block[4][k];
      paired.block[4 + (2 * k + 1) / 64][(2 * k + 1) % 64] = mb.block[5][k];
    }
    for (const auto& c : cases)
      for (int edge = 0; edge < 2; ++edge) {
        const int pitch = 40 * c.bpp, step = edge ? pitch * 8 - 16 * c.bpp : 0;
        std::vector<uint8_t> a(size_t(pitch) * 20, 7), b(a);
        DVMacroblockBuffer work = paired;
        c.portable(a.data(), &mb, pitch, step);
        c.paired(b.data(), &work, pitch, step);
        ASSERT_EQ(a, b) << "bpp " << c.bpp << " edge " << edge;
        ASSERT_EQ(0, memcmp(&work, &zero, sizeof(zero)));
      }
  }
}

TEST(DVPixels, EdgeMacroblockIsASixteenBySixteenSquare) {
  DVMacroblockBuffer mb{};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 64; ++i) mb.block[k][i] = (k * 40 - 64) * 64;  // Y0..Y3 flat, distinct
  const int pitch = 16 * 4;
  std::vector<uint8_t> out(size_t(pitch) * 16, 0);
  DV_WriteMB411_32(out.data(), &mb, pitch, 8 * pitch - 16 * 4);
  auto g = [&](int x, int y) { return int(out[size_t(y) * pitch + 4 * x + 1]); };
  EXPECT_EQ(64, g(0, 0));
  EXPECT_EQ(104, g(8, 7));
  EXPECT_EQ(144, g(0, 8));  // line 8 holds Y2 ...
  EXPECT_EQ(184, g(15, 15));  // ... and Y3
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(255, out[size_t(y) * pitch + 4 * x + 3]);
}

// The extended MMX half-size members give 16-bit results with 4 fraction bits in rows
// 0-3: a quarter of the portable first-field values, apart from three rounding steps.
//  - Rows: constants 1 smaller (10,702, 14,845, 12,585, 8,409 for 10,703, 14,846, 12,586,
//    8,410) and shift 14 for 13. For inputs up to 2,047 the constants take off less than
//    8,192 before the shift, so each row value R' lies in [R/2 - 1, R/2 + 1/2] of the
//    portable R; a 2-4-8 column adds two rows first: [Y/2 - 2, Y/2 + 1].
//  - Columns: each product keeps only its high 16 bits. One added to an output rounds
//    it down by less than 1, one subtracted rounds it up by less than 1, and the row
//    error comes in scaled by the constant / 65,536 with the product's sign.
//  - The portable column floors once (a quarter of that: below +1/4), and its C3 is
//    13,623 for 13,622 (rows below 13,000 here: under 0.1).
// So an output lies below a quarter of the portable one by less than the number of its
// added products plus its row errors, and above it by less than the number of its
// subtracted products plus its row errors: up to 9.42 below (row 0, 8-8) and 5.30 above
// (row 2, 8-8).
struct HalfProduct {
  int constant;
  int sign;
};
struct HalfOutputTerms {
  HalfProduct product[8];
  int count;
};
constexpr int kC1 = 16069, kC2 = 15136, kC3 = 13622, kC4 = 11585, kC5 = 9102, kC6 = 6269, kC7 = 3196;
// Column products of output rows 0-3 (full rows 0, 2, 4, 6), by mode.
const HalfOutputTerms kHalfTerms[2][4] = {
    {{{{kC4, 1}, {kC4, 1}, {kC2, 1}, {kC6, 1}, {kC1, 1}, {kC3, 1}, {kC5, 1}, {kC7, 1}}, 8},
     {{{kC4, 1}, {kC4, -1}, {kC6, -1}, {kC2, 1}, {kC5, 1}, {kC1, -1}, {kC7, 1}, {kC3, 1}}, 8},
     {{{kC4, 1}, {kC4, 1}, {kC2, -1}, {kC6, -1}, {kC7, -1}, {kC5, 1}, {kC3, -1}, {kC1, 1}}, 8},
     {{{kC4, 1}, {kC4, -1}, {kC6, 1}, {kC2, -1}, {kC3, -1}, {kC7, 1}, {kC1, 1}, {kC5, 1}}, 8}},
    {{{{kC4, 1}, {kC4, 1}, {kC2, 1}, {kC6, 1}}, 4},
     {{{kC4, 1}, {kC4, -1}, {kC6, 1}, {kC2, -1}}, 4},
     {{{kC4, 1}, {kC4, -1}, {kC6, -1}, {kC2, 1}}, 4},
     {{{kC4, 1}, {kC4, 1}, {kC2, -1}, {kC6, -1}}, 4}}};

struct HalfBound {
  double below, above;
};
HalfBound HalfSizeBound(int mode, int row) {
  const double rowLow = mode ? -2.0 : -1.0, rowHigh = mode ? 1.0 : 0.5;
  const double c3 = mode ? 0.0 : 0.1, floorQuarter = 0.25;
  HalfBound b{c3, c3 + floorQuarter};
  const HalfOutputTerms& t = kHalfTerms[mode][row];
  for (int i = 0; i < t.count; ++i) {
    const double scale = t.product[i].constant / 65536.0;
    if (t.product[i].sign > 0) {
      b.below += 1.0 - rowLow * scale;
      b.above += rowHigh * scale;
    } else {
      b.below += rowHigh * scale;
      b.above += 1.0 - rowLow * scale;
    }
  }
  return b;
}

TEST(DVTransforms, ExtendedMmxHalfSizeStaysWithinItsRoundingBound) {
  EXPECT_NEAR(HalfSizeBound(0, 0).below, 9.42, 0.01);
  EXPECT_NEAR(HalfSizeBound(0, 2).above, 5.30, 0.01);
  const uint32_t seeds[] = {99, 1, 2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83};
  double mostAbove = -100.0;
  for (const uint32_t first : seeds) {
    uint32_t seed = first;
    for (int round = 0; round < 200; ++round)
      for (int mode = 0; mode < 2; ++mode) {
        int32_t p[64], x[64];
        for (int i = 0; i < 64; ++i)
          p[i] = x[i] = (i < 24 || round % 3 == 0) ? int32_t(Next(seed) % 4000) - 2000 : 0;
        (mode ? DV_IdctHalf248 : DV_IdctHalf88)(p);
        (mode ? DV_IdctHalf248_XMMX : DV_IdctHalf88_XMMX)(x);
        for (int r = 0; r < 4; ++r) {
          const HalfBound bound = HalfSizeBound(mode, r);
          int16_t v[4];
          std::memcpy(v, x + 8 * r, sizeof(v));
          for (int c = 0; c < 4; ++c) {
            const double d = v[c] - p[16 * r + c] / 4.0;
            mostAbove = std::max(mostAbove, d);
            ASSERT_TRUE(d > -bound.below && d < bound.above)
                << "seed " << first << " round " << round << " mode " << mode << " " << r << "," << c << ": " << d;
          }
        }
      }
  }
  // Rounding up of subtracted products does happen: more than the 2 once assumed.
  EXPECT_GT(mostAbove, 2.0);
}

TEST(DVTransforms, FlatBlocksAndVariantsAgree) {
  // DC only: a flat block of DC / 2 in the sample domain.
  for (int dc : {-256, -1, 0, 100, 255}) {
    int32_t b[64] = {}, s[64] = {};
    b[0] = s[0] = dc * 64;
    DV_Idct88(b);
    DV_Idct88_SSE2(s);
    for (int i = 0; i < 64; ++i) {
      ASSERT_EQ(b[0], b[i]);
      ASSERT_EQ(b[i], s[i]);
    }
    uint8_t p[3];
    DV_YCrCbToBgr(b[0], 0, 0, p);
    EXPECT_EQ(std::max(0, std::min(255, (dc >> 1) + 128)), p[1]) << dc;
  }
  // Random coefficients: the SIMD members differ from the portable ones only by the C3
  // constant and 16-bit saturation, at most 1 in the 6-fraction-bit result per 64.
  uint32_t seed = 99;
  for (int round = 0; round < 200; ++round)
    for (int mode = 0; mode < 2; ++mode) {
      int32_t b[64], s[64];
      for (int i = 0; i < 64; ++i) b[i] = s[i] = (i < 20 || round % 3 == 0) ? int32_t(Next(seed) % 4000) - 2000 : 0;
      (mode ? DV_Idct248 : DV_Idct88)(b);
      (mode ? DV_Idct248_SSE2 : DV_Idct88_SSE2)(s);
      for (int i = 0; i < 64; ++i) ASSERT_NEAR(b[i], s[i], 3) << "mode " << mode << " at " << i;
    }
  // The MMX and extended MMX members compute exactly what the SSE2 members compute,
  // also for coefficients beyond the 16-bit range (saturated first); so do the narrow
  // members from the transposed coefficients.
  for (int round = 0; round < 200; ++round)
    for (int mode = 0; mode < 2; ++mode) {
      int32_t s[64], m[64], x[64];
      alignas(16) int16_t c16[64];
      const int32_t range = round % 4 == 0 ? 80000 : 4000;
      for (int i = 0; i < 64; ++i) {
        s[i] = m[i] = x[i] = (i < 24 || round % 3 == 0) ? int32_t(Next(seed) % uint32_t(range)) - range / 2 : 0;
      }
      for (int i = 0; i < 64; ++i) c16[(i & 7) * 8 + (i >> 3)] = int16_t(std::max(-32768, std::min(32767, s[i])));
      (mode ? DV_Idct248_SSE2 : DV_Idct88_SSE2)(s);
      (mode ? DV_Idct248_MMX : DV_Idct88_MMX)(m);
      (mode ? DV_Idct248_XMMX : DV_Idct88_XMMX)(x);
      alignas(16) int16_t n16[64];
      (mode ? DV_Idct248Narrow_SSE2 : DV_Idct88Narrow_SSE2)(c16, n16);
      for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(std::max(-32768, std::min(32767, s[i])), n16[i]) << "narrow, mode " << mode << " at " << i;
        ASSERT_EQ(s[i], m[i]) << "mode " << mode << " at " << i;
        ASSERT_EQ(s[i], x[i]) << "mode " << mode << " at " << i;
      }
    }
  // Half size: the MMX members agree with the portable ones within their constants'
  // rounding, leave columns 4-7 of a luminance block alone, and give chroma its first
  // field's lines at full width.
  for (int round = 0; round < 200; ++round)
    for (int mode = 0; mode < 2; ++mode) {
      int32_t p[64], m[64], pc[64], mc[64];
      for (int i = 0; i < 64; ++i)
        p[i] = m[i] = pc[i] = mc[i] = (i < 24 || round % 3 == 0) ? int32_t(Next(seed) % 4000) - 2000 : 0;
      (mode ? DV_IdctHalf248 : DV_IdctHalf88)(p);
      (mode ? DV_IdctHalf248_MMX : DV_IdctHalf88_MMX)(m);
      (mode ? DV_Idct248 : DV_Idct88)(pc);
      (mode ? DV_IdctHalf248Chroma_MMX : DV_IdctHalf88Chroma_MMX)(mc);
      for (int r = 0; r < 8; r += 2)
        for (int c = 0; c < 8; ++c) {
          if (c < 4) {
            ASSERT_NEAR(p[8 * r + c], m[8 * r + c], 3) << "mode " << mode << " " << r << "," << c;
          }
          ASSERT_NEAR(pc[8 * r + c], mc[8 * r + c], 3) << "chroma mode " << mode << " " << r << "," << c;
        }
      int32_t untouched[64];
      for (int i = 0; i < 64; ++i) untouched[i] = i * 7 - 200;
      std::memcpy(m, untouched, sizeof(m));
      (mode ? DV_IdctHalf248_MMX : DV_IdctHalf88_MMX)(m);
      for (int r = 0; r < 8; ++r)
        for (int c = 4; c < 8; ++c) ASSERT_EQ(untouched[8 * r + c], m[8 * r + c]);
    }
  // The paired members give each chroma block what the unpaired member gives it.
  for (int round = 0; round < 50; ++round)
    for (int mode = 0; mode < 2; ++mode)
      for (int x = 0; x < 2; ++x) {
        int32_t cr[64], cb[64], pairs[128];
        for (int i = 0; i < 64; ++i) {
          cr[i] = pairs[2 * i] = int32_t(Next(seed) % 6000) - 3000;
          cb[i] = pairs[2 * i + 1] = int32_t(Next(seed) % 6000) - 3000;
        }
        (mode ? DV_Idct248_MMX : DV_Idct88_MMX)(cr);
        (mode ? DV_Idct248_MMX : DV_Idct88_MMX)(cb);
        if (x)
          (mode ? DV_Idct248Pair_XMMX : DV_Idct88Pair_XMMX)(pairs);
        else
          (mode ? DV_Idct248Pair_MMX : DV_Idct88Pair_MMX)(pairs);
        for (int i = 0; i < 64; ++i) {
          ASSERT_EQ(cr[i], pairs[2 * i]) << "mode " << mode << " at " << i;
          ASSERT_EQ(cb[i], pairs[2 * i + 1]) << "mode " << mode << " at " << i;
        }
      }
  // A 2-4-8 block without difference rows gives equal lines in both fields.
  int32_t b[64] = {};
  b[0] = 500;
  b[1] = 300;
  b[9] = -200;
  b[17] = 90;
  DV_Idct248(b);
  for (int r = 0; r < 8; r += 2)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(b[8 * r + c], b[8 * (r + 1) + c]);
  // Half size keeps the mean of neighbouring full-size outputs, first field only.
  int32_t f[64] = {}, hb[64] = {};
  for (int i = 0; i < 64; i += 3) f[i] = hb[i] = (i * 37) % 300 - 150;
  DV_Idct88(f);
  DV_IdctHalf88(hb);
  for (int r = 0; r < 8; r += 2)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR((f[8 * r + 2 * c] + f[8 * r + 2 * c + 1]) / 2.0, hb[8 * r + c], 2.0);
}

// The SSE2 half-size pair on unweighted coefficients against the portable dequantiser and
// half-size transforms: the compact result is a quarter of the portable first-field value
// of every block (chroma included) within the rounding of the weighted constants.
TEST(DVTransforms, WeightedHalfSizePairAgreesWithThePortableHalfSize) {
  DVCodecContext* ctx = nullptr;
  ASSERT_EQ(S_OK, DVCodec_Create(&ctx, 0));
  uint32_t seed = 5150;
  for (int round = 0; round < 60; ++round) {
    for (int m = 0; m < 5; ++m) {
      ctx->mb[m].qno = 4 + Next(seed) % 12;  // amplitudes of the range that pixels give
      for (int k = 0; k < 6; ++k) {
        DVBlockBuffer* b = ctx->mb[m].blocks[k];
        b->modeClass = Next(seed) % 8;
        b->dc = Next(seed) % 512;
        const int entries = round == 0 ? 0 : int(Next(seed) % 16);
        for (int j = 0; j < entries; ++j) {
          b->entry[j][0] = int32_t(Next(seed) % 3);
          b->entry[j][1] = (int32_t(Next(seed) % 10) + 1) * (Next(seed) % 2 ? 1 : -1);
        }
        b->entry[entries][0] = DV_EOB_RUN;
        b->entry[entries][1] = 0;
      }
    }
    int32_t portable[30][64] = {};
    for (int b = 0; b < 30; ++b) {
      const DVBlockBuffer* bb = ctx->mb[b / 6].blocks[b % 6];
      DV_DequantiseBlock(bb, ctx->mb[b / 6].qno, portable[b]);
      ((bb->modeClass & 4) ? DV_IdctHalf248 : DV_IdctHalf88)(portable[b]);
    }
    std::memset(ctx->work, 0x5A, sizeof(ctx->work));  // the dequantiser clears each block
    DV_DequantiseSegment_SSE2(ctx->mb, ctx->work, ctx->blockModes, ctx->qnoScaled);
    for (int b = 0; b < 30; ++b) ASSERT_EQ(ctx->mb[b / 6].blocks[b % 6]->modeClass & 4, ctx->blockModes[b]);
    int32_t* blocks = ctx->work[0].block[0];
    DV_IdctHalfRowsWeighted_SSE2(blocks);
    DV_IdctHalfColumnsWeighted_SSE2(blocks, ctx->blockModes);
    for (int b = 0; b < 30; ++b)
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          const double d = blocks[16 * b + 4 * r + c] - portable[b][16 * r + c] / 4.0;
          ASSERT_LE(d < 0 ? -d : d, 2.0) << "block " << b << " " << r << "," << c;
        }
    if (round == 0) {  // DC only: flat blocks of DC x 8
      for (int b = 0; b < 30; ++b) {
        const int32_t dc = int32_t(ctx->mb[b / 6].blocks[b % 6]->dc << 23) >> 23;
        for (int i = 0; i < 16; ++i) ASSERT_NEAR(dc * 8, blocks[16 * b + i], 1);
      }
    }
  }
  DVCodec_Destroy(ctx);
}

}  // namespace

// The 16-bit dequantiser gives the 32-bit one's values saturated to 16 bits, for every
// mode, class and number, with amplitudes large enough to saturate.
TEST(DVDequantise, SixteenBitFormIsTheSaturatedThirtyTwoBitForm) {
  uint32_t seed = 5;
  DVBlockBuffer b{};
  for (int round = 0; round < 400; ++round) {
    b.modeClass = uint32_t(round % 8);
    b.dc = Next(seed) & 0x1FF;
    const int entries = int(Next(seed) % 40);
    for (int j = 0; j < entries; ++j) {
      b.entry[j][0] = int32_t(Next(seed) % 3);
      const int32_t a = round % 2 ? int32_t(Next(seed) % 511) - 255 : int32_t(Next(seed) % 31) - 15;
      b.entry[j][1] = a;
    }
    b.entry[entries][0] = DV_EOB_RUN;
    b.entry[entries][1] = 0;
    const uint32_t qno = uint32_t(round / 8) % 16;
    int32_t wide[64] = {};
    alignas(16) int16_t narrow[64];
    std::fill(std::begin(narrow), std::end(narrow), int16_t(123));  // cleared by the call
    DV_DequantiseBlock(&b, qno, wide);
    DV_DequantiseBlock16(&b, qno, narrow);
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(std::max(-32768, std::min(32767, wide[i])), narrow[i]) << "round " << round << " at " << i;
  }
}
