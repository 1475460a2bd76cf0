// The SSE2 full-size decode takes other paths by where its picture lies and by the
// processor: pixels streamed past the caches into a cache-line-aligned picture, and the
// segment's inverse DCTs two blocks at a time with AVX2. Every path gives the same
// bytes as the plain one.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "dv/codeccontext.h"
#include "dv/decode.h"
#include "dv/encodekernels_sets.h"
#include "dv/idct_sse2.h"
#include "dv/tests/detailpictures.h"
#include "kernel/base/qzcpu.h"

namespace {

class DVDecodePaths : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, DVCodec_Create(&ctx_, 1)); }
  void TearDown() override { DVCodec_Destroy(ctx_); }

  std::vector<uint8_t> EncodedDetail(DVDetailKind kind, bool is625) {
    const std::vector<uint8_t> bgra = DVDetailPicture(kind, is625 ? 576 : 480, 4, is625 ? 1 : 0);
    std::vector<uint8_t> frame(is625 ? 144000 : 120000);
    DV_EncodeKernelSet(DV_SET_SSE2).slot[is625 ? DV_SLOT_ENCODE625_32 : DV_SLOT_ENCODE525_32](
        ctx_, frame.data(), const_cast<uint8_t*>(bgra.data()), 720 * 4);
    return frame;
  }

  // The picture decoded into storage at `offset` bytes past a cache line, rows from the
  // top (stride > 0) or from the bottom (stride < 0); returned top row first.
  std::vector<uint8_t> Decode(int set, bool is625, int bpp, std::vector<uint8_t>& frame, size_t offset, bool bottomUp) {
    const int rows = is625 ? 576 : 480;
    const size_t bytes = size_t(720) * rows * bpp;
    std::vector<uint8_t> storage(bytes + 128, 0x5A);
    uint8_t* picture = storage.data() + (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64 + offset;
    const int slot = is625 ? (bpp == 3 ? DV_SLOT_DECODE625_24 : DV_SLOT_DECODE625_32)
                           : (bpp == 3 ? DV_SLOT_DECODE525_24 : DV_SLOT_DECODE525_32);
    const int stride = 720 * bpp;
    DV_DecodeKernelSet(DVKernelSetId(set)).slot[slot](ctx_, frame.data(), picture, bottomUp ? -stride : stride);
    std::vector<uint8_t> topDown(bytes);
    for (int y = 0; y < rows; ++y)
      std::memcpy(&topDown[size_t(y) * stride], picture + size_t(bottomUp ? rows - 1 - y : y) * stride, stride);
    return topDown;
  }

  DVCodecContext* ctx_ = nullptr;
};

TEST_F(DVDecodePaths, AlignedAndUnalignedPicturesDecodeToTheSameBytes) {
  struct Case {
    size_t offset;
    bool bottomUp;
  };
  const Case cases[] = {{0, false}, {0, true}, {16, false}, {32, true}, {4, true}};
  for (DVDetailKind kind : kDVDetailKinds)
    for (bool is625 : {false, true}) {
      std::vector<uint8_t> frame = EncodedDetail(kind, is625);
      for (int bpp : {3, 4}) {
        // Off the cache lines the pixels are stored as they always were.
        const std::vector<uint8_t> expected = Decode(DV_SET_SSE2, is625, bpp, frame, 8, false);
        for (const Case& c : cases)
          EXPECT_TRUE(Decode(DV_SET_SSE2, is625, bpp, frame, c.offset, c.bottomUp) == expected)
              << DVDetailKindName(kind) << (is625 ? " 625/50 " : " 525/60 ") << bpp * 8 << " bits, offset "
              << c.offset << (c.bottomUp ? " bottom-up" : " top-down");
      }
    }
}

// Random segments of coefficients: every mix of flat, 8-8 and 2-4-8 blocks (odd and
// even counts of each), amplitudes up to the saturation bounds.
TEST(DVIdctSegmentAvx2, MatchesTheSse2TransformsBlockByBlock) {
  if (!(QzGetCPUSupport(QZCPU_AVX2) & QZCPU_AVX2)) GTEST_SKIP() << "no AVX2 on this processor";
  for (uint32_t seed : {1u, 2u, 3u, 17u, 99u, 2024u, 31337u, 65521u}) {
    std::mt19937 rng(seed);
    DVSegmentCoefficients segment;
    std::memset(&segment, 0, sizeof(segment));
    for (int b = 0; b < 30; ++b) {
      const uint32_t kind = rng() % 3;
      segment.acCount[b] = uint8_t(kind == 0 ? 0 : 1 + rng() % 60);
      segment.mode248[b] = uint8_t(kind == 2 ? 4 : 0);
      const int range = (rng() % 4 == 0) ? 32768 : 2048;
      segment.block[b][0] = int16_t(64 * (int(rng() % 512) - 256));
      if (kind == 0) continue;
      for (int i = 1; i < 64; ++i)
        if (rng() % 3 == 0) segment.block[b][i] = int16_t(int(rng() % (2 * range)) - range);
    }
    alignas(16) int16_t got[30 * 64], want[30 * 64];
    DV_IdctSegmentNarrow_AVX2(&segment, got);
    for (int b = 0; b < 30; ++b) {
      int16_t* out = want + 64 * b;
      if (segment.acCount[b] == 0)
        dv_sse2::FillFlatNarrow(out, uint32_t(segment.block[b][0] / 64));
      else if (segment.mode248[b])
        dv_sse2::Idct248Narrow(segment.block[b], out);
      else
        dv_sse2::Idct88Narrow(segment.block[b], out);
    }
    for (int b = 0; b < 30; ++b)
      ASSERT_EQ(0, std::memcmp(got + 64 * b, want + 64 * b, 128)) << "seed " << seed << ", block " << b;
  }
}

}  // namespace
