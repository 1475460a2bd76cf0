/*
 * Builds frame skeletons in memory and checks their ID bytes, packs and time codes, first byte by
 * byte and then through the reading functions. Most tests start from one helper's fresh frame,
 * damage or overwrite chosen bytes, and look at the return code and at what was still read. The
 * expected offsets are written out by hand from the 80-byte block layout, so they test the address
 * functions independently.
 */
#include "dv/difframe.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// DV_InitPackSet leaves the flags at zero, so the 625 flag is set here. An `extra` of zero
// produces a frame without pack 0x64.
std::vector<uint8_t> Skeleton(bool is625, uint32_t extra = 0) {
  DVPackSet ps;
  DV_InitPackSet(&ps, 0, is625);
  ps.flags = is625 ? 1 : 0;
  ps.vauxExtra = extra;
  // The 0xAB fill makes bytes that the builder did not write recognisable; the layout test uses it
  // to see that video data is untouched.
  std::vector<uint8_t> f(ps.sequences * DV_SEQUENCE_BYTES, 0xAB);
  EXPECT_EQ(int(ps.sequences), DV_BuildFrameSkeleton(&ps, f.data()));
  return f;
}

TEST(DVFrame, BlockAddresses) {
  uint8_t seq[DV_SEQUENCE_BYTES];
  EXPECT_EQ(seq + 240, DV_VauxBlock(seq, 0));
  EXPECT_EQ(seq + 400, DV_VauxBlock(seq, 2));
  EXPECT_EQ(nullptr, DV_VauxBlock(seq, 3));
  EXPECT_EQ(seq + 480 + 1280 * 8, DV_AudioBlock(seq, 8));
  EXPECT_EQ(nullptr, DV_AudioBlock(seq, -1));
  EXPECT_EQ(nullptr, DV_AudioBlock(seq, 9));
  // Video block 134 is the last of audio group 8 (134 = 15 * 8 + 14). It starts at 560 + 10240 +
  // 1120 = 11920, leaving exactly 80 bytes in the 12000-byte sequence.
  EXPECT_EQ(seq + 560 + 1280 * 8 + 80 * 14, DV_VideoBlock(seq, 134));
}

TEST(DVFrame, SkeletonLayoutOfBothSystems) {
  for (bool is625 : {false, true}) {
    std::vector<uint8_t> f = Skeleton(is625);
    const int n = is625 ? 12 : 10;
    EXPECT_EQ(is625 ? 0xBF : 0x3F, f[3]);
    EXPECT_EQ(S_OK, DV_CheckFrame(f.data(), f.size()));
    for (int i = 0; i < n; ++i) {
      const uint8_t* s = f.data() + i * DV_SEQUENCE_BYTES;
      EXPECT_EQ(0x1F, s[0]);
      // The sequence number fills the high four bits and the low four are 7: sequence 11 gives
      // 183, or 0xB7.
      EXPECT_EQ(16 * i + 7, s[1]);
      EXPECT_EQ(0x68, s[4]);
      EXPECT_EQ(0x78, s[7]);
      EXPECT_EQ(0xFF, s[79]);
      // Subcode sync block 3 of block 0 carries the time code in both halves.
      const uint8_t* sync3 = s + 80 + 3 + 24;
      // The top bit marks the first half of the frame, so the byte is 0xFF there and 0x7F in the
      // second half.
      EXPECT_EQ((i < n / 2 ? 0x80 : 0x00) | 0x7F, sync3[0]);
      EXPECT_EQ(0xF3, sync3[1]);
      EXPECT_EQ(0x13, sync3[3]);
      EXPECT_EQ(0xC08080C0u, DV_PackData(sync3 + 3));
      // Sync block 4 is a time code only in the first half.
      EXPECT_EQ(i < n / 2 ? 0x13 : 0xFF, s[80 + 3 + 32 + 3]);
      for (int k = 0; k < 9; ++k) {
        const uint8_t* a = DV_AudioBlock(s, k);
        EXPECT_EQ(0x7F, a[0]);
        EXPECT_EQ(k, a[2]);
        // Sample data starts at byte 8, after three ID bytes and a five-byte pack, and a skeleton
        // holds silence.
        EXPECT_EQ(0, a[8]);
        const uint8_t* v = a + 80;
        EXPECT_EQ(0x9F, v[0]);
        EXPECT_EQ(15 * k, v[2]);
        EXPECT_EQ(0xAB, v[3]);  // video left alone
      }
      // The main packs change place with the parity of the sequence: audio block 3 and VAUX block
      // 2, pack 9, in even ones; block 0 and pack 0 in odd ones.
      const int k0 = (i & 1) ? 0 : 3;
      EXPECT_EQ(0x50, DV_AudioBlock(s, k0)[3]);
      EXPECT_EQ(0xC0C01F40u, DV_PackData(DV_AudioBlock(s, k0) + 3));
      EXPECT_EQ(0x51, DV_AudioBlock(s, k0 + 1)[3]);
      const uint8_t* main = DV_VauxBlock(s, (i & 1) ? 0 : 2) + 3 + 5 * ((i & 1) ? 0 : 9);
      EXPECT_EQ(0x60, main[0]);
      EXPECT_EQ(0x61, main[5]);
      EXPECT_EQ(0xFF, main[20]);  // no pack 0x64 without a value
    }
    DVFramePackInfo info;
    EXPECT_EQ(S_OK, DV_ReadFramePacks(f.data(), &info));
    EXPECT_EQ(is625 ? 0xFFE0FFFFu : 0xFFC0FFFFu, info.vauxSource);
    EXPECT_EQ(is625 ? 0xFFF5C83Fu : 0xFFF4C83Fu, info.vauxControl);
    EXPECT_EQ(0xC0C01F40u, info.aauxSource1);
    EXPECT_EQ(0xFFA0FF3Fu, info.aauxControl2);
    EXPECT_EQ(0u, info.vauxExtra);
    uint32_t tc = 0;
    EXPECT_EQ(S_OK, DV_ReadTimeCode(f.data(), !is625, &tc));
    EXPECT_EQ(0xC08080C0u, tc);
  }
}

// The field mode sets bits 6, 4 and 3 of PC3, which is what the mask 0x58 covers: 0x50 for mode 0
// and 0x18 for mode 1. The other modes tried, 7 and 2, set all three bits. Bit 0 follows the
// system.
TEST(DVFrame, InitPackSetFieldModes) {
  struct Case {
    int mode;
    bool is625;
    uint32_t pc3;
  } cases[] = {{0, true, 0xF5}, {0, false, 0xF4}, {1, true, 0xBD}, {1, false, 0xBC}, {7, true, 0xFD}, {2, false, 0xFC}};
  for (const Case& c : cases) {
    DVPackSet ps;
    DV_InitPackSet(&ps, c.mode, c.is625);
    EXPECT_EQ(c.pc3, (ps.vauxControl >> 16) & 0xFF);
    EXPECT_EQ(0xFFu, ps.vauxControl >> 24);
    EXPECT_EQ(0x3Fu, ps.vauxControl & 0xFF);
    EXPECT_EQ(0x00580000u, ps.vauxControlMask);
    EXPECT_EQ(c.is625 ? 12u : 10u, ps.sequences);
    EXPECT_EQ(0u, ps.flags);
  }
}

TEST(DVFrame, ReadFramePacksRejectsNonDifAndStopsEarly) {
  std::vector<uint8_t> f = Skeleton(false);
  DVFramePackInfo info;
  f[1] = 0x17;  // sequence 1 in the first block
  EXPECT_EQ(DV_E_NOTDIF, DV_ReadFramePacks(f.data(), &info));
  f = Skeleton(true);
  f[1] = 0x07;
  EXPECT_EQ(S_OK, DV_ReadFramePacks(f.data(), &info));
  // A damaged VAUX block ID where the main packs stand.
  f = Skeleton(false);
  // Sequence 2 is even, so its main packs are in VAUX block 2; byte 2 of the ID is the block
  // number.
  DV_VauxBlock(f.data() + 2 * DV_SEQUENCE_BYTES, 2)[2] = 1;
  EXPECT_EQ(DV_E_NOTDIF, DV_ReadFramePacks(f.data(), &info));
  // Damaged audio IDs in sequence 3: the second half is never reached.
  f = Skeleton(false);
  // 0x9F is the first ID byte of a video block, placed where odd sequence 3 keeps its audio source
  // pack.
  DV_AudioBlock(f.data() + 3 * DV_SEQUENCE_BYTES, 0)[0] = 0x9F;
  EXPECT_EQ(S_FALSE, DV_ReadFramePacks(f.data(), &info));
  EXPECT_EQ(0xC0C01F40u, info.aauxSource1);
  // `info` is not initialised in this test, so the zero has to come from the reader.
  EXPECT_EQ(0u, info.aauxSource2);
}

TEST(DVFrame, FirstPackWinsForFramePacksLastForPackSet) {
  std::vector<uint8_t> f = Skeleton(true, 0x12345678);
  // Change VAUX SOURCE in the last sequence only.
  uint8_t* last = DV_VauxBlock(f.data() + 11 * DV_SEQUENCE_BYTES, 0) + 3;
  DV_WritePack(last, 0x60, 0x11111111);
  DVFramePackInfo info;
  EXPECT_EQ(S_OK, DV_ReadFramePacks(f.data(), &info));
  EXPECT_EQ(0xFFE0FFFFu, info.vauxSource);
  EXPECT_EQ(0x12345678u, info.vauxExtra);
  DVPackSet ps;
  DV_ReadPackSet(&ps, f.data(), true);
  EXPECT_EQ(0x11111111u, ps.vauxSource);
  EXPECT_EQ(0x12345678u, ps.vauxExtra);
  EXPECT_EQ(1u, ps.flags);
  EXPECT_EQ(12u, ps.sequences);
}

TEST(DVFrame, ReadFramePacksStopsAfterTheFirstSequenceOfTheSecondHalf) {
  // The nonzero extra value puts pack 0x64 into the frame, which is needed to make up the seven
  // packs.
  std::vector<uint8_t> f = Skeleton(false, 0x01020304);
  // Garbage VAUX IDs after sequence 5 are not reached once all seven packs are in.
  DV_VauxBlock(f.data() + 6 * DV_SEQUENCE_BYTES, 2)[0] = 0;
  DVFramePackInfo info;
  EXPECT_EQ(S_OK, DV_ReadFramePacks(f.data(), &info));
  EXPECT_EQ(0xC0C01F40u, info.aauxSource2);
}

TEST(DVFrame, UpdateVauxPacksMergesUnderTheMasks) {
  std::vector<uint8_t> f = Skeleton(false);
  std::vector<uint8_t> before = f;
  DVPackSet ps;
  DV_InitPackSet(&ps, 1, false);
  ps.vauxExtra = 0xAABBCCDD;
  ps.vauxExtraMask = 0x0000FFFF;
  DV_UpdateVauxPacks(&ps, f.data());
  DVFramePackInfo info;
  DV_ReadFramePacks(f.data(), &info);
  // 0xF4 keeps its bits outside 0x58, giving 0xA4, and takes 0x18 from the new 0xBC, which yields
  // 0xBC.
  EXPECT_EQ(0xFFBCC83Fu, info.vauxControl);  // PC3 bits 6, 4, 3 from the new mode
  // The missing pack counts as all ones, so the unmasked upper half stays 0xFFFF.
  EXPECT_EQ(0xFFFFCCDDu, info.vauxExtra);
  int changed = 0;
  for (size_t i = 0; i < f.size(); ++i) changed += f[i] != before[i];
  // In pack 0x64 the header and two data bytes change.
  EXPECT_EQ(10 * 4, changed);  // one control byte and three pack-0x64 bytes per sequence
}

TEST(DVFrame, TimeCodeSearch) {
  std::vector<uint8_t> f = Skeleton(false);
  // Wipes the pack header in all six sync blocks of both subcode blocks, so that no time code is
  // left in any sequence.
  for (int i = 0; i < 10; ++i)
    for (int sb = 0; sb < 2; ++sb)
      for (int j = 0; j < 6; ++j) f[i * DV_SEQUENCE_BYTES + 80 * (1 + sb) + 3 + 8 * j + 3] = 0xFF;
  uint32_t tc = 7;
  EXPECT_EQ(DV_E_NOTFOUND, DV_ReadTimeCode(f.data(), true, &tc));
  // A failed search must leave the caller's value alone.
  EXPECT_EQ(7u, tc);
  // Sync block 4 of a second-half sequence is not looked at; sync block 3 is.
  uint8_t* s7 = f.data() + 7 * DV_SEQUENCE_BYTES;
  DV_WritePack(s7 + 160 + 3 + 32 + 3, 0x13, 0x01020304);
  EXPECT_EQ(DV_E_NOTFOUND, DV_ReadTimeCode(f.data(), true, &tc));
  DV_WritePack(s7 + 160 + 3 + 24 + 3, 0x13, 0x05060708);
  EXPECT_EQ(S_OK, DV_ReadTimeCode(f.data(), true, &tc));
  EXPECT_EQ(0x05060708u, tc);
}

TEST(DVFrame, CheckFrameSizes) {
  std::vector<uint8_t> f = Skeleton(false);
  // Starts with the wrong answer, so the check below proves that the function wrote it.
  bool is625 = true;
  EXPECT_EQ(S_OK, DV_CheckFrame(f.data(), f.size(), &is625));
  EXPECT_FALSE(is625);
  EXPECT_EQ(DV_E_NOTDIF, DV_CheckFrame(f.data(), f.size() - 1));
  // 144000 is a valid size for 625/50, but the header says 525/60, and the two must agree.
  EXPECT_EQ(DV_E_NOTDIF, DV_CheckFrame(f.data(), 144000));
  EXPECT_EQ(DV_E_NOTDIF, DV_CheckFrame(f.data(), 10));
  EXPECT_EQ(DV_E_NOTDIF, DV_CheckFrame(nullptr, 120000));
}

}  // namespace
