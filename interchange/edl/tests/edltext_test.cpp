// The tokenizer, the line reader and the time codes the list readers share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/edl/edltext.h"
#include "interchange/edl/timecode.h"

namespace {

// Runs the tokenizer until Take returns null. An empty quoted field must come back as a pointer to
// an empty string, not as null, or the loop would end early and lose the tokens after it. With
// `keep` true a semicolon stays inside its token, so "01:00:00;12" is one token instead of two.
std::vector<std::wstring> Split(const std::wstring& line, bool keep = false) {
  EdlTokens tokens(line, keep);
  std::vector<std::wstring> out;
  while (const wchar_t* t = tokens.Take()) out.push_back(t);
  return out;
}

TEST(EdlTextTest, TokensSplitAtBlanksAndSemicolonsAndKeepQuotedTextWhole) {
  struct Case {
    const wchar_t* line;
    bool keep;
    std::vector<std::wstring> tokens;
  } cases[] = {
      {L"1; 2;  3.5;TRUE", false, {L"1", L"2", L"3.5", L"TRUE"}},
      {L"\"C:\\a b; c.wav\"; 4", false, {L"C:\\a b; c.wav", L"4"}},
      {L"\"say \"\"hi\"\"\"; x", false, {L"say \"hi\"", L"x"}},
      {L"\"\"; 7", false, {L"", L"7"}},
      {L"01:00:00;12 01:00:01;00", false, {L"01:00:00", L"12", L"01:00:01", L"00"}},
      {L"01:00:00;12 01:00:01;00", true, {L"01:00:00;12", L"01:00:01;00"}},
      {L"   lead", false, {L"lead"}},
      {L"", false, {}},
      {L"\"unclosed tail", false, {L"unclosed tail"}},
  };
  // The message narrows the wide line one character at a time, which works because the cases hold
  // plain ASCII.
  for (const Case& c : cases) EXPECT_EQ(Split(c.line, c.keep), c.tokens) << std::string(c.line, c.line + wcslen(c.line));
  EXPECT_EQ(EdlText_NextToken(nullptr, false), nullptr);
}

TEST(EdlTextTest, LinesEndAtCrOrLfRunsAndAZeroByteEndsTheText) {
  const std::string text = "one\r\ntwo\rthree\n\n\nfour\r\r\n";
  // The cursor is a pair of pointers into `text`, so the string has to outlive it.
  EdlTextCursor cursor{text.data(), text.data() + text.size()};
  std::wstring line;
  std::vector<std::wstring> lines;
  while (EdlText_ReadLine(&cursor, &line)) lines.push_back(line);
  // A run of line ends counts as one break: the three LFs after "three" give no empty lines.
  EXPECT_EQ(lines, (std::vector<std::wstring>{L"one", L"two", L"three", L"four"}));
  // The explicit length of 5 keeps the zero byte and the "b" behind it in the string; without it
  // the literal would end at the zero.
  const std::string zero("a\r\n\0b", 5);
  cursor = EdlTextCursor{zero.data(), zero.data() + zero.size()};
  ASSERT_TRUE(EdlText_ReadLine(&cursor, &line));
  EXPECT_FALSE(EdlText_ReadLine(&cursor, &line));
}

TEST(EdlTextTest, FlagWordsAndMediaTypesAreExact) {
  EXPECT_TRUE(EdlText_IsTrue(L"TRUE"));
  EXPECT_FALSE(EdlText_IsTrue(L"true"));
  EXPECT_FALSE(EdlText_IsTrue(L"FALSE"));
  EXPECT_FALSE(EdlText_IsTrue(L"YES"));
  EXPECT_EQ(EdlText_MediaType(L"AUDIO"), 2);
  EXPECT_EQ(EdlText_MediaType(L"VIDEO"), 3);
  EXPECT_EQ(EdlText_MediaType(L"MIDI"), 0);
  // 1.23456 ms is 12345.6 units of 100 ns. The fraction is cut toward zero, so the negative value
  // gives -12345 and not -12346.
  EXPECT_EQ(EdlText_MillisecondsToUnits(1.23456), 12345);
  EXPECT_EQ(EdlText_MillisecondsToUnits(-1.23456), -12345);
  // Values out of range are clamped, not wrapped.
  EXPECT_EQ(EdlText_MillisecondsToUnits(1e300), 9200000000000000000LL);
  EXPECT_EQ(EdlText_Double(L"nan"), 0.0);
  EXPECT_EQ(EdlText_Long(L"99999999999999"), 2147483647);
}

// Frame numbers of drop-frame time codes as the drop-frame rule gives them
// (two numbers left out of each minute but every tenth).
TEST(TimeCodeTest, FrameCountsFollowTheNonDropAndDropFrameRules) {
  struct Case {
    const wchar_t* text;
    int32_t mode;
    int64_t frames;
  } cases[] = {
      {L"01:00:00:00", kTimeCodeModeNonDrop, 108000}, {L"00:00:01:00", kTimeCodeModeNonDrop, 30},
      {L"00:01:00:02", kTimeCodeModeDrop, 1800},       {L"00:10:00:00", kTimeCodeModeDrop, 17982},
      {L"01:00:00;00", kTimeCodeModeDrop, 107892},     {L"00:00:59;29", kTimeCodeModeDrop, 1799},
      {L"00:09:59;29", kTimeCodeModeDrop, 17981},      {L"12", kTimeCodeModeNonDrop, 12},
  };
  // "00:01:00:02" counts 1802 numbers less the 2 dropped in minute 1, which is 1800. The way back
  // is compared by frame number, not by text.
  for (const Case& c : cases) {
    EdlTimeCode tc{};
    ASSERT_TRUE(TimeCode_Parse(c.text, c.mode, &tc));
    EXPECT_EQ(TimeCode_FrameCount(tc), c.frames);
    const EdlTimeCode back = TimeCode_FromFrames(c.frames, c.mode);
    EXPECT_EQ(TimeCode_FrameCount(back), c.frames) << "frames " << c.frames;
  }
  EdlTimeCode none{};
  EXPECT_FALSE(TimeCode_Parse(L"::", kTimeCodeModeNonDrop, &none));
  // Times: 30 frames a second exactly, drop frame at 30000/1001.
  EXPECT_EQ(TimeCode_ToNanos(TimeCode_FromFrames(30, kTimeCodeModeNonDrop)), 10000000);
  // 30000 frames at 30000/1001 a second last exactly 1001 seconds.
  EXPECT_EQ(TimeCode_ToNanos(TimeCode_FromFrames(30000, kTimeCodeModeDrop)), 10010000000LL);
}

TEST(TimeCodeTest, DropFrameNumbersRoundTripThroughEveryMinuteOfAnHour) {
  // 107892 is one drop-frame hour: 108000 less 2 for each of 54 minutes. The first second of a
  // shortened minute has 28 frames, so a step of 7 lands in it four times and the check below runs
  // for each such minute.
  for (int64_t frames = 0; frames < 107892; frames += 7) {
    const EdlTimeCode tc = TimeCode_FromFrames(frames, kTimeCodeModeDrop);
    ASSERT_EQ(TimeCode_FrameCount(tc), frames);
    // Numbers 0 and 1 never appear at the start of a minute that is not a tenth.
    if (tc.seconds == 0 && tc.minutes % 10 != 0) ASSERT_GE(tc.frames, 2) << frames;
  }
}

}  // namespace
