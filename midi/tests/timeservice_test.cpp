#include <gtest/gtest.h>

#include <random>

#include "framework/appprefs.h"
#include "framework/timeformat.h"
#include "midi/timeservice.h"
#include "model/core/project.h"
#include "model/core/tempomap.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

constexpr int64_t kQuarterAt120 = 5000000;  // half a second in 100-ns units
constexpr int64_t kUntouched = 0x5A5A5A5A;

class MusicalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFormat_ = App_TimeFormat;
    savedProject_ = App_CurrentProject;
    App_TimeFormat.tempo = 120.0;
    App_TimeFormat.beatsPerMeasure = 4;
    App_TimeFormat.beatNoteValue = 4;
    ASSERT_EQ(S_OK, MIDIHelper_Create(&helper_));
  }
  void TearDown() override {
    EXPECT_EQ(0u, helper_->Release());
    App_CurrentProject = savedProject_;
    if (project_) Project_Destroy(project_, TRUE, TRUE);
    App_TimeFormat = savedFormat_;
  }
  QZTEMPOMAP* Open() {
    project_ = Project_Create(TRUE, 0);
    App_CurrentProject = project_;
    return project_ ? &project_->tempoMap : nullptr;
  }
  IMIDIClassHostHelper* helper_ = nullptr;
  QZPROJECT* project_ = nullptr;
  QZPROJECT* savedProject_ = nullptr;
  QZTIMESETTINGS savedFormat_{};
};

TEST_F(MusicalTimeTest, WithoutAProjectTheProjectCallsWriteNothing) {
  App_CurrentProject = nullptr;
  LONGLONG a = kUntouched, b = kUntouched;
  double bpm = -1;
  ULONG n = 77, d = 77, on = 77;
  EXPECT_EQ(S_FALSE, helper_->TimeToTicks(960, 10, &a));
  EXPECT_EQ(S_FALSE, helper_->TicksToTime(960, 10, &a));
  EXPECT_EQ(S_FALSE, helper_->NextTempoChange(960, 0, &bpm, &a));
  EXPECT_EQ(S_FALSE, helper_->NextMeterChange(960, 0, &n, &d, &a));
  EXPECT_EQ(S_FALSE, helper_->GetLoopRegion(960, &a, &b, &on));
  EXPECT_EQ(kUntouched, a);
  EXPECT_EQ(kUntouched, b);
  EXPECT_EQ(-1, bpm);
  EXPECT_EQ(77u, n);
  EXPECT_EQ(77u, d);
  EXPECT_EQ(77u, on);
  EXPECT_EQ(S_OK, helper_->GetCursorTicks(960, &a));
  EXPECT_EQ(0, a);
  ULONG resolution = 0;
  EXPECT_EQ(S_OK, helper_->GetResolution(&resolution));
  EXPECT_EQ(24576u, resolution);
}

TEST_F(MusicalTimeTest, ConversionsScaleToTheCallersResolution) {
  ASSERT_TRUE(Open());
  struct Case {
    ULONG ppq;
    LONGLONG time, ticks;
  };
  // One quarter note at 120 bpm either way, before and after the project start.
  const Case cases[] = {{960, kQuarterAt120, 960},       {960, -kQuarterAt120, -960}, {24576, kQuarterAt120, 24576},
                        {96, 4 * kQuarterAt120, 384},   {480, 0, 0},                {24576, -kQuarterAt120, -24576}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ppq);
    SCOPED_TRACE(c.time);
    LONGLONG ticks = kUntouched, time = kUntouched;
    ASSERT_EQ(S_OK, helper_->TimeToTicks(c.ppq, c.time, &ticks));
    EXPECT_EQ(c.ticks, ticks);
    ASSERT_EQ(S_OK, helper_->TicksToTime(c.ppq, c.ticks, &time));
    EXPECT_EQ(c.time, time);
  }
  // Resolution 24,576 leaves project ticks as they are (the half is lost in the truncation).
  for (int64_t t : {0LL, 1LL, 24575LL, 1000001LL}) EXPECT_EQ(t, MIDIHelper_ScaleDown(t, 24576));
  EXPECT_EQ(0, MIDIHelper_ScaleDown(25, 960));  // 25.5 * 960 / 24,576 = 0.996
  EXPECT_EQ(1, MIDIHelper_ScaleDown(26, 960));  // 1.035
  EXPECT_EQ(26, MIDIHelper_ScaleUp(1, 960));    // 25.6 + 0.5
  LONGLONG out = 0;
  EXPECT_EQ(E_INVALIDARG, helper_->TimeToTicks(0, 1, &out));
  EXPECT_EQ(E_POINTER, helper_->TimeToTicks(960, 1, nullptr));
}

// The scalings against the plain formulas in extended precision, over a
// seed table of tick counts and resolutions.
TEST(MusicalTimeScaling, MatchesThePlainFormulas) {
  const ULONG resolutions[] = {1, 24, 96, 480, 960, 1000, 24576, 44100, 96000};
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937_64 random(seed);
    for (int i = 0; i < 2000; ++i) {
      const ULONG ppq = resolutions[random() % (sizeof resolutions / sizeof *resolutions)];
      const int64_t t = static_cast<int64_t>(random() >> (24 + random() % 36));
      const int64_t down = static_cast<int64_t>((static_cast<long double>(t) + 0.5L) * ppq / 24576.0L);
      const int64_t up = static_cast<int64_t>(24576.0L / ppq * static_cast<long double>(t) + 0.5L);
      ASSERT_EQ(down, MIDIHelper_ScaleDown(t, ppq)) << "seed " << seed << " ticks " << t << " ppq " << ppq;
      ASSERT_EQ(up, MIDIHelper_ScaleUp(t, ppq)) << "seed " << seed << " ticks " << t << " ppq " << ppq;
    }
  }
}

TEST_F(MusicalTimeTest, TempoAndMeterChangesCountOnlyAtThePosition) {
  QZTEMPOMAP* map = Open();
  ASSERT_TRUE(map);
  double bpm = 0;
  LONGLONG change = 0;
  ULONG n = 0, d = 0;
  // No points: the project tempo and the default meter, no change.
  ASSERT_EQ(S_OK, helper_->NextTempoChange(960, 0, &bpm, &change));
  EXPECT_EQ(120.0, bpm);
  EXPECT_EQ(-1, change);
  ASSERT_EQ(S_OK, helper_->NextMeterChange(960, 0, &n, &d, &change));
  EXPECT_EQ(4u, n);
  EXPECT_EQ(4u, d);
  EXPECT_EQ(-1, change);

  // A tempo point at bar 2 (four quarters) and a 3/4 meter point at bar 3.
  ASSERT_EQ(S_OK, TempoMap_SetPoint(map, 4 * 24576, 250000, 0, 0, 0));
  ASSERT_EQ(S_OK, TempoMap_SetPoint(map, 8 * 24576, 0, 0, 0, Meter_Make(3, 4)));
  ASSERT_EQ(S_OK, TempoMap_Recompute(map, TRUE));
  ASSERT_EQ(S_OK, helper_->NextTempoChange(960, 960, &bpm, &change));
  EXPECT_EQ(-1, change) << "a point after the position is no change there";
  ASSERT_EQ(S_OK, helper_->NextTempoChange(960, 4 * 960, &bpm, &change));
  EXPECT_EQ(4 * 960, change);
  ASSERT_EQ(S_OK, helper_->NextMeterChange(960, 0, &n, &d, &change));
  EXPECT_EQ(8 * 960, change) << "the tempo point keeps the meter, the meter point changes it";
  ASSERT_EQ(S_OK, helper_->NextMeterChange(960, 8 * 960, &n, &d, &change));
  EXPECT_EQ(3u, n);
  EXPECT_EQ(8 * 960, change) << "a point exactly at the position";

  // After the tempo change a quarter takes a quarter of a second.
  LONGLONG time = 0;
  ASSERT_EQ(S_OK, helper_->TicksToTime(960, 5 * 960, &time));
  EXPECT_EQ(4 * kQuarterAt120 + kQuarterAt120 / 2, time);
}

TEST_F(MusicalTimeTest, TheLoopComesFromTheEnginesRecordWithoutATimeline) {
  ASSERT_TRUE(Open());
  LoopRecord loop{};
  loop.startTime = kQuarterAt120;
  loop.lengthTime = 2 * kQuarterAt120;
  loop.enabled = 1;
  MIDIHelper_SetLoopRecord(helper_, loop);
  LONGLONG start = 0, end = 0;
  ULONG on = 0;
  ASSERT_EQ(S_OK, helper_->GetLoopRegion(960, &start, &end, &on));
  EXPECT_EQ(960, start);
  EXPECT_EQ(3 * 960, end);
  EXPECT_EQ(1u, on);

  // The slots without behaviour.
  EXPECT_EQ(S_OK, helper_->Accept(1));
  EXPECT_EQ(S_OK, helper_->Accept5(1, 2, 3, 4, 5));
  EXPECT_EQ(E_NOTIMPL, helper_->Unsupported3(1, 2, 3));
  EXPECT_EQ(E_NOTIMPL, helper_->Unsupported4(1, 2, 3, 4));
  IUnknown* other = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(E_NOINTERFACE, helper_->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&other)));
  EXPECT_EQ(nullptr, other);
}

}  // namespace
