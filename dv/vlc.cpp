/*
 * Builds the two AC decoding tables at compile time. The next eight bits of the stream select a
 * prefix entry; its length says how many bits form the code, and its base turns the code's value
 * into an index into the symbol table. The two tables depend on each other, so a symbol cannot
 * move without its base.
 */
#include "dv/vlc.h"

#include <array>

namespace {

// i carries on from range to range, so the ranges must ascend and end at 255 for each slot to be
// filled.
constexpr std::array<DVVlcPrefix, 256> MakePrefix() {
  std::array<DVVlcPrefix, 256> t{};
  struct Range {
    int last;
    int8_t length;
    int32_t base;
  };
  // Bytes 64 to 111 begin the 4-bit codes 4 to 6; adding -2 gives symbols 2 to 4, right after 0
  // and 1 of the first range.
  constexpr Range ranges[] = {{63, 3, 0},        {111, 4, -2},     {159, 5, -9},   {191, 6, -29},
                              {207, 7, -77},     {223, 8, -181},   {239, 9, -405}, {247, 10, -885},
                              {249, 11, -1877},  {250, 12, -3877}, {251, 13, -7893}, {253, 13, -7899},
                              {255, 16, -64843}};
  int i = 0;
  for (const Range& r : ranges)
    for (; i <= r.last; ++i) t[i] = {r.length, r.base};
  return t;
}

// Codes in code order: amp > 0 stands for the pair (+amp, -amp), amp 0 for one unsigned code.
constexpr int16_t kCodes[][2] = {
    {0, 1},  {0, 2},  {-1, 0}, {1, 1},   {0, 3},   {0, 4},   {2, 1},   {1, 2},  {0, 5},   {0, 6},
    {3, 1},  {4, 1},  {0, 7},  {0, 8},   {5, 1},   {6, 1},   {2, 2},   {1, 3},  {1, 4},   {0, 9},
    {0, 10}, {0, 11}, {7, 1},  {8, 1},   {9, 1},   {10, 1},  {3, 2},   {4, 2},  {2, 3},   {1, 5},
    {1, 6},  {1, 7},  {0, 12}, {0, 13},  {0, 14},  {0, 15},  {0, 16},  {0, 17}, {11, 1},  {12, 1},
    {13, 1}, {14, 1}, {5, 2},  {6, 2},   {3, 3},   {4, 3},   {2, 4},   {2, 5},  {1, 8},   {0, 18},
    {0, 19}, {0, 20}, {0, 21}, {0, 22},  {5, 3},   {3, 4},   {3, 5},   {2, 6},  {1, 9},   {1, 10},
    {1, 11}, {0, 0},  {1, 0},  {6, 3},   {4, 4},   {3, 6},   {1, 12},  {1, 13}, {1, 14},  {2, 0},
    {3, 0},  {4, 0},  {5, 0},  {7, 2},   {8, 2},   {9, 2},   {10, 2},  {7, 3},  {8, 3},   {4, 5},
    {3, 7},  {2, 7},  {2, 8},  {2, 9},   {2, 10},  {2, 11},  {1, 15},  {1, 16}, {1, 17}};

constexpr std::array<DVRunAmp, DV_VLC_SYMBOLS> MakeSymbols() {
  std::array<DVRunAmp, DV_VLC_SYMBOLS> t{};
  int s = 0;
  for (const auto& c : kCodes) {
    // The end of block takes a single symbol, index 4 after two pairs, which must match
    // DV_VLC_EOB.
    if (c[0] < 0) {
      t[s++] = {5462, 0};
    } else if (c[1] == 0) {
      t[s++] = {c[0], 0};
    } else {
      t[s++] = {c[0], c[1]};
      t[s++] = {c[0], int16_t(-c[1])};
    }
  }
  // s == 171 here. Zero runs 6-61 from the run escape, then the long amplitudes.
  for (; s < 227; ++s) t[s] = {int16_t(s - 165), 0};
  // Even offsets from 181 are positive: 227 gives 23, 228 gives -23 and 692 gives -255.
  for (; s < DV_VLC_SYMBOLS; ++s) {
    const int amp = (s - 181) >> 1;
    t[s] = {0, int16_t(((s - 181) & 1) ? -amp : amp)};
  }
  return t;
}

constexpr auto kPrefix = MakePrefix();
constexpr auto kSymbols = MakeSymbols();
static_assert(kSymbols[4].run == 5462 && kSymbols[23].amp == 7 && kSymbols[170].run == 1 &&
              kSymbols[170].amp == -17 && kSymbols[227].amp == 23 && kSymbols[692].amp == -255);

}  // namespace

const std::array<DVVlcPrefix, 256> DV_VlcPrefix = kPrefix;
const std::array<DVRunAmp, DV_VLC_SYMBOLS> DV_VlcSymbols = kSymbols;
