/*
 * Joins a command and a parameter into one text with a colon between them, splits it again and
 * expects both parts back. Only the command is escaped: a tab becomes two tabs and a colon gets a
 * tab before it, so the first bare colon ends the command. Fixed rows pin the stored text, other
 * tests cover small capacities, null arguments and texts a join would not write, and seeded random
 * texts repeat the round trip.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "model/core/commandmarker.h"

namespace {

struct JoinRow {
  const wchar_t* command;
  const wchar_t* parameter;
  const wchar_t* stored;
};

// For a:b with c:d, the command's colon gets a tab before it and the parameter is copied unchanged
// after the separator. The parameter needs no escapes because the split stops looking at the first
// bare colon.
const JoinRow kRows[] = {
    {L"URL", L"", L"URL:"},
    {L"URL", L"http://host:80/a", L"URL:http://host:80/a"},
    {L"a:b", L"c:d", L"a\t:b:c:d"},
    {L"t\tb", L"\t:", L"t\t\tb:\t:"},
    {L"", L"", L":"},
    {L"", L"x", L":x"},
    {L":", L":", L"\t:::"},
    {L"\t", L"", L"\t\t:"},
    {L"::\t\t", L"p", L"\t:\t:\t\t\t\t:p"},
};

TEST(CommandMarkerTextTest, JoinEscapesTheCommandAndSplitGivesItBack) {
  for (const JoinRow& row : kRows) {
    wchar_t stored[64];
    ASSERT_EQ(CommandMarker_JoinText(stored, 64, row.command, row.parameter), S_OK) << row.stored;
    EXPECT_EQ(std::wstring(stored), row.stored);
    wchar_t command[64], parameter[64];
    CommandMarker_SplitText(command, 64, parameter, 64, stored);
    EXPECT_EQ(std::wstring(command), row.command) << row.stored;
    EXPECT_EQ(std::wstring(parameter), row.parameter) << row.stored;
  }
}

TEST(CommandMarkerTextTest, JoinRefusesATooSmallBufferKeepingWhatWasJoinedBeforeTheLimit) {
  wchar_t stored[8];
  wcscpy(stored, L"keep");
  // Three command characters, the separator, two parameter characters and the terminator make 3 +
  // 1 + 2 + 1 = 7, so a capacity of 6 fails before anything is written.
  EXPECT_EQ(CommandMarker_JoinText(stored, 6, L"a:b", L"cd"), E_INVALIDARG);
  EXPECT_EQ(std::wstring(stored), L"keep") << "too long even unescaped: nothing written";
  // "a:b" + "cd" fits unescaped in 7 characters, escaped it needs 8: the
  // command up to its escape is left.
  EXPECT_EQ(CommandMarker_JoinText(stored, 7, L"a:b", L"cd"), E_INVALIDARG);
  EXPECT_EQ(std::wstring(stored), L"a");
  EXPECT_EQ(CommandMarker_JoinText(stored, 8, L"a:b", L"cd"), S_OK);
  EXPECT_EQ(std::wstring(stored), L"a\t:b:cd");
  // A null command counts as empty, but the colon, x, y and the terminator still need 4.
  EXPECT_EQ(CommandMarker_JoinText(stored, 3, nullptr, L"xy"), E_INVALIDARG);
  EXPECT_EQ(CommandMarker_JoinText(stored, 4, nullptr, nullptr), S_OK);
  EXPECT_EQ(std::wstring(stored), L":");
}

struct SplitRow {
  const wchar_t* stored;
  size_t commandCapacity, parameterCapacity;
  const wchar_t* command;
  const wchar_t* parameter;
};

TEST(CommandMarkerTextTest, SplitTruncatesAndReadsForeignTexts) {
  const SplitRow rows[] = {
      {L"0123456789:param", 4, 64, L"012", L"param"},
      {L"0123456789:param", 64, 3, L"0123456789", L"pa"},
      {L"no separator", 64, 64, L"no separator", L""},
      {L"ends in tab\t", 64, 64, L"ends in tab\t", L""},
      {L"a\tb:c", 64, 64, L"a\t", L"c"},  // a tab stands for one tab with the character after it
      {nullptr, 64, 64, L"", L""},
      {L"", 64, 64, L"", L""},
  };
  for (const SplitRow& row : rows) {
    wchar_t command[64], parameter[64];
    CommandMarker_SplitText(command, row.commandCapacity, parameter, row.parameterCapacity, row.stored);
    EXPECT_EQ(std::wstring(command), row.command) << (row.stored ? row.stored : L"(null)");
    EXPECT_EQ(std::wstring(parameter), row.parameter) << (row.stored ? row.stored : L"(null)");
  }
  wchar_t command[8], parameter[4] = L"old";
  // A capacity of 0 leaves no room even for a terminator, so the parameter buffer keeps its old
  // text while the command is still read.
  CommandMarker_SplitText(command, 8, parameter, 0, L"cmd:x");
  EXPECT_EQ(std::wstring(command), L"cmd");
  EXPECT_EQ(std::wstring(parameter), L"old");
}

TEST(CommandMarkerTextTest, RandomTextsOfTabsAndColonsSurvive) {
  const uint32_t kSeeds[] = {1, 5, 42, 777};
  const wchar_t kAlphabet[] = L"ab:\t ";
  for (uint32_t seed : kSeeds) {
    std::mt19937 random(seed);
    for (int i = 0; i < 200; ++i) {
      std::wstring command, parameter;
      // The modulus is 5 because index 5 of the alphabet is its terminator. Up to 7 characters a
      // part give at most 14 escaped, the separator, 7 more and the terminator, 23 in all against
      // a buffer of 64.
      for (int n = random() % 8; n > 0; --n) command += kAlphabet[random() % 5];
      for (int n = random() % 8; n > 0; --n) parameter += kAlphabet[random() % 5];
      wchar_t stored[64], c[64], p[64];
      ASSERT_EQ(CommandMarker_JoinText(stored, 64, command.c_str(), parameter.c_str()), S_OK) << "seed " << seed;
      CommandMarker_SplitText(c, 64, p, 64, stored);
      EXPECT_EQ(std::wstring(c), command) << "seed " << seed;
      EXPECT_EQ(std::wstring(p), parameter) << "seed " << seed;
    }
  }
}

}  // namespace
