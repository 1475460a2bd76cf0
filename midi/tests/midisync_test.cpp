// The MIDI clock generator on the project's tempo map, driven block by block
// as the transport's clock hands the blocks over: every clock one interval of
// the tempo at its tick after the one before, a change less than a clock ahead
// taken early, and the song position of a start inside the map.
#include <gtest/gtest.h>

#include <vector>

#include "kernel/qztransportclock.h"
#include "kernel/qzmidiloopback.h"
#include "midi/midisync.h"
#include "midi/midisyncports.h"
#include "midi/miditempo.h"
#include "midi/tests/midicapture.h"
#include "model/core/tempomap.h"

namespace {

constexpr uint32_t kTempo120 = 500000, kTempo60 = 1000000, kTempo240 = 250000;
constexpr int64_t kChangeTo60 = 4 * kMidiTicksPerQuarter;                       // clock 96, 2 s in
constexpr int64_t kChangeTo240 = kChangeTo60 + 24 * kMidiTicksPerClock + 512;  // half a clock after clock 120
constexpr int64_t kInterval120 = 208333, kInterval60 = 416666, kInterval240 = 104166;

class MidiClockOnTheTempoMap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, TempoMap_Init(&map_, kTempo120, 0, kMeter44));
    ASSERT_EQ(S_OK, TempoMap_SetPoint(&map_, kChangeTo60, kTempo60, kRampNone, 0, 0));
    ASSERT_EQ(S_OK, TempoMap_SetPoint(&map_, kChangeTo240, kTempo240, kRampNone, 0, 0));
    ASSERT_EQ(S_OK, TempoMap_Recompute(&map_, TRUE));
    MidiSync_SetTempoMap(&map_);
    ASSERT_EQ(S_OK, MidiSync_SetOutput(kMidiSyncClock, &clock_));
    ASSERT_EQ(S_OK, MidiSync_Start(kMidiSyncClock));
  }
  void TearDown() override {
    MidiSync_Reset();
    TempoMap_Destroy(&map_);
  }
  // Runs the transport's blocks from a timeline sample for a while.
  void Play(int64_t from, int64_t samples) {
    for (int64_t at = from; at < from + samples; at += QZTRANSPORT_BLOCK)
      MidiSync_OnTransportBlock(nullptr, at, QZTRANSPORT_BLOCK, TRUE, 1.0);
  }
  std::vector<int64_t> ClockTimes() {
    std::vector<int64_t> times;
    for (const Sent& s : clock_.Messages())
      if (s.bytes[0] == kMidiClockTick) times.push_back(s.time);
    return times;
  }

  QZTEMPOMAP map_ = {};
  CaptureOutput clock_;
};

TEST_F(MidiClockOnTheTempoMap, ClocksFollowEveryTempoChangeAndTakeOneLessThanAClockAheadEarly) {
  Play(0, 4 * QZTRANSPORT_RATE);
  const std::vector<int64_t> times = ClockTimes();
  ASSERT_GE(times.size(), 130u);
  EXPECT_EQ(kMidiStart, clock_.Messages().front().bytes[0]);
  const int64_t at96 = 96 * kInterval120, at120 = at96 + 24 * kInterval60;
  for (int64_t k = 0; k < 130; ++k) {
    const int64_t expected = k <= 96 ? k * kInterval120 : k <= 120 ? at96 + (k - 96) * kInterval60
                                                                   : at120 + (k - 120) * kInterval240;
    ASSERT_EQ(expected, times[size_t(k)]) << "clock " << k;
  }
}

TEST_F(MidiClockOnTheTempoMap, AStartInsideTheMapSendsItsSongPositionAndItsFirstClockOnTheBeat) {
  const struct {
    const char* name;
    int64_t start;  // timeline sample
    int64_t songPosition;
    int64_t firstClock;  // time of the first clock
  } cases[] = {
      {"one bar at 120", 96000, 16, 20000000},
      {"half a beat after the change to 60", 120000, 18, 25000000},
      {"a sample after a clock: the next one", 120001, 18, 25000000 + kInterval60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MidiSync_Stop(kMidiSyncClock);
    clock_.Clear();
    ASSERT_EQ(S_OK, MidiSync_Start(kMidiSyncClock));
    Play(c.start, QZTRANSPORT_BLOCK * 10);
    const std::vector<Sent> sent = clock_.Messages();
    ASSERT_GE(sent.size(), 3u);
    const std::vector<BYTE> spp = {kMidiSongPosition, BYTE(c.songPosition & 0x7F), BYTE(c.songPosition >> 7)};
    EXPECT_EQ(spp, sent[0].bytes);
    EXPECT_EQ(kMidiContinue, sent[1].bytes[0]);
    EXPECT_EQ(kMidiClockTick, sent[2].bytes[0]);
    EXPECT_NEAR(double(c.firstClock), double(sent[2].time), 40.0);
  }
}

TEST(MidiTempoSnapshot, ConvertsTicksAndTimeAndNamesTheClockInterval) {
  ASSERT_TRUE(MidiTempo_SetConstant(120.0));
  EXPECT_EQ(kInterval120, MidiTempo_ClockInterval(0)) << "208,333 units at 120";
  EXPECT_EQ(10000000, MidiTempo_TicksToTime(2 * kMidiTicksPerQuarter));
  EXPECT_EQ(2 * kMidiTicksPerQuarter, MidiTempo_TimeToTicks(10000000));
  EXPECT_EQ(-1, MidiTempo_NextPointTick(0));
  EXPECT_FALSE(MidiTempo_SetConstant(0.0));
  EXPECT_FALSE(MidiTempo_SetConstant(-5.0));
  EXPECT_EQ(kInterval120, MidiTempo_ClockInterval(0)) << "a refused tempo changes nothing";
  MidiTempo_TakeMap(nullptr);
}

// The reload holds one reference to the port of each generator that names it
// and lets it go when the name no longer does.
TEST(MidiSyncPorts, EachGeneratorHoldsThePortItsNameFinds) {
  IMIDIOut* port = nullptr;
  ASSERT_EQ(S_OK, QzMidiLoopback_Create(L"Sync Port", &port));
  auto references = [&] {
    port->AddRef();
    return port->Release();
  };
  ASSERT_EQ(S_OK, MidiSync_LoadPorts(L"Sync Port", L"Sync Port"));
  EXPECT_EQ(S_OK, MidiSync_IsAvailable(kMidiSyncTimeCode));
  EXPECT_EQ(S_OK, MidiSync_IsAvailable(kMidiSyncClock));
  EXPECT_EQ(3u, references());
  ASSERT_EQ(S_OK, MidiSync_Start(kMidiSyncClock));
  ASSERT_EQ(S_OK, MidiSync_LoadPorts(L"Sync Port ", nullptr));
  EXPECT_EQ(S_FALSE, MidiSync_IsAvailable(kMidiSyncTimeCode));
  EXPECT_EQ(S_FALSE, MidiSync_IsAvailable(kMidiSyncClock));
  EXPECT_FALSE(MidiSync_IsSending(kMidiSyncClock)) << "a generator without a port stops";
  EXPECT_EQ(1u, references());
  port->Release();
  IMIDIOut* gone = nullptr;
  EXPECT_EQ(S_FALSE, QzMidiOutput_FindByName(L"Sync Port", &gone)) << "a released port leaves the list";
  EXPECT_EQ(nullptr, gone);
  MidiSync_Reset();
}

}  // namespace
