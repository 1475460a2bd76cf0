// Exact bit costs of classified block lists at any quantisation number, worked out
// eight entries at a time. The sums are those of DV_MacroblockBits; the lists are
// turned once per segment into a form that needs no per-entry branches.
#pragma once

#include <cstdint>

#include "dv/encodestages.h"

namespace dvenc {

constexpr int kCostLanes = 8;
constexpr int kCostEntries = 64;  // 63 list entries and room to pad to a whole vector

// One block's list as magnitudes, scan positions and areas in separate rows.
struct alignas(16) CostBlock {
  uint16_t mag2[kCostEntries];  // twice the magnitude, at most 2 x 16,383 (0 in the padding)
  uint16_t pos1[kCostEntries];  // scan position + 1 (large in the padding)
  uint16_t area[kCostEntries];  // area number 0-3
  int vectors;                  // groups of eight entries in use
  int cls;                      // class 0-3
  uint32_t key;                 // quantisation shifts of the cost below (kNoCostKey: none yet)
  int bits;
};
constexpr uint32_t kNoCostKey = ~0u;

constexpr int kLowBitSums = 6;
// The block's list (header pair first, `length` entries after it, scan positions up
// to 63 as the classifier makes them) in the cost form; lowBits[k] gets the sum of
// the magnitudes' low k bits (k = 0-5).
void PrepareCostBlock(const RunAmp* list, int length, CostBlock* out, int32_t lowBits[kLowBitSums]);
// Bits of the block's entries at qno; reuses the last cost when the shifts are the same.
int CostBlockBits(CostBlock* block, int qno);
// The six blocks of a macroblock: the same value as DV_MacroblockBits.
inline int CostMacroblockBits(CostBlock* blocks, int qno) {
  int bits = 0;
  for (int k = 0; k < 6; ++k) bits += CostBlockBits(blocks + k, qno);
  return bits;
}

}  // namespace dvenc
