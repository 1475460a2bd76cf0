// The AC code tables of DV video.
#pragma once

#include <array>
#include <cstdint>

struct DVVlcPrefix {
  int8_t length;  // code length including the sign bit
  int32_t base;   // symbol = code value + base
};
struct DVRunAmp {
  int16_t run;    // 5462 for the end of block
  int16_t amp;
};

// First-level table, indexed by the next 8 bits.
extern const std::array<DVVlcPrefix, 256> DV_VlcPrefix;
constexpr int DV_VLC_SYMBOLS = 693;
constexpr int DV_VLC_EOB = 4;
extern const std::array<DVRunAmp, DV_VLC_SYMBOLS> DV_VlcSymbols;
