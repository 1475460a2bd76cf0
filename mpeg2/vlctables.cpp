/*
 * Keeps the variable-length codes of intra blocks as constant data. The run/level codes are
 * written as a list and spread at compile time into a grid that both accessors read: one hands out
 * the whole grid, the other checks its arguments first. Pairs the list lacks stay zero, and that
 * zero length tells the caller to use the escape.
 */
#include "mpeg2/vlctables.h"

#include <cstddef>

// The index is the size. Codes sit in the low bits, so leading zeros show only in the length: size
// 1 is {0x0, 2}, written 00, and size 5 is {0xE, 4}, written 1110.
const Mpeg2Code kMpeg2DcSizeLuma[12] = {{0x4, 3}, {0x0, 2}, {0x1, 2}, {0x5, 3}, {0x6, 3}, {0xE, 4},
                                        {0x1E, 5}, {0x3E, 6}, {0x7E, 7}, {0xFE, 8}, {0x1FE, 9}, {0x1FF, 9}};
const Mpeg2Code kMpeg2DcSizeChroma[12] = {{0x0, 2}, {0x1, 2}, {0x2, 2}, {0x6, 3}, {0xE, 4}, {0x1E, 5},
                                          {0x3E, 6}, {0x7E, 7}, {0xFE, 8}, {0x1FE, 9}, {0x3FE, 10}, {0x3FF, 10}};

namespace {

struct Entry {
  uint8_t run, level, length;
  uint16_t bits;
};

// Table zero, every pair but the first-coefficient form of (0, 1), which
// intra blocks do not use (their DC is coded apart).
constexpr Entry kTableZero[] = {
    {0, 1, 2, 0x3},    {1, 1, 3, 0x3},    {0, 2, 4, 0x4},    {2, 1, 4, 0x5},    {0, 3, 5, 0x5},
    {4, 1, 5, 0x6},    {3, 1, 5, 0x7},    {7, 1, 6, 0x4},    {6, 1, 6, 0x5},    {1, 2, 6, 0x6},
    {5, 1, 6, 0x7},    {2, 2, 7, 0x4},    {9, 1, 7, 0x5},    {0, 4, 7, 0x6},    {8, 1, 7, 0x7},
    {13, 1, 8, 0x20},  {0, 6, 8, 0x21},   {12, 1, 8, 0x22},  {11, 1, 8, 0x23},  {3, 2, 8, 0x24},
    {1, 3, 8, 0x25},   {0, 5, 8, 0x26},   {10, 1, 8, 0x27},  {16, 1, 10, 0x8},  {5, 2, 10, 0x9},
    {0, 7, 10, 0xA},   {2, 3, 10, 0xB},   {1, 4, 10, 0xC},   {15, 1, 10, 0xD},  {14, 1, 10, 0xE},
    {4, 2, 10, 0xF},   {0, 11, 12, 0x10}, {8, 2, 12, 0x11},  {4, 3, 12, 0x12},  {0, 10, 12, 0x13},
    {2, 4, 12, 0x14},  {7, 2, 12, 0x15},  {21, 1, 12, 0x16}, {20, 1, 12, 0x17}, {0, 9, 12, 0x18},
    {19, 1, 12, 0x19}, {18, 1, 12, 0x1A}, {1, 5, 12, 0x1B},  {3, 3, 12, 0x1C},  {0, 8, 12, 0x1D},
    {6, 2, 12, 0x1E},  {17, 1, 12, 0x1F}, {10, 2, 13, 0x10}, {9, 2, 13, 0x11},  {5, 3, 13, 0x12},
    {3, 4, 13, 0x13},  {2, 5, 13, 0x14},  {1, 7, 13, 0x15},  {1, 6, 13, 0x16},  {0, 15, 13, 0x17},
    {0, 14, 13, 0x18}, {0, 13, 13, 0x19}, {0, 12, 13, 0x1A}, {26, 1, 13, 0x1B}, {25, 1, 13, 0x1C},
    {24, 1, 13, 0x1D}, {23, 1, 13, 0x1E}, {22, 1, 13, 0x1F}, {0, 31, 14, 0x10}, {0, 30, 14, 0x11},
    {0, 29, 14, 0x12}, {0, 28, 14, 0x13}, {0, 27, 14, 0x14}, {0, 26, 14, 0x15}, {0, 25, 14, 0x16},
    {0, 24, 14, 0x17}, {0, 23, 14, 0x18}, {0, 22, 14, 0x19}, {0, 21, 14, 0x1A}, {0, 20, 14, 0x1B},
    {0, 19, 14, 0x1C}, {0, 18, 14, 0x1D}, {0, 17, 14, 0x1E}, {0, 16, 14, 0x1F}, {0, 40, 15, 0x10},
    {0, 39, 15, 0x11}, {0, 38, 15, 0x12}, {0, 37, 15, 0x13}, {0, 36, 15, 0x14}, {0, 35, 15, 0x15},
    {0, 34, 15, 0x16}, {0, 33, 15, 0x17}, {0, 32, 15, 0x18}, {1, 14, 15, 0x19}, {1, 13, 15, 0x1A},
    {1, 12, 15, 0x1B}, {1, 11, 15, 0x1C}, {1, 10, 15, 0x1D}, {1, 9, 15, 0x1E},  {1, 8, 15, 0x1F},
    {1, 18, 16, 0x10}, {1, 17, 16, 0x11}, {1, 16, 16, 0x12}, {1, 15, 16, 0x13}, {6, 3, 16, 0x14},
    {16, 2, 16, 0x15}, {15, 2, 16, 0x16}, {14, 2, 16, 0x17}, {13, 2, 16, 0x18}, {12, 2, 16, 0x19},
    {11, 2, 16, 0x1A}, {31, 1, 16, 0x1B}, {30, 1, 16, 0x1C}, {29, 1, 16, 0x1D}, {28, 1, 16, 0x1E},
    {27, 1, 16, 0x1F},
};

constexpr Mpeg2AcGrid MakeGrid() {
  Mpeg2AcGrid g{};
  // {1, 18, 16, 0x10} becomes code[1][18] = {0x10, 16}. A run above 31 or a level above 40 in the
  // list would stop the build, as a constant expression cannot write outside an array.
  for (const Entry& e : kTableZero) g.code[e.run][e.level] = {e.bits, e.length};
  return g;
}

}  // namespace

// Made by the compiler, so the encoder's lookups need no guard.
constexpr Mpeg2AcGrid kMpeg2AcGrid = MakeGrid();

const Mpeg2AcGrid& Mpeg2_AcGrid() { return kMpeg2AcGrid; }

Mpeg2Code Mpeg2_AcCode(int run, int level) {
  // The level is a magnitude, so a negative one gets the empty code. (0, 41) ends here; (2, 6)
  // passes but finds an unfilled cell, with the same result.
  if (run < 0 || run >= kMpeg2TableRuns || level <= 0 || level >= kMpeg2TableLevels) return {0, 0};
  return kMpeg2AcGrid.code[run][level];
}
