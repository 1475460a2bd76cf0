// The vector form of the quantisation search's exact costs against the plain sums.
#include "dv/encodecost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "dv/encodestages.h"
#include "dv/encodetables.h"

namespace {

using dvenc::EncoderArea;
using dvenc::RunAmp;

// Lists as the classifier makes them: increasing scan positions from 1 to 63, mostly
// small amplitudes, some large, a few beyond 16,383.
void RandomLists(EncoderArea& area, std::mt19937& rng) {
  // The statistics must start at zero because the reference search adds to them.
  std::memset(&area, 0, sizeof(area));
  for (int b = 0; b < 30; ++b) {
    RunAmp* list = area.lists[b];
    const int mode = int(rng() % 2), cls = int(rng() % 4);
    // The head entry packs the mode above a two-bit class and carries the DC, here from -255 to
    // 255.
    list[0] = {uint32_t(mode * 4 + cls), int32_t(rng() % 511) - 255};
    const int density = int(rng() % 101);  // percent of the 63 positions that hold an entry
    int count = 0, last = 0;
    for (int n = 1; n < 64; ++n) {
      if (int(rng() % 100) >= density) continue;
      const uint32_t pick = rng() % 100;
      int32_t mag = pick < 70 ? int32_t(rng() % 8) + 1 : pick < 95 ? int32_t(rng() % 300) + 1
                  : pick < 99 ? int32_t(rng() % 2000) + 1 : int32_t(rng() % 100000) + 16000;
      const int32_t amp = rng() % 2 ? -mag : mag;
      // The low 16 bits hold the number of zeros since the previous entry and the bits above them
      // the area of the position. Entries at positions 1 and 5 give the second a run of 5 - 1 - 1
      // = 3.
      list[1 + count] = {uint32_t(n - last - 1) | uint32_t(dvenc::kArea[mode][dvenc::kScan[mode][n]]) << 16, amp};
      last = n;
      ++count;
    }
    // The end mark is not counted in the length. With all 63 positions filled it goes to index 64.
    list[1 + count] = {dvenc::kListEnd, 0};
    area.listLength[b] = count;
  }
}

// The search as its rules read, on the plain costs.
void ReferenceSearch(EncoderArea& area) {
  static constexpr int kShift[4] = {3, 2, 1, 0};
  // Each mask keeps the low bits of an amplitude after the shift for its class, which puts the
  // classes on one scale. For class 0 and mask 0x18, amplitude 5 becomes 40 and leaves 8: its two
  // low bits, 1, times 8.
  static constexpr int32_t kMask[4][12] = {{0, 0, 0, 8, 8, 8, 8, 0x18, 0x18, 0x38, 0x38, 0x78},
                                           {0, 0, 4, 4, 4, 4, 0xC, 0xC, 0x1C, 0x1C, 0x3C, 0x3C},
                                           {0, 2, 2, 2, 2, 6, 6, 0xE, 0xE, 0x1E, 0x1E, 0x3E},
                                           {1, 1, 3, 1, 3, 3, 7, 7, 0xF, 0xF, 0x1F, 0x1F}};
  // Maps a class and quantisation number to a column of the statistics. The shorter rows are
  // filled up with zeros that kTop keeps from being read.
  static constexpr int kMap[4][16] = {{6, 6, 5, 5, 2, 2, 1, 1, 0},
                                      {8, 7, 7, 6, 6, 5, 5, 2, 2, 1, 1, 0},
                                      {9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 2, 2, 1, 1, 0},
                                      {11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 3, 3}};
  static constexpr int kTop[4] = {8, 11, 14, 15};
  int q[5], total = 0;
  for (int mb = 0; mb < 5; ++mb) {
    int32_t* est = area.estimate[mb];
    for (int i = 0; i < 16; ++i) est[i] = 0;
    for (int k = 0; k < 6; ++k) {
      const int b = 6 * mb + k, cls = area.lists[b][0].runArea & 3;
      for (int j = 0; j < 12; ++j)
        for (int i = 1; i <= area.listLength[b]; ++i)
          area.stats[b][j] += (std::abs(area.lists[b][i].amp) << kShift[cls]) & kMask[cls][j];
      // Luminance blocks count three parts and chrominance blocks two. Numbers above the top of a
      // class add nothing for that block.
      for (int qn = 0; qn <= kTop[cls]; ++qn) est[qn] += area.stats[b][kMap[cls][qn]] * (k < 4 ? 3 : 2);
    }
    // Starts at the lowest number reached from 15 without a change in the estimate. If entries 12
    // to 15 are equal and 11 differs, the start is 12.
    q[mb] = 15;
    while (q[mb] > 0 && est[q[mb] - 1] == est[15]) --q[mb];
    total += DV_MacroblockBits(&area, mb, q[mb]);
  }
  while (total > dvenc::kSegmentBitBudget) {
    int best = -1, bestQ = 0;
    for (int mb = 0; mb < 5; ++mb) {
      if (q[mb] == 0) continue;
      // The candidate is the far end of the next level stretch. From 9, with equal estimates at 8
      // and 7 and another at 6, it is 7.
      int d = q[mb] - 1;
      while (d > 0 && area.estimate[mb][d - 1] == area.estimate[mb][d]) --d;
      // The strict comparison gives a tie to the earlier macroblock, which the fast search must do
      // as well.
      if (best < 0 || area.estimate[mb][d] < area.estimate[best][bestQ]) {
        best = mb;
        bestQ = d;
      }
    }
    if (best < 0) break;
    // Only the chosen macroblock changes, so the total is corrected by its difference. Its number
    // drops by at least one each time, so the loop ends.
    total += DV_MacroblockBits(&area, best, bestQ) - DV_MacroblockBits(&area, best, q[best]);
    q[best] = bestQ;
  }
  for (int mb = 0; mb < 5; ++mb) area.qno[mb] = q[mb];
}

const unsigned kSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 42, 99, 1234, 5678, 65535, 1u << 20};

TEST(DVEncodeCost, VectorCostsEqualThePlainSumsAtEveryNumber) {
  for (unsigned seed : kSeeds) {
    std::mt19937 rng(seed);
    EncoderArea area;
    RandomLists(area, rng);
    for (int mb = 0; mb < 5; ++mb) {
      dvenc::CostBlock blocks[6];
      for (int k = 0; k < 6; ++k) {
        const int b = 6 * mb + k;
        int32_t lowBits[dvenc::kLowBitSums];
        dvenc::PrepareCostBlock(area.lists[b], area.listLength[b], &blocks[k], lowBits);
        for (int bits = 0; bits < dvenc::kLowBitSums; ++bits) {
          // Sums the low bits of the magnitudes: for 3 bits, amplitudes 5 and -12 give 5 + 4 = 9.
          int32_t want = 0;
          for (int i = 1; i <= area.listLength[b]; ++i) want += std::abs(area.lists[b][i].amp) & ((1 << bits) - 1);
          ASSERT_EQ(want, lowBits[bits]) << "seed " << seed << " block " << b << " low bits " << bits;
        }
      }
      // Downwards as the search goes, then upwards: a kept cost never stands for other shifts.
      for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 16; ++i) {
          const int qno = pass ? i : 15 - i;
          ASSERT_EQ(DV_MacroblockBits(&area, mb, qno), dvenc::CostMacroblockBits(blocks, qno))
              << "seed " << seed << " macroblock " << mb << " QNO " << qno;
        }
    }
  }
}

TEST(DVEncodeCost, SearchChoosesWhatItsRulesChoose) {
  int lowered = 0;
  for (unsigned seed : kSeeds) {
    std::mt19937 rng(seed);
    EncoderArea fast, plain;
    RandomLists(fast, rng);
    // The copy is taken before either search runs, since both write their results into the area.
    std::memcpy(&plain, &fast, sizeof(fast));
    DV_ChooseQuantisation(&fast);
    ReferenceSearch(plain);
    EXPECT_EQ(0, std::memcmp(fast.qno, plain.qno, sizeof(fast.qno))) << "seed " << seed;
    EXPECT_EQ(0, std::memcmp(fast.stats, plain.stats, sizeof(fast.stats))) << "seed " << seed;
    EXPECT_EQ(0, std::memcmp(fast.estimate, plain.estimate, sizeof(fast.estimate))) << "seed " << seed;
    for (int q : fast.qno) lowered += q < 8;
  }
  EXPECT_GT(lowered, 10);  // the lists are dense enough for the search to step far down
}

}  // namespace
