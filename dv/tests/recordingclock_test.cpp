/*
 * Checks the DV recording clock at three levels: single frame steps from a table of before and
 * after times, the packs built at start-up from a given system time, and the bytes stamped into a
 * whole frame. Expected values are raw pack words, whose time digits are BCD with flag bits above
 * them. Each case builds its own clock or pack block and passes date and zone in, so no expected
 * value depends on when the test runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dv/recordingclock.h"

namespace {

struct TimeCase {
  int is625;
  uint16_t h, m, s, f;        // before
  uint16_t h2, m2, s2, f2;    // after one frame
  int hourChanged;
};

TEST(DVRecordingClock, AdvanceFrameFollowsBothSystemsAndTheDropRule) {
  const TimeCase cases[] = {
    {0, 0, 0, 59, 29, 0, 1, 0, 2, 0},     // dropped frames 0 and 1
    {0, 0, 9, 59, 29, 0, 10, 0, 0, 0},    // every tenth minute keeps them
    {0, 0, 0, 0, 5, 0, 0, 0, 6, 0},
    {0, 23, 59, 59, 29, 0, 0, 0, 0, 1},
    {1, 0, 0, 10, 24, 0, 0, 11, 0, 0},    // 625 wraps at 25 frames
    {1, 12, 59, 59, 24, 13, 0, 0, 0, 1},
    {1, 0, 0, 59, 24, 0, 1, 0, 0, 0},     // no drop in 625
  };
  for (const TimeCase& c : cases) {
    DVTimePackBlock b = {};
    // The pack starts with zero digits while the fields start at the case's time. In each row of
    // the table a field that the step leaves unchanged is 0, so the digit comparison holds even
    // where only changed digits are rewritten.
    b.packB = 0xC08080C0;
    b.hours = c.h; b.minutes = c.m; b.seconds = c.s; b.frames = c.f;
    EXPECT_EQ(DVClock_AdvanceFrame(&b, c.is625), c.hourChanged);
    EXPECT_EQ(b.hours, c.h2);
    EXPECT_EQ(b.minutes, c.m2);
    EXPECT_EQ(b.seconds, c.s2);
    EXPECT_EQ(b.frames, c.f2);
    DVTimePackBlock ref = b;
    DVClock_FormatTimePack(&ref);
    EXPECT_EQ(b.packB & 0x3F7F7F3F, ref.packB & 0x3F7F7F3F) << c.h << ":" << c.m << ":" << c.s << ";" << c.f;
    EXPECT_EQ(b.packB & 0xC0808080u, 0xC0808080u);  // flag bits kept
  }
}

SYSTEMTIME At(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s) {
  SYSTEMTIME t = {};
  t.wYear = y; t.wMonth = mo; t.wDay = d; t.wHour = h; t.wMinute = mi; t.wSecond = s;
  t.wDayOfWeek = 2;
  return t;
}

TEST(DVRecordingClock, ZoneHoursAndDatePack) {
  struct ZoneCase { DWORD id; LONG bias; uint32_t pc1; };
  const ZoneCase cases[] = {
    {TIME_ZONE_ID_STANDARD, -60, 0x80 | 0x40 | 0x01},
    {TIME_ZONE_ID_DAYLIGHT, 300, 0x40 | 0x19},
    {TIME_ZONE_ID_STANDARD, -330, 0x80 | 0x40 | 0x05},  // +5:30 is a whole multiple of 30 minutes
    {TIME_ZONE_ID_UNKNOWN, 0, 0xC0 | 0x3F},
  };
  for (const ZoneCase& c : cases) {
    TIME_ZONE_INFORMATION tz = {};
    tz.Bias = c.bias;
    DVRecordingClock clock;
    DVClock_InitAt(&clock, 0, c.id, tz, At(2026, 12, 15, 4, 5, 6));
    EXPECT_EQ(clock.recDateTime.packA & 0xFF, c.pc1) << c.bias;
    EXPECT_EQ((clock.recDateTime.packA >> 8) & 0xFF, 0xC0u | 0x15);       // day 15
    EXPECT_EQ((clock.recDateTime.packA >> 16) & 0xFF, (2u << 5) | 0x12);  // Tuesday, December
    EXPECT_EQ(clock.recDateTime.packA >> 24, 0x26u);
    EXPECT_EQ(clock.recDateTime.packB, 0xC48586FFu);  // 04:05:06, no frame information
    EXPECT_EQ(clock.timeCode.packB, 0xC08080C0u);
    EXPECT_EQ(clock.sequenceCount, 10u);
  }
}

TEST(DVRecordingClock, MidnightTurnsTheDate) {
  TIME_ZONE_INFORMATION tz = {};
  DVRecordingClock clock;
  DVClock_InitAt(&clock, 1, TIME_ZONE_ID_UNKNOWN, tz, At(2026, 12, 31, 22, 59, 59));
  // Two hours of 625/50 frames minus one second: 23:59:59, then one more second.
  for (int i = 0; i < 25 + 3600 * 25; ++i) DVClock_Tick(&clock);
  // 25 + 90000 = 90025 ticks are 3601 seconds at 25 frames, which takes 22:59:59 to 00:00:00 on 1
  // January and the time code from zero to 01:00:01.
  EXPECT_EQ(clock.recDateTime.hours, 0);
  EXPECT_EQ(clock.recDateTime.day, 1);
  EXPECT_EQ(clock.recDateTime.month, 1);
  EXPECT_EQ(clock.recDateTime.year, 2027);
  EXPECT_EQ(clock.recDateTime.packA >> 24, 0x27u);
  EXPECT_EQ(clock.timeCode.hours, 1);
  EXPECT_EQ(clock.timeCode.seconds, 1);
}

TEST(DVRecordingClock, StampsEveryPackPositionAndTicks) {
  TIME_ZONE_INFORMATION tz = {};
  DVRecordingClock clock;
  DVClock_InitAt(&clock, 0, TIME_ZONE_ID_UNKNOWN, tz, At(2026, 1, 2, 3, 4, 5));
  // Read before the write, because the write also advances the clock.
  const uint32_t date = clock.recDateTime.packA, time = clock.recDateTime.packB;
  std::vector<uint8_t> frame(120000, 0);
  DV_WriteRecordingDateTime(&clock, frame.data());
  // Skips the pack's header byte and joins the other four, lowest first; the cast keeps the top
  // byte from being shifted into the sign of an int.
  auto data = [](const uint8_t* p) { return p[1] | (p[2] << 8) | (p[3] << 16) | (uint32_t(p[4]) << 24); };
  for (int s = 0; s < 10; ++s) {
    const uint8_t* seq = frame.data() + 12000 * s;
    const bool even = s % 2 == 0;
    const uint8_t* vaux = even ? seq + 400 + 3 + 55 : seq + 240 + 13;
    EXPECT_EQ(vaux[0], 0x62);
    EXPECT_EQ(data(vaux), date);
    EXPECT_EQ(vaux[5], 0x63);
    EXPECT_EQ(data(vaux + 5), time);
    const uint8_t* a = seq + 480 + 1280 * (even ? 5 : 2) + 3;
    EXPECT_EQ(a[0], 0x52);
    EXPECT_EQ(a[1280], 0x53);
    // Subcode sync block 4 of the second half carries the date.
    const uint8_t* sync4 = seq + 80 + 3 + 8 * 4 + 3;
    EXPECT_EQ(sync4[0], s < 5 ? 0x13 : 0x62);
    EXPECT_EQ(data(seq + 80 + 3 + 8 * 3 + 3), 0xC08080C0u);  // time code 00:00:00:00
  }
  // The frame was stamped with frame 0 and the counter now reads 1, so the step comes after the
  // stamping.
  EXPECT_EQ(clock.timeCode.frames, 1);
}

}  // namespace
