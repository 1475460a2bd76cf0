/*
 * Checks the conversion between timeline times and ruler labels in both directions, mostly from
 * tables of known pairs. Format builds the settings, Text turns a time into its label, and
 * QzTextToNanoTime reads the label back. A label stands for a span of time and parses to the start
 * of that span, so table times are chosen to be such starts. SMPTE codes are also checked as
 * separate fields, and random times cover what the tables leave out.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "timeline/view/layout/timerulertext.h"

namespace {

// One second is 10,000,000 units of 100 ns, so a frame at 25 fps is 400,000.
constexpr int64_t kSec = kUnitsPerSecond;

// At 120 beats a minute in 4/4 a beat lasts half a second and a measure 2 s. The offset is the
// time at which the ruler reads zero.
QZTIMESETTINGS Format(int32_t code, double fps = 25.0, int64_t offset = 0) {
  QZTIMESETTINGS f{};
  f.timeFormat = code;
  f.sampleRate = 48000;
  f.frameRate = fps;
  f.tempo = 120.0;
  f.rulerOffset = offset;
  f.beatsPerMeasure = 4;
  f.beatNoteValue = 4;
  return f;
}

std::wstring Text(const QZTIMESETTINGS& f, int64_t t) {
  wchar_t buffer[64];
  const int n = QzNanoTimeToText(&f, t, buffer, 64);
  // Built from the returned length, so a wrong count shows up as a wrong label.
  return std::wstring(buffer, n);
}

// Start of NTSC frame n (30000/1001 fps), as the timeline's frame quantizing places it.
int64_t NtscFrame(int64_t n) { return n * 1001000 / 3; }

// The label shows time less offset: time 5 s with offset 10 s reads as minus 5 s. The fps matters
// to formats that take the project's rate; the SMPTE kinds bring their own.
struct TextRow {
  int32_t code;
  double fps;
  int64_t offset;
  int64_t time;
  const wchar_t* text;
};

// Drop-frame labels skip ;00 and ;01 in each minute not divisible by ten, so frame 1800 reads
// 00:01:00;02. Ten minutes then hold 18000 - 9 * 2 = 17982 frames and an hour 107892. Hours run on
// past 24. A negative label is the positive one with a minus in front: 2 s before the offset in
// measures is -2.1.000.
const TextRow kRows[] = {
    {kTimeFormatSamples, 25, 0, 0, L"0"},
    {kTimeFormatSamples, 25, 0, 208, L"1"},  // sample 1 starts at 208.33
    {kTimeFormatSamples, 25, 0, kSec, L"48000"},
    {kTimeFormatTime, 25, 0, 0, L"0:00:00.000"},
    {kTimeFormatTime, 25, 0, 900615000000, L"25:01:01.500"},
    {kTimeFormatSeconds, 25, 0, 0, L"0.000"},
    {kTimeFormatSeconds, 25, 0, 12345678, L"1.2345678"},
    {kTimeFormatSeconds, 25, 0, -5000000, L"-0.500"},
    {kTimeFormatTimeAndFrames, 25, 0, kSec + 3 * 400000, L"00:00:01:03"},
    {kTimeFormatTimeAndFrames, 25, 0, 30 * 3600 * kSec, L"30:00:00:00"},
    {kTimeFormatAbsoluteFrames, 25, 0, kSec, L"25"},
    {kTimeFormatMeasures, 25, 0, 0, L"1.1.000"},
    {kTimeFormatMeasures, 25, 0, 2500000, L"1.1.480"},
    {kTimeFormatMeasures, 25, 0, 2 * kSec, L"2.1.000"},
    {kTimeFormatMeasures, 25, 0, 7 * kSec / 2, L"2.4.000"},
    {kTimeFormatSmpteNonDrop, 25, 0, NtscFrame(1800), L"00:01:00:00"},
    {kTimeFormatSmpteNonDrop, 25, 0, NtscFrame(1799), L"00:00:59:29"},
    {kTimeFormatSmpte30, 25, 0, kSec, L"00:00:01:00"},
    {kTimeFormatSmpteDrop, 25, 0, 0, L"00:00:00;00"},
    {kTimeFormatSmpteDrop, 25, 0, NtscFrame(1799), L"00:00:59;29"},
    {kTimeFormatSmpteDrop, 25, 0, NtscFrame(1800), L"00:01:00;02"},
    {kTimeFormatSmpteDrop, 25, 0, NtscFrame(17981), L"00:09:59;29"},
    {kTimeFormatSmpteDrop, 25, 0, NtscFrame(17982), L"00:10:00;00"},
    {kTimeFormatSmpteDrop, 25, 0, NtscFrame(17982 + 1800), L"00:11:00;02"},
    {kTimeFormatSmpteDrop, 25, 0, NtscFrame(24 * 107892), L"24:00:00;00"},
    {kTimeFormatSmpteDrop, 25, 0, NtscFrame(25 * 107892 + 1800), L"25:01:00;02"},
    {kTimeFormatSmpteEbu, 25, 0, 25 * 3600 * kSec, L"25:00:00:00"},
    {kTimeFormatSmpteEbu, 25, 10 * kSec, 5 * kSec, L"-00:00:05:00"},
    {kTimeFormatSmpteEbu, 25, -kSec, 0, L"00:00:01:00"},
    {kTimeFormatSmpteFilm, 25, 0, 25 * kSec / 24, L"00:00:01:01"},
    {kTimeFormatFeet16mm, 24, 0, 41 * kSec / 24, L"1+01"},
    {kTimeFormatFeet35mm, 24, 0, 16 * kSec / 24, L"1+00"},
    {kTimeFormatCdTime, 25, 0, 61 * kSec + 5 * kSec / 75, L"01:01:05"},
    {kTimeFormatSmpteIvtc, 25, 0, 24 * 1001 * kSec / 24000, L"00:00:01:00"},
    {kTimeFormatUnits, 25, 0, 1, L"0.0000001"},
    // Times before the ruler offset.
    {kTimeFormatSamples, 25, kSec, 0, L"-48000"},
    {kTimeFormatTimeAndFrames, 25, 3600 * kSec, 0, L"-01:00:00:00"},
    {kTimeFormatTimeAndFrames, 25, 3600 * kSec, 2 * kSec + 400000, L"-00:59:57:24"},
    {kTimeFormatMeasures, 25, 2 * kSec, 0, L"-2.1.000"},
    {kTimeFormatSmpteDrop, 25, NtscFrame(1800), 0, L"-00:01:00;02"},
    {kTimeFormatSmpteDrop, 25, -NtscFrame(1799), NtscFrame(1800) - NtscFrame(1799), L"00:01:00;02"},
    {kTimeFormatSmpteDrop, 25, NtscFrame(24 * 107892), 0, L"-24:00:00;00"},
    {kTimeFormatSmpteNonDrop, 25, 0, NtscFrame(24 * 3600 * 30), L"24:00:00:00"},
    {kTimeFormatSmpteNonDrop, 25, NtscFrame(30), 0, L"-00:00:01:00"},
    {kTimeFormatCdTime, 25, 2 * kSec, 0, L"-00:02:00"},
    {kTimeFormatFeet16mm, 24, kSec, 0, L"-0+24"},
    {kTimeFormatSmpteFilm, 25, -25 * 3600 * kSec, 0, L"25:00:00:00"},
};

TEST(TimeRulerTextTest, EveryFormatFormatsAndParsesBack) {
  for (const TextRow& row : kRows) {
    const QZTIMESETTINGS f = Format(row.code, row.fps, row.offset);
    SCOPED_TRACE(testing::Message() << "code " << row.code << " time " << row.time);
    EXPECT_EQ(Text(f, row.time), row.text);
    // Starts at -1 because 0 is the right answer for several rows.
    int64_t back = -1;
    ASSERT_EQ(QzTextToNanoTime(&f, row.text, &back), S_OK);
    EXPECT_EQ(back, row.time);
  }
}

struct BadRow {
  int32_t code;
  const wchar_t* text;
};

// Most rows go one past a field's range: beat 5 of 4, tick 960 where a beat has ticks 0 to 959,
// frame 40 of a 40-frame foot, frame 75 of a 75-frame second. The seconds text has an eighth
// decimal, finer than one unit.
const BadRow kBadRows[] = {
    {kTimeFormatSmpteDrop, L"00:01:00;00"},  // frames 0 and 1 of minute 1 are dropped
    {kTimeFormatSmpteDrop, L"00:01:00;01"},
    {kTimeFormatSmpteEbu, L"00:00:00:25"},
    {kTimeFormatSmpteEbu, L"00:60:00:00"},
    {kTimeFormatSmpteEbu, L"00:00:61:00"},
    {kTimeFormatSmpteEbu, L"1:2:3:4:5"},
    {kTimeFormatSmpteEbu, L"abc"},
    {kTimeFormatSmpteEbu, L""},
    {kTimeFormatSmpteEbu, L"01:00x"},
    {kTimeFormatMeasures, L"1.5.000"},
    {kTimeFormatMeasures, L"0.1.000"},
    {kTimeFormatMeasures, L"1.1.960"},
    {kTimeFormatFeet16mm, L"1+40"},
    {kTimeFormatCdTime, L"00:00:75"},
    {kTimeFormatSeconds, L"1.23456789"},
    {kTimeFormatSamples, L"1.5"},
    {kTimeFormatTime, L"-"},
    {kTimeFormatTime, L"1:00:00.5 x"},
};

TEST(TimeRulerTextTest, TextsAFormatDoesNotShowAreRefused) {
  for (const BadRow& row : kBadRows) {
    const QZTIMESETTINGS f = Format(row.code);
    int64_t t = 77;
    EXPECT_EQ(QzTextToNanoTime(&f, row.text, &t), E_INVALIDARG) << "code " << row.code;
    // A refused text must leave the caller's value as it was.
    EXPECT_EQ(t, 77);
  }
}

TEST(TimeRulerTextTest, ShortFieldListsAndBlanksAreRead) {
  const QZTIMESETTINGS ebu = Format(kTimeFormatSmpteEbu);
  int64_t t = 0;
  // Time code fields fill from the right, so two of them are seconds and frames; blanks at either
  // end are skipped.
  ASSERT_EQ(QzTextToNanoTime(&ebu, L"  2:05 ", &t), S_OK);  // seconds and frames
  EXPECT_EQ(t, 2 * kSec + 5 * 400000);
  const QZTIMESETTINGS bars = Format(kTimeFormatMeasures);
  // Measures fill from the left instead: 3 alone means 3.1.000, which starts after two measures of
  // 2 s.
  ASSERT_EQ(QzTextToNanoTime(&bars, L"3", &t), S_OK);
  EXPECT_EQ(t, 4 * kSec);
}

struct SmpteRow {
  int32_t kind;
  int64_t frame;  // frame count from 0
  int64_t hours;
  int32_t minutes, seconds, frames;
};

// At 59.94 fps four labels are dropped, ;00 to ;03, so frame 3600 reads 00:01:00;04. Such a minute
// has 3596 frames, which puts the next jump at 3600 + 3596, and ten minutes have 36000 - 9 * 4 =
// 35964.
const SmpteRow kSmpteRows[] = {
    {kSmpteDrop5994, 3599, 0, 0, 59, 59},
    {kSmpteDrop5994, 3600, 0, 1, 0, 4},
    {kSmpteDrop5994, 3600 + 3595, 0, 1, 59, 59},
    {kSmpteDrop5994, 3600 + 3596, 0, 2, 0, 4},
    {kSmpteDrop5994, 35964, 0, 10, 0, 0},
    {kSmpteNonDrop5994, 3600, 0, 1, 0, 0},
    {kSmpteDrop2997, 107892, 1, 0, 0, 0},
    {kSmpteDrop2997, 107892 * 48, 48, 0, 0, 0},
    {kSmpteDrop5994, 215784, 1, 0, 0, 0},
    {kSmpteDrop5994, 215784 * 25 + 3600, 25, 1, 0, 4},
    {kSmpteNonDrop5994, 60 * 3600 * 24, 24, 0, 0, 0},
    {kSmpteNonDrop5994, 60 * 3600 * 24 - 1, 23, 59, 59, 59},
};

TEST(TimeRulerTextTest, SmpteCodesCountAndDropFrames) {
  for (const SmpteRow& row : kSmpteRows) {
    int64_t num, den;
    ASSERT_TRUE(Smpte_KindRate(row.kind, &num, &den, nullptr));
    // The division cuts off the fraction, so the time may lie just before the frame's exact start:
    // frame 3599 at 59.94 fps starts at 600433166.67 and is passed as 600433166. It must still
    // count as frame 3599.
    const int64_t time = row.frame * den * kSec / num;
    QZSMPTE code{row.kind};
    ASSERT_EQ(QZSMPTE_NanoToSMPTE(time, &code), S_OK);
    SCOPED_TRACE(testing::Message() << "kind " << row.kind << " frame " << row.frame);
    EXPECT_EQ(code.hours, row.hours);
    EXPECT_EQ(code.minutes, row.minutes);
    EXPECT_EQ(code.seconds, row.seconds);
    EXPECT_EQ(code.frames, row.frames);
    int64_t back = -1;
    ASSERT_EQ(QZSMPTE_SMPTEToNano(&code, &back), S_OK);
    EXPECT_EQ(back, time);
  }
  // Minute 1, second 0, frame 3 is one of the four dropped labels, so no time belongs to it.
  QZSMPTE dropped{kSmpteDrop5994, 0, 0, 1, 0, 3};
  int64_t t;
  EXPECT_EQ(QZSMPTE_SMPTEToNano(&dropped, &t), E_INVALIDARG);
}

// A time less than one unit of its format before the ruler offset shows the
// label of the offset itself (no "-0"), so the label reads back to a time showing it.
TEST(TimeRulerTextTest, TimesJustBeforeTheOffsetShowNoSign) {
  // 399999 is one unit short of a frame at 25 fps. Finer formats do show a minus there, which is
  // why the exact comparison below applies to unsigned labels alone.
  const int64_t kBefore[] = {1, 100, 200000, 399999};
  for (int code = 0; code < kTimeFormatCodeCount; ++code) {
    const QZTIMESETTINGS f = Format(code, 25.0, 7 * kSec);
    for (int64_t before : kBefore) {
      const int64_t t = f.rulerOffset - before;
      const std::wstring text = Text(f, t);
      SCOPED_TRACE(testing::Message() << "code " << code << " " << before << " before the offset: " << text.c_str());
      int64_t back = 0;
      ASSERT_EQ(QzTextToNanoTime(&f, text.c_str(), &back), S_OK);
      EXPECT_EQ(Text(f, back), text);
      if (text.find(L'-') == std::wstring::npos) {
        EXPECT_EQ(back, f.rulerOffset);
      }
    }
  }
}

// Random times in every format: the label parses to the first time that shows
// it, which lies at or before the time and shows the same label.
TEST(TimeRulerTextTest, RandomTimesParseToTheStartOfTheirLabel) {
  // Fixed seeds make a failure repeatable with the same standard library, and the messages name
  // the seed.
  const uint32_t kSeeds[] = {1, 2, 3, 17, 99, 2024};
  const double kRates[] = {25.0, 29.97, 24.0, 30000.0 / 1001.0};
  for (uint32_t seed : kSeeds) {
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int64_t> times(-3 * kUnitsPerDay, 3 * kUnitsPerDay);
    for (int code = 0; code < kTimeFormatCodeCount; ++code) {
      for (int i = 0; i < 40; ++i) {
        // Four rates and three offsets, about -1.2 s, 0 and 1.2 s, share no common factor in their
        // cycles, so 40 rounds meet all 12 pairs.
        const QZTIMESETTINGS f = Format(code, kRates[i % 4], (i % 3 - 1) * 12345678);
        const int64_t t = times(random);
        const std::wstring text = Text(f, t);
        int64_t back = 0;
        ASSERT_EQ(QzTextToNanoTime(&f, text.c_str(), &back), S_OK) << "seed " << seed << " code " << code;
        EXPECT_EQ(Text(f, back), text) << "seed " << seed << " code " << code << " time " << t;
        // Before the offset the label's time can lie after t: one unit before it, the frame
        // formats show the offset's own label, which parses to the offset.
        if (code != kTimeFormatTime && t - f.rulerOffset >= 0)  // the clock rounds to milliseconds
          EXPECT_LE(back, t) << "seed " << seed << " code " << code << " time " << t;
      }
    }
  }
}

}  // namespace
