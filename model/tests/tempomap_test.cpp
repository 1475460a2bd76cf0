/*
 * Checks the conversions between MIDI ticks, time and measures that a tempo map makes. Tempo is in
 * microseconds per quarter note and time in units of 100 nanoseconds, so 500000 makes a quarter
 * last 5,000,000. Points are set first; TempoMap_Recompute then works out the ramps between them,
 * and the conversions read the result. The later tests cover the free BPM functions, refused input
 * and the host that is told of tempo changes.
 */
#include "model/core/tempomap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "kernel/vocabulary/results.h"

namespace {

class TempoMapTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on a map that was not initialised.
  void SetUp() override { ASSERT_EQ(S_OK, TempoMap_Init(&map, 500000, 0, kMeter44)); }
  void TearDown() override { TempoMap_Destroy(&map); }
  QZTEMPOMAP map{};
};

constexpr int64_t Q = kTempoMapDivision;

TEST_F(TempoMapTest, InitialTempoConvertsBothWays) {
  EXPECT_EQ(Q, static_cast<int64_t>(map.division));
  EXPECT_EQ(5000000, TempoMap_TicksToTime(&map, Q));
  EXPECT_EQ(Q, TempoMap_TimeToTicks(&map, 5000000));
  EXPECT_EQ(0, TempoMap_TicksToTime(&map, 0));
  EXPECT_EQ(500000u, TempoMap_GetTempoAtTick(&map, 123, nullptr));
}

// The first quarter lasts 5,000,000 and the second, at half the tempo value, 2,500,000, which puts
// tick 2 * Q at 7,500,000. An index of -1 means that the initial tempo applies and no point does.
TEST_F(TempoMapTest, TempoPointChangesTheRateFromItsTick) {
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, Q, 250000, kRampNone, 0, 0));
  ASSERT_EQ(S_OK, TempoMap_Recompute(&map, TRUE));
  EXPECT_EQ(7500000, TempoMap_TicksToTime(&map, 2 * Q));
  EXPECT_EQ(2 * Q, TempoMap_TimeToTicks(&map, 7500000));
  EXPECT_EQ(2500000, TempoMap_TicksToTime(&map, Q / 2));  // before the point: the initial tempo
  int32_t index = 5;
  EXPECT_EQ(500000u, TempoMap_GetTempoAtTick(&map, Q - 1, &index));
  EXPECT_EQ(-1, index);
  EXPECT_EQ(250000u, TempoMap_GetTempoAtTick(&map, Q, &index));
  EXPECT_EQ(0, index);
  // Both ends of the range are exclusive: a point at Q is found in 0 to Q + 1, but not in 0 to Q
  // or in Q to 10 * Q.
  EXPECT_TRUE(TempoMap_HasTempoChangeInRange(&map, 0, Q + 1));
  EXPECT_FALSE(TempoMap_HasTempoChangeInRange(&map, 0, Q));
  EXPECT_FALSE(TempoMap_HasTempoChangeInRange(&map, Q, 10 * Q));
  EXPECT_EQ(Q, TempoMap_NextPointTick(&map, 5));
  // Here the start counts: a point exactly at the given tick is its own next point. -1 means none
  // is left.
  EXPECT_EQ(Q, TempoMap_NextPointTick(&map, Q));
  EXPECT_EQ(-1, TempoMap_NextPointTick(&map, Q + 1));
  // An index past the end gives 0, which a caller cannot tell from a point at tick 0.
  EXPECT_EQ(0, TempoMap_GetPointTick(&map, 7));
}

// From 500000 to 250000 over four quarters the tempo falls by 62500 per quarter, giving three
// generated points between the two that were set.
TEST_F(TempoMapTest, LinearRampGeneratesQuarterNotePointsAndRegeneratesThem) {
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, 0, 500000, kRampLinear, 0, 0));
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, 4 * Q, 250000, kRampNone, 0, 0));
  // The second pass shows that a recompute replaces the generated points of the one before. If
  // they piled up, or were taken for user points, the counts of 5 and 2 would grow.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(S_OK, TempoMap_Recompute(&map, TRUE));
    ASSERT_EQ(5, TempoMap_GetPointCount(&map));
    const uint32_t expected[] = {437500, 375000, 312500};
    for (int i = 0; i < 3; ++i) {
      const QZTEMPOPOINT* p = TempoMap_GetPoint(&map, i + 1);
      EXPECT_EQ((i + 1) * Q, p->tick);
      EXPECT_EQ(expected[i], p->tempo);
      EXPECT_EQ(kTempoRampGenerated, p->curve);
    }
    EXPECT_EQ(2, map.userPoints->count);
  }
  // 5,000,000 + 4,375,000 + 3,750,000 + 3,125,000 up to the end of the ramp.
  EXPECT_EQ(16250000, TempoMap_TicksToTime(&map, 4 * Q));
}

// A tempo of 0 marks a point that only changes the meter. This one lies on a quarter inside the
// ramp, so the recompute gives it a generated tempo instead of adding a second point at the same
// tick. Removing the generated points must then delete those at Q and 3 * Q but only strip the
// tempo from this one, leaving three.
TEST_F(TempoMapTest, GeneratedPointWithAMeterKeepsTheMeter) {
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, 0, 500000, kRampSmooth, 0, 0));
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, 2 * Q, 0, 0, 0, Meter_Make(3, 4)));
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, 4 * Q, 300000, kRampNone, 0, 0));
  ASSERT_EQ(S_OK, TempoMap_Recompute(&map, TRUE));
  ASSERT_EQ(5, TempoMap_GetPointCount(&map));
  EXPECT_EQ(kTempoRampGenerated, TempoMap_GetPoint(&map, 2)->curve);
  ASSERT_EQ(S_OK, TempoMap_RemoveGeneratedPoints(&map));
  ASSERT_EQ(3, TempoMap_GetPointCount(&map));
  EXPECT_EQ(0u, TempoMap_GetPoint(&map, 1)->tempo);
  EXPECT_EQ(Meter_Make(3, 4), TempoMap_GetPoint(&map, 1)->meter);
}

// Time and tick conversions invert each other within a tick across tempo
// changes, every ramp shape and meter changes.
TEST_F(TempoMapTest, ConversionsInvertEachOtherAcrossChangesRampsAndMeters) {
  // The fixed seed makes each run produce the same map. Ticks rise by at least a third of a
  // quarter, so no two points fall together.
  std::mt19937 rng(11);
  int64_t tick = 0;
  for (int i = 0; i < 40; ++i) {
    tick += Q / 3 + rng() % (6 * Q);
    const uint32_t tempo = 150000 + rng() % 1500000;
    const int32_t curve = static_cast<int32_t>(rng() % 6);
    const uint32_t meter = (i % 5 == 0) ? Meter_Make(static_cast<uint16_t>(1 + rng() % 11), 8) : 0;
    ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, tick, tempo, curve, 0, meter));
  }
  ASSERT_EQ(S_OK, TempoMap_Recompute(&map, TRUE));
  // More points than were set proves that ramps were generated, so the loops below do cross them.
  ASSERT_GT(TempoMap_GetPointCount(&map), 40);
  // Starts before tick 0 and ends past the last point, to cover the stretches where the initial
  // and the final tempo apply.
  for (int64_t t = -3 * Q; t < tick + 5 * Q; t += 997) {
    const int64_t time = TempoMap_TicksToTime(&map, t);
    ASSERT_LE(std::llabs(TempoMap_TimeToTicks(&map, time) - t), 1) << t;
  }
  const int64_t end = TempoMap_TicksToTime(&map, tick + 5 * Q);
  int64_t previous = INT64_MIN;
  for (int64_t time = 0; time < end; time += 104729) {
    const int64_t t = TempoMap_TimeToTicks(&map, time);
    ASSERT_GE(t, previous);  // monotonic
    previous = t;
    // One tick spans at most 10 * 1,650,000 / 24,576 time units here.
    ASSERT_LE(std::llabs(TempoMap_TicksToTime(&map, t) - time), 700) << time;
  }
}

// Two whole 4/4 measures and one quarter precede the change. That quarter counts as measure 2, cut
// short, so the 3/4 meter begins with measure 3. One full 3/4 measure and 5 ticks later the
// position is measure 4, rest 5.
TEST_F(TempoMapTest, MeasuresCountAPartialMeasureBeforeAMeterChange) {
  const int64_t change = 2 * 98304 + Q;
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, change, 0, 0, 0, Meter_Make(3, 4)));
  ASSERT_EQ(S_OK, TempoMap_Recompute(&map, TRUE));
  QZMIDITIME mt{Q, 0, 0};
  int64_t measure = -1, rest = -1;
  ASSERT_EQ(S_OK, TempoMap_TickToMeasure(&map, &mt, change - 1, &measure, &rest, 0));
  EXPECT_EQ(2, measure);
  EXPECT_EQ(Q - 1, rest);
  ASSERT_EQ(S_OK, TempoMap_TickToMeasure(&map, &mt, change + 3 * Q + 5, &measure, &rest, 0));
  EXPECT_EQ(4, measure);
  EXPECT_EQ(5, rest);
  EXPECT_EQ(3, mt.numerator);
  EXPECT_EQ(4, mt.denominator);
  EXPECT_EQ(Meter_Make(3, 4), TempoMap_GetMeterAtTick(&map, change, nullptr));
  int32_t index = 0;
  EXPECT_EQ(kMeter44, TempoMap_GetMeterAtTick(&map, change - 1, &index));
  EXPECT_EQ(-1, index);
  // Whole measures only: measure 2 plus one beat.
  EXPECT_EQ(2 * 98304 + Q, TempoMap_MeasureToTick(&map, Q, 2, 1, 0, 0));
  // The index names the point that ends the stretch: before point 0 the initial 4/4 measure of
  // 98304 ticks applies, and past the last point the 3/4 measure of 73728, together with the tick
  // where that meter began.
  EXPECT_EQ(98304.0, TempoMap_GetMeasureLengthBefore(&map, 0, nullptr, FALSE));
  int64_t at = -1;
  EXPECT_EQ(73728.0, TempoMap_GetMeasureLengthBefore(&map, 1, &at, FALSE));
  EXPECT_EQ(change, at);
}

TEST_F(TempoMapTest, MeasureToTickAndMidiTimeHelpers) {
  EXPECT_EQ(5 * 98304 + 2 * Q + 7, TempoMap_MeasureToTick(&map, Q, 5, 2, 7, 0));
  QZMIDITIME mt{Q, 0, 0};
  int64_t m = 0, r = 0;
  MidiTime_TickToMeasure(Meter_Make(6, 8), &mt, 7 * 73728 + 100, &m, &r);
  EXPECT_EQ(7, m);
  EXPECT_EQ(100, r);
  EXPECT_EQ(6, mt.numerator);
  // Measures and beats count from 0, and a beat is the meter's own note value: in 6/8 it is an
  // eighth, Q / 2, and a measure holds six of them, 73728 ticks.
  EXPECT_EQ(3 * 73728 + Q / 2 * 5 + 1, MidiTime_MeasureToTicks(Meter_Make(6, 8), Q, 3, 5, 1));
}

TEST(TempoFunctions, BpmConversions) {
  EXPECT_EQ(0, MidiTicksToTime(0.0, 12345));
  EXPECT_EQ(5000000, MidiTicksToTime(120.0, Q));
  EXPECT_EQ(-5000000, MidiTicksToTime(120.0, -Q));
  EXPECT_EQ(-610, MidiTicksToTime(120.0, -3));     // -610.35
  EXPECT_EQ(-814, MidiTicksToTime(120.0, -4));     // -813.80 rounds away from zero
  EXPECT_EQ(Q, TimeToMidiTicks(120.0, 5000000));
  // Time to ticks rounds down, not to the nearest: a tiny negative time already belongs to tick
  // -1. The other direction rounds to the nearest unit.
  EXPECT_EQ(-1, TimeToMidiTicks(120.0, -1));       // floor
  EXPECT_DOUBLE_EQ(120.0, TempoToBpm(500000));
  // 60,000,000 / 432000 is 138.8888..., rounded to three decimals.
  EXPECT_DOUBLE_EQ(138.889, TempoToBpm(432000));
  EXPECT_EQ(0.0, TempoToBpm(0));
}

TEST(TempoFunctions, BadInputIsRefusedOrHarmless) {
  QZTEMPOMAP map{};
  EXPECT_EQ(E_INVALIDARG, TempoMap_Init(&map, 0, 0, kMeter44));
  EXPECT_EQ(E_POINTER, TempoMap_Init(nullptr, 500000, 0, kMeter44));
  EXPECT_EQ(0, TempoMap_TicksToTime(nullptr, 100));
  EXPECT_EQ(0, TempoMap_TimeToTicks(nullptr, 100));
  EXPECT_EQ(E_POINTER, TempoMap_Recompute(nullptr, TRUE));
  // The failed Init above left the map without its point lists, so a point has nowhere to go.
  EXPECT_EQ(QZ_E_NOLIST, TempoMap_SetPoint(&map, 0, 1, 0, 0, 0));
  ASSERT_EQ(S_OK, TempoMap_Init(&map, 500000, 0, 0));
  EXPECT_EQ(kMeter44, map.initialMeter);
  EXPECT_EQ(E_INVALIDARG, TempoMap_SetPoint(&map, -5, 1, 0, 0, 0));
  EXPECT_EQ(E_INVALIDARG, TempoMap_DeletePoint(&map, 0));
  EXPECT_EQ(INT64_MAX, TempoMap_TicksToTime(&map, INT64_MAX));  // saturates
  // A meter whose note value is 0 gives no usable measure length. Measuring past it must still
  // succeed with a measure that is not negative.
  ASSERT_EQ(S_OK, TempoMap_SetPoint(&map, 10, 0, 0, 0, Meter_Make(5, 0)));
  QZMIDITIME mt{};
  int64_t m = -1;
  EXPECT_EQ(S_OK, TempoMap_TickToMeasure(&map, &mt, 1000000, &m, nullptr, 0));
  EXPECT_GE(m, 0);
  TempoMap_Destroy(&map);
  TempoMap_Destroy(nullptr);
}

// Counts the plug-in host syncs while it lives; the host goes with it.
class SyncSpy final : public TempoMapProgramHost {
 public:
  SyncSpy() { TempoMap_InstallHost(this); }
  ~SyncSpy() { TempoMap_InstallHost(nullptr); }
  int Syncs() const { return syncs_; }
  void SyncPluginTempo(QZTEMPOMAP*) override { ++syncs_; }

 private:
  int syncs_ = 0;
};

// The flag of TempoMap_Recompute means quiet: TRUE updates the map without a sync, FALSE syncs the
// host. Init also syncs once, hence the count of 1 before any recompute.
TEST(TempoFunctions, PluginHostHearsInitAndLoudRecomputes) {
  SyncSpy spy;
  QZTEMPOMAP map{};
  ASSERT_EQ(S_OK, TempoMap_Init(&map, 500000, 0, kMeter44));
  EXPECT_EQ(1, spy.Syncs());
  ASSERT_EQ(S_OK, TempoMap_Recompute(&map, TRUE));
  EXPECT_EQ(1, spy.Syncs());  // a quiet recompute tells nobody
  ASSERT_EQ(S_OK, TempoMap_Recompute(&map, FALSE));
  EXPECT_EQ(2, spy.Syncs());
  TempoMap_Destroy(&map);
}

}  // namespace
