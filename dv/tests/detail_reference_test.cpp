// Encoded and decoded frames of detailed pictures stay exactly what they were when
// these hashes were taken: a change of speed must never change a bit.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "dv/codeccontext.h"
#include "dv/difframe.h"
#include "dv/encodekernels_sets.h"
#include "dv/tests/detailpictures.h"

namespace {

// Set numbers 0 to 3 are cast to DVKernelSetId and index the arrays below, so a change here needs
// matching rows in the included hash table.
constexpr int kSets = 4;

// One row holds the hashes of one picture kind in one system. Rows are filled by position, so the
// field order must agree with the hash table and with the row printed on a mismatch.
struct Reference {
  DVDetailKind kind;
  bool is625;
  uint64_t encode[kSets][2];  // per kernel set: from 24-bit and from 32-bit pixels
  uint64_t decode[kSets];     // per kernel set: full and half size, 24 and 32 bits, of the portable frame
};

// clang-format off
const Reference kReferences[] = {
#include "dv/tests/detail_reference_hashes.inc"
};
// clang-format on

class DVDetailReference : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, DVCodec_Create(&ctx_, 1)); }
  void TearDown() override { DVCodec_Destroy(ctx_); }

  // Returns the hash of one encoded frame. `keep` may be null; otherwise it receives a copy of the
  // frame for later decoding.
  uint64_t Encode(int set, bool is625, int bpp, const std::vector<uint8_t>& pixels, std::vector<uint8_t>* keep) {
    const int slot = is625 ? (bpp == 3 ? DV_SLOT_ENCODE625_24 : DV_SLOT_ENCODE625_32)
                           : (bpp == 3 ? DV_SLOT_ENCODE525_24 : DV_SLOT_ENCODE525_32);
    // The fixed fill makes bytes that a kernel leaves unwritten hash the same in each run, and
    // shows up if a kernel starts or stops writing some of them.
    std::vector<uint8_t> frame(is625 ? 144000 : 120000, 0xA5);
    DV_EncodeKernelSet(DVKernelSetId(set)).slot[slot](ctx_, frame.data(), const_cast<uint8_t*>(pixels.data()),
                                                      720 * bpp);
    if (keep) *keep = frame;
    return DVHashBytes(frame.data(), frame.size());
  }

  // Decodes one frame four ways and chains the pictures into a single hash, so the order of the
  // slot table is part of the reference value.
  uint64_t Decode(int set, bool is625, std::vector<uint8_t>& frame) {
    const int rows = is625 ? 576 : 480;
    const int slots[4][2] = {{DV_SLOT_DECODE525_24, DV_SLOT_DECODE625_24}, {DV_SLOT_DECODE525_32, DV_SLOT_DECODE625_32},
                             {DV_SLOT_DECODE525H_24, DV_SLOT_DECODE625H_24}, {DV_SLOT_DECODE525H_32, DV_SLOT_DECODE625H_32}};
    // An empty range hands back the default starting value, which seeds the chain.
    uint64_t hash = DVHashBytes(nullptr, 0);
    for (int i = 0; i < 4; ++i) {
      const bool half = i >= 2;
      // The low bit of i picks the pixel size and i >= 2 the half size: i = 3 in 625/50 is 360 x
      // 288 at 4 bytes, 414720 bytes.
      const int bpp = i % 2 ? 4 : 3;
      const int width = half ? 360 : 720, height = half ? rows / 2 : rows;
      std::vector<uint8_t> pixels(size_t(width) * height * bpp, 0x5A);
      DV_DecodeKernelSet(DVKernelSetId(set)).slot[slots[i][is625 ? 1 : 0]](ctx_, frame.data(), pixels.data(),
                                                                             width * bpp);
      hash = DVHashBytes(pixels.data(), pixels.size(), hash);
    }
    return hash;
  }

  DVCodecContext* ctx_ = nullptr;
};

TEST_F(DVDetailReference, EveryKernelSetEncodesAndDecodesDetailedPicturesAsBefore) {
  // Four kinds in two systems need eight rows. This checks the number of rows, not which pictures
  // they name.
  ASSERT_EQ(std::size(kReferences), std::size(kDVDetailKinds) * 2);
  for (const Reference& ref : kReferences) {
    const int rows = ref.is625 ? 576 : 480;
    const unsigned variant = ref.is625 ? 1 : 0;
    const std::vector<uint8_t> bgr = DVDetailPicture(ref.kind, rows, 3, variant);
    const std::vector<uint8_t> bgra = DVDetailPicture(ref.kind, rows, 4, variant);
    Reference got = {ref.kind, ref.is625, {}, {}};
    // Filled by the portable set's 32-bit encode and then decoded by all four sets. The encode
    // loop therefore has to finish first, and a changed portable encoder shifts the decode hashes
    // of all sets too.
    std::vector<uint8_t> portableFrame;
    for (int set = 0; set < kSets; ++set) {
      got.encode[set][0] = Encode(set, ref.is625, 3, bgr, nullptr);
      got.encode[set][1] = Encode(set, ref.is625, 4, bgra, set == DV_SET_PORTABLE ? &portableFrame : nullptr);
    }
    for (int set = 0; set < kSets; ++set) got.decode[set] = Decode(set, ref.is625, portableFrame);
    bool same = true;
    for (int set = 0; set < kSets; ++set) {
      const char* what = DVDetailKindName(ref.kind);
      const char* sys = ref.is625 ? "625/50" : "525/60";
      EXPECT_EQ(ref.encode[set][0], got.encode[set][0]) << what << " " << sys << " set " << set << " from 24 bits";
      EXPECT_EQ(ref.encode[set][1], got.encode[set][1]) << what << " " << sys << " set " << set << " from 32 bits";
      EXPECT_EQ(ref.decode[set], got.decode[set]) << what << " " << sys << " decoded by set " << set;
      // EXPECT does not stop the test, so this flag gathers the result over all sets while each
      // mismatch is still reported by itself.
      same = same && ref.encode[set][0] == got.encode[set][0] && ref.encode[set][1] == got.encode[set][1] &&
             ref.decode[set] == got.decode[set];
    }
    // Prints the new hashes laid out like a table row, with the kind given by its display name.
    if (!same) {
      std::printf("now: {%s, %s, {", DVDetailKindName(ref.kind), ref.is625 ? "true" : "false");
      // The separator after the last set closes the encode array and opens the decode array.
      for (int set = 0; set < kSets; ++set)
        std::printf("{0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull}%s", got.encode[set][0], got.encode[set][1],
                    set + 1 < kSets ? ", " : "}, {");
      for (int set = 0; set < kSets; ++set)
        std::printf("0x%016" PRIx64 "ull%s", got.decode[set], set + 1 < kSets ? ", " : "}},\n");
    }
  }
}

// The pictures are detailed enough to make the encoder work: segments of every kind
// leave number 15 (a flat picture would not) and the generator gives the same bytes twice.
TEST_F(DVDetailReference, PicturesAreDetailedAndRepeatable) {
  for (DVDetailKind kind : kDVDetailKinds) {
    const auto a = DVDetailPicture(kind, 480, 4, 0);
    EXPECT_EQ(a, DVDetailPicture(kind, 480, 4, 0)) << DVDetailKindName(kind);
    // Another variant must change the bytes; otherwise the 525/60 and 625/50 rows would differ in
    // little but height.
    EXPECT_NE(a, DVDetailPicture(kind, 480, 4, 1)) << DVDetailKindName(kind);
    std::vector<uint8_t> frame(120000);
    DV_EncodeKernelSet(DV_SET_SSE2).slot[DV_SLOT_ENCODE525_32](ctx_, frame.data(), const_cast<uint8_t*>(a.data()),
                                                               720 * 4);
    int below15 = 0;
    // Ten sequences of 135 video blocks make 1350 blocks. The number sits in the low four bits of
    // byte 3, after the three ID bytes, and more than 675 blocks must have it below 15.
    for (int s = 0; s < 10; ++s)
      for (int v = 0; v < 135; ++v) below15 += (DV_VideoBlock(frame.data() + DV_SEQUENCE_BYTES * s, v)[3] & 15) < 15;
    EXPECT_GT(below15, 1350 / 2) << DVDetailKindName(kind);
  }
}

}  // namespace
