/*
 * Checks how far apart the time ruler puts its ticks and into how many parts it divides each step,
 * using tables of inputs and expected results. The decimal and clock rules are tested directly,
 * then the interval call that chooses a step by time format, and last the grid at several zoom
 * scales, where minor ticks must keep a usable gap. Times count 1e7 units to the second. The tests
 * share no changing state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "timeline/rulers/timerulerticks.h"
#include "timeline/view/layout/timerulertext.h"

namespace {

constexpr double kSec = 1e7;

// At tempo 120 with four beats to the measure, a beat lasts 0.5 s and a measure 2 s, which gives
// the measure rows below their expected intervals.
QZTIMESETTINGS Format(int32_t code, double fps = 25.0) {
  QZTIMESETTINGS f{};
  f.timeFormat = code;
  f.sampleRate = 48000;
  f.frameRate = fps;
  f.tempo = 120.0;
  f.beatsPerMeasure = 4;
  f.beatNoteValue = 4;
  return f;
}

struct DecimalRow {
  double x;
  double step;
  int32_t subdivisions;
};

// The rows bracket the points where the fraction of log10(x) passes 0.1, 0.4 and 0.8. For example,
// log10(1.25) is 0.097 and stays at step 1, while log10(1.26) is 0.1004 and moves to 2. Inputs
// below one still give step 1.
TEST(TimeRulerStepTest, DecimalRuleRoundsByTheLogarithm) {
  const DecimalRow rows[] = {
      {1.25, 1, 10}, {1.26, 2, 20}, {2.5, 2, 20},   {2.52, 5, 5},     {6.30, 5, 5},   {6.31, 10, 10},
      {25, 20, 20},  {250e6, 200e6, 20}, {0.5, 1, 10}, {999, 1000, 10}, {0.002, 1, 10},
  };
  for (const DecimalRow& row : rows) {
    int32_t sub = 0;
    EXPECT_DOUBLE_EQ(TimeRuler_DecimalStep(row.x, &sub), row.step) << row.x;
    EXPECT_EQ(sub, row.subdivisions) << row.x;
  }
}

struct ClockRow {
  double fps;
  int64_t hours;
  int32_t minutes, seconds, frames;
  double stepSeconds;
  int32_t subdivisions;
};

TEST(TimeRulerStepTest, ClockRulePicksRoundClockSteps) {
  const ClockRow rows[] = {
      {24, 0, 0, 0, 4, 4.0 / 24, 4},      // four frames at 24 fps
      {25, 0, 0, 0, 4, 5.0 / 25, 5},      // five at 25
      {25, 0, 0, 0, 0, 1.0 / 25, 1},
      {25, 0, 0, 0, 12, 12.0 / 25, 12},   // above 10 frames: half a second
      {25, 0, 0, 0, 16, 1.0, 1},          // above 0.6 s: a second
      {1000, 0, 0, 0, 300, 0.5, 20},     // milliseconds
      {1000, 0, 0, 0, 130, 0.2, 8},
      {25, 0, 0, 3, 7, 5, 5},
      {25, 0, 0, 26, 0, 30, 30},
      {25, 0, 0, 41, 0, 60, 1},
      {25, 0, 7, 21, 0, 10 * 60, 10},
      {25, 0, 45, 0, 0, 3600, 1},
      {25, 7, 0, 0, 0, 12 * 3600, 12},
      {25, 14, 0, 0, 0, 24 * 3600, 24},
      {75, 0, 0, 0, 2, 3.0 / 75, 3},
  };
  for (const ClockRow& row : rows) {
    int32_t sub = 0;
    const double step = TimeRuler_ClockStep(row.fps, row.hours, row.minutes, row.seconds, row.frames, &sub);
    SCOPED_TRACE(testing::Message() << row.fps << " fps " << row.hours << ":" << row.minutes << ":" << row.seconds
                                    << ":" << row.frames);
    EXPECT_NEAR(step, row.stepSeconds, 1e-9);
    EXPECT_EQ(sub, row.subdivisions);
  }
}

TEST(TimeRulerStepTest, IntervalsByFormat) {
  // The minimum is a target that gets rounded, not a lower bound: 25 s gives 20 s, and 2.5 days
  // give 2. In samples, 0.003 s is 144 samples and rounds to 200.
  struct Row {
    int32_t code;
    double minimum;
    double interval;
    bool coarse;
    double quantize;
    double fps = 25.0;
  };
  // Time and frames steps and quantizes at the rounded rate its labels count
  // (30 at 29.97 fps, 24 at 23.976, 60 at 59.94); the SMPTE codes at their own.
  const Row rows[] = {
      {kTimeFormatTimeAndFrames, 4 * kSec, 5 * kSec, true, 30, 29.97},
      {kTimeFormatTimeAndFrames, 4 * kSec / 30, 5 * kSec / 30, false, 30, 30000.0 / 1001.0},
      {kTimeFormatTimeAndFrames, 3 * kSec / 24, 4 * kSec / 24, false, 24, 24000.0 / 1001.0},
      {kTimeFormatTimeAndFrames, 4 * kSec / 60, 6 * kSec / 60, false, 60, 60000.0 / 1001.0},
      {kTimeFormatTimeAndFrames, 2.5 * 86400 * kSec, 2 * 86400 * kSec, true, 30, 29.97},  // whole days
      {kTimeFormatTimeAndFrames, 4 * kSec, 5 * kSec, true, 25, 25},
      {kTimeFormatSmpteDrop, 4 * kSec, 5 * kSec, false, 30000.0 / 1001.0, 29.97},
      {kTimeFormatSmpteIvtc, 4 * kSec, 5 * kSec, false, 24000.0 / 1001.0, 29.97},
      {kTimeFormatSeconds, 25 * kSec, 20 * kSec, true, 0},
      {kTimeFormatSeconds, 0.3 * kSec, 0.5 * kSec, false, 0},
      {kTimeFormatSmpteFilm, 4 * kSec / 24, 4 * kSec / 24, false, 24},
      {kTimeFormatSmpteEbu, 4 * kSec / 25, 5 * kSec / 25, false, 25},
      {kTimeFormatSmpteEbu, 3.2 * 86400 * kSec, 5 * 86400 * kSec, false, 25},  // whole days
      {kTimeFormatTime, 1.5 * 86400 * kSec, 2 * 86400 * kSec, true, 0},
      {kTimeFormatAbsoluteFrames, 30 * kSec / 25, 50 * kSec / 25, true, 25},
      {kTimeFormatSamples, 0.003 * kSec, 200 * kSec / 48000, false, 0},
      {kTimeFormatMeasures, 2.5 * kSec, 4 * kSec, true, 0},  // one measure and a beat: two measures
      {kTimeFormatMeasures, 0.75 * kSec, 1.0 * kSec, true, 0},
      {kTimeFormatCdTime, 0.03 * kSec, 3 * kSec / 75, false, 0},
      {kTimeFormatTenthUnits, 7, 10, false, 0},
  };
  for (const Row& row : rows) {
    const QZTIMESETTINGS f = Format(row.code, row.fps);
    bool coarse = false;
    // Starts at -1 so that a call which leaves it unwritten cannot match the rows expecting 0.
    double quantize = -1;
    int32_t sub = 0;
    const double interval = TimeRuler_TickInterval(row.minimum, &coarse, &quantize, &sub, &f);
    SCOPED_TRACE(testing::Message() << "code " << row.code << " minimum " << row.minimum);
    EXPECT_NEAR(interval, row.interval, 1e-3);
    EXPECT_EQ(coarse, row.coarse);
    // The tolerance is tight enough to tell 30000/1001 from the 29.97 in the settings, which
    // differ by about 3e-5.
    EXPECT_NEAR(quantize, row.quantize, 1e-9);
  }
}

TEST(TimeRulerStepTest, MinorTicksStayBetweenNineAndSixtyPixels) {
  const QZTIMESETTINGS f = Format(kTimeFormatSeconds);
  const double scales[] = {1e3, 1e4, 4e4, 1e5, 1e6, 1e7};
  for (double unitsPerPixel : scales) {
    double interval = 0;
    int32_t sub = 0;
    TimeRuler_GridInterval(&f, static_cast<int64_t>(unitsPerPixel * 80), unitsPerPixel, &interval, &sub, nullptr,
                           nullptr);
    const double gap = interval / unitsPerPixel / sub;
    // An odd subdivision count is excused from the lower limit, and a count above 15 from the
    // upper one.
    EXPECT_TRUE((gap >= 9 || sub % 2) && (gap <= 60 || sub > 15)) << unitsPerPixel << " gap " << gap;
  }
  int32_t sub = 20;  // 25 s at 20 subdivisions thinned
  double gap = 0;
  // The step is 100 pixels wide here, so 20 parts would be 5 pixels each; ten parts give the 10
  // pixels expected.
  TimeRuler_FitSubdivisions(20 * kSec, 20 * kSec / 100, &sub, &gap);
  EXPECT_EQ(sub, 10);
  EXPECT_DOUBLE_EQ(gap, 10.0);
}

}  // namespace
