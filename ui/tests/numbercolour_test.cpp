/*
 * Checks how typed text becomes a number within limits, how four integer channels become a float
 * pixel and which mode numbers count as text searches. The cases share no state, so they can run
 * in any order.
 */
#include "ui/controls/numbercolour.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberText, TypedNumbersWithinLimits) {
  struct Row {
    const wchar_t* text;
    // With 1 a number outside 0.1 to 1.0 moves to the nearer limit, so "5" gives 1.0; with 0 the
    // same text falls back to the default 0.3.
    DWORD flags;
    double expected;
  } rows[] = {
      {L"0.5", 1, 0.5},    {L"  0.25 ", 1, 0.25}, {L"0,75", 1, 0.75}, {L"1e-1", 1, 0.1}, {L"5", 1, 1.0},
      {L"0.01", 1, 0.1},   {L"5", 0, 0.3},        {L"", 1, 0.3},      {L"abc", 1, 0.3}, {L"0.5x", 1, 0.3},
      {L"-", 1, 0.3},      {L"+.5", 1, 0.5},      {L"1e999", 1, 0.3}, {L"1e", 1, 0.3},
  };
  for (const Row& row : rows)
    EXPECT_DOUBLE_EQ(row.expected, TextToDoubleDefault(row.text, 0.3, 0.1, 1.0, row.flags)) << row.text;
  EXPECT_DOUBLE_EQ(0.3, TextToDoubleDefault(nullptr, 0.3, 0.1, 1.0, 1));
  EXPECT_DOUBLE_EQ(-2.5, TextToDoubleDefault(L"-2.5", 1.0, -4.0, 4.0, 1));
}

TEST(ColourBytes, EachChannelScaledAndOnlyItsLowByteCounts) {
  tQZDIBPIXEL c{};
  RgbaFloat_FromBytes(&c, 255, 128, 0, 255);
  EXPECT_FLOAT_EQ(1.0f, c.red);
  EXPECT_NEAR(0.50196, c.green, 1e-5);
  EXPECT_FLOAT_EQ(0.0f, c.blue);
  EXPECT_FLOAT_EQ(1.0f, c.alpha);
  // 256 is 0x100, whose low byte is 0; 257 leaves 1, while -1 and 0x1FF both leave 255.
  RgbaFloat_FromBytes(&c, 256, 257, -1, 0x1FF);
  EXPECT_FLOAT_EQ(0.0f, c.red);
  EXPECT_FLOAT_EQ(1.0f / 255.0f, c.green);
  EXPECT_FLOAT_EQ(1.0f, c.blue);
  EXPECT_FLOAT_EQ(1.0f, c.alpha);
  RgbaFloat_FromBytes(nullptr, 1, 2, 3, 4);
}

TEST(MediaSearchModes, OnlyTheTwoTextModesSearchText) {
  for (int mode = -2; mode < 10; ++mode) EXPECT_EQ(mode == 0 || mode == 1, MediaPool_IsTextSearchMode(mode)) << mode;
}

}  // namespace
