/*
 * Checks the length of a metronome count-in by running a table of tempo, meter, flag and start
 * combinations through one project's tempo map, then the null-argument errors.
 */
#include "audio/transportcountin.h"

#include <gtest/gtest.h>

#include "model/core/project.h"
#include "model/core/tempomap.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// Ticks in a quarter note; positions and lengths in ticks below are multiples of it.
constexpr int64_t kQuarter = 24576;
// One second in 100-nanosecond units, so a quarter at 500000 microseconds lasts kSecond / 2.
constexpr int64_t kSecond = 10000000;

class TransportCountInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = Project_Create(TRUE, 0);
    ASSERT_NE(project_, nullptr);
  }
  void TearDown() override { Project_Destroy(project_, TRUE, TRUE); }
  QZPROJECT* project_ = nullptr;
};

TEST_F(TransportCountInTest, TheCountInSpansTheBarsAndTheSnappedPart) {
  const uint32_t on = kMetronomeCountInOn | kMetronomeCountInRecording;
  const struct {
    const char* name;
    uint32_t tempo;  // microseconds per quarter
    uint16_t beats, unit;
    uint32_t flags;
    int32_t bars;
    int64_t start;
    // Expected length of the count-in. Snapping shifts it by the distance from the start to the
    // chosen bar line: quarter 9 in 4/4 lies one past the bar at 8, so snapping down gives 4 + 1 =
    // 5 quarters, while snapping up to 12 gives 4 - 3 = 1.
    int64_t time, ticks;
  } cases[] = {
      {"one bar of 4/4 at 120 BPM", 500000, 4, 4, on, 1, 8 * kQuarter, 2 * kSecond, 4 * kQuarter},
      {"two bars of 3/4 at 60 BPM", 1000000, 3, 4, on, 2, 0, 6 * kSecond, 6 * kQuarter},
      {"6/8 counts three quarters a bar", 500000, 6, 8, on, 1, 0, 3 * kSecond / 2, 3 * kQuarter},
      {"snapped down from the middle of a bar", 500000, 4, 4, on | kMetronomeSnapDown, 1, 9 * kQuarter,
       5 * kSecond / 2, 5 * kQuarter},
      {"snapped up to the next bar", 500000, 4, 4, on | kMetronomeSnapUp, 1, 9 * kQuarter, kSecond / 2, kQuarter},
      {"snapped to the nearest bar", 500000, 4, 4, on | kMetronomeSnapNearest, 1, 11 * kQuarter, 3 * kSecond / 2,
       3 * kQuarter},
      {"count-in switched off", 500000, 4, 4, kMetronomeCountInRecording, 1, 0, 0, 0},
      {"count-in for playback only", 500000, 4, 4, kMetronomeCountInOn | kMetronomeCountInPlayback, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case resets the shared map, so no tempo or meter carries over from the case before.
    ASSERT_EQ(S_OK, TempoMap_Init(&project_->tempoMap, c.tempo, 0, Meter_Make(c.beats, c.unit)));
    TransportCountIn countIn;
    ASSERT_EQ(S_OK, TransportCountIn_Compute(project_, c.start, kMetronomeCountInRecording, c.flags, c.bars,
                                             &countIn));
    EXPECT_EQ(countIn.time, c.time);
    EXPECT_EQ(countIn.ticks, c.ticks);
    // The anchor stays at the requested start even when snapping changes the length.
    EXPECT_EQ(countIn.anchor, c.start);
    EXPECT_EQ(countIn.startTime, TempoMap_TicksToTime(&project_->tempoMap, c.start));
  }
  TransportCountIn countIn;
  // With flags of 0 the count-in is off, yet null arguments still give errors rather than an empty
  // count-in.
  EXPECT_EQ(E_UNEXPECTED, TransportCountIn_Compute(nullptr, 0, kMetronomeCountInRecording, 0, 1, &countIn));
  EXPECT_EQ(E_POINTER, TransportCountIn_Compute(project_, 0, kMetronomeCountInRecording, 0, 1, nullptr));
}

}  // namespace
