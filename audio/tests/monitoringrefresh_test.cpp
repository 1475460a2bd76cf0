// Record monitoring follows the project while the transport stands: a fader,
// pan, mute or solo moved, a track armed or disarmed, its input switched or
// its input monitoring switched off is heard from the first block the clock
// begins after the refresh that finds it (the block in hand may still be the
// old one's), and the meters of what is no longer monitored show no signal.
// A refresh that finds nothing changed hands nothing over; an envelope point
// moved is heard without one.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "audio/engine/signal/inputmeters.h"
#include "audio/engine/mixing/mixmeters.h"
#include "audio/engine/graph/trackenginestream.h"
#include "audio/tests/monitoringfixture.h"
#include "model/core/envelope.h"

namespace {

using namespace monitoring;

// Two monitored tracks, A on the first test signal and B on the second; the
// change is made to the tracks (and to their setups, which then say what is heard).
struct Change {
  const char* name;
  bool bArmedAtStart;
  std::function<void(QZTRACK* b, QZTRACK* a, TrackSetup* heardB, TrackSetup* heardA)> apply;
  bool bHeardAfter;  // B is among the tracks heard after the change
  bool bReadAfter;   // B's device is still read (its input meter goes on)
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

const TrackSetup kA = {0, 1.0f, 0.0f};
const TrackSetup kB = {1, 0.5f, -0.5f};

const Change kChanges[] = {
    {"a fader moved", true,
     [](QZTRACK* b, QZTRACK*, TrackSetup* hb, TrackSetup*) { b->audio.volume = hb->volume = 0.125f; }, true, true},
    {"a pan moved", true,
     [](QZTRACK* b, QZTRACK*, TrackSetup* hb, TrackSetup*) { b->audio.params[0] = hb->pan = 1.0f; }, true, true},
    {"a track muted", true,
     [](QZTRACK* b, QZTRACK*, TrackSetup* hb, TrackSetup*) {
       b->flags |= QZTRACK_F_MUTE;
       hb->muted = true;
     },
     true, true},
    {"the other track soloed", true,
     [](QZTRACK*, QZTRACK* a, TrackSetup* hb, TrackSetup*) {
       a->flags |= QZTRACK_F_SOLO;
       hb->muted = true;  // soloed away
     },
     true, true},
    {"a track armed", false, [](QZTRACK* b, QZTRACK*, TrackSetup*, TrackSetup*) { b->flags |= QZTRACK_F_ARMED; },
     true, true},
    {"a track disarmed", true, [](QZTRACK* b, QZTRACK*, TrackSetup*, TrackSetup*) { b->flags &= ~QZTRACK_F_ARMED; },
     false, false},
    {"its input monitoring switched off", true,
     [](QZTRACK* b, QZTRACK*, TrackSetup*, TrackSetup*) { b->audio.monitorPhase &= ~kMonitorInputOn; }, false, true},
    {"its input switched to the other device", true,
     [](QZTRACK* b, QZTRACK*, TrackSetup* hb, TrackSetup*) {
       b->audio.recordInput = DeviceOf(0);
       hb->signal = 0;
     },
     true, false},
};

class MonitoringRefresh : public MonitoringFixture, public ::testing::WithParamInterface<Change> {
 protected:
  static bool HasReading(const MeterRing& ring) {
    MeterRingReading reading;
    return ring.HasEntries() && ring.ReadAt(-1, &reading);
  }
};

TEST_P(MonitoringRefresh, AChangeIsHeardFromTheFirstBlockBegunAfterTheRefresh) {
  const Change& c = GetParam();
  QZTRACK* a = MonitoredTrack(kA);
  QZTRACK* b = MonitoredTrack(kB);
  ASSERT_TRUE(a && b);
  if (!c.bArmedAtStart) b->flags &= ~QZTRACK_F_ARMED;
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  ASSERT_TRUE(WaitMonitored(kBlocksCompared));
  std::vector<TrackSetup> before = {kA};
  if (c.bArmedAtStart) before.push_back(kB);
  ExpectHeard(before, 0, kBlocksCompared);
  EXPECT_EQ(S_FALSE, EngineMonitor_Refresh(0)) << "nothing changed, nothing is handed over";

  TrackSetup heardA = kA, heardB = kB;
  c.apply(b, a, &heardB, &heardA);
  ASSERT_EQ(S_OK, EngineMonitor_Refresh(0));
  // Every block begun after the refresh returned is the new run's.
  const size_t changed = Seen() + 1;
  EXPECT_EQ(S_FALSE, EngineMonitor_Refresh(0)) << "handed over once";
  ASSERT_TRUE(WaitSeen(changed + kBlocksCompared));
  std::vector<TrackSetup> after = {heardA};
  if (c.bHeardAfter) after.push_back(heardB);
  ExpectHeard(after, changed, changed + kBlocksCompared);
  EXPECT_EQ(c.bHeardAfter ? 2 : 1, EngineMonitor_TrackCount());

  // What is no longer monitored shows no signal; what is goes on.
  EXPECT_EQ(c.bHeardAfter, HasReading(b->audio.engineStream->meter)) << "B's output meter";
  EXPECT_TRUE(HasReading(a->audio.engineStream->meter)) << "A's output meter";
  MeterRingReading input;
  EXPECT_EQ(c.bReadAfter, InputMeters_Read(DeviceOf(1), &input)) << "the second input's meter";
  EXPECT_TRUE(InputMeters_Read(DeviceOf(0), &input)) << "the first input's meter";
  EXPECT_EQ(inputsBefore_ + (c.bHeardAfter && heardB.signal == 1 ? 2 : 1), RecordMonitor_GetInputCount())
      << "the inputs no track hears are let go";
  EXPECT_EQ(c.bReadAfter ? 2 : 1, EngineMonitor_GetInputDevices(nullptr, 0)) << "the devices read";
}

INSTANTIATE_TEST_SUITE_P(Changes, MonitoringRefresh, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return TestName(info.param.name); });

// The blocks are made by hand here, the clock's sink taken away: the block
// that takes the new run up read only the devices of the run before.
class MonitoringHandOver : public MonitoringFixture {
 protected:
  // One block at `sample` with the given devices read, as the clock makes it.
  std::vector<float> Block(int64_t sample, const std::vector<int32_t>& devices) {
    std::vector<QzTransportMonitorInput> inputs;
    std::vector<std::vector<uint8_t>> data(devices.size());
    std::vector<QzAudioInputInfo> infos(devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
      EXPECT_EQ(S_OK, QzAudioInput_GetInfo(devices[i], &infos[i]));
      data[i].resize(size_t(QZTRANSPORT_BLOCK) * infos[i].format.nBlockAlign);
      EXPECT_EQ(S_OK, QzAudioInput_Read(devices[i], sample, QZTRANSPORT_BLOCK, data[i].data()));
      inputs.push_back({devices[i], &infos[i].format, data[i].data()});
    }
    std::vector<float> out(size_t(QZTRANSPORT_BLOCK) * 2, 0.0f);
    EngineMonitor_Hook(nullptr, out.data(), QZTRANSPORT_BLOCK, 2, sample, inputs.data(), uint32_t(inputs.size()));
    return out;
  }
  void ExpectBlock(const std::vector<TrackSetup>& heard, int64_t sample, const std::vector<float>& out) {
    for (uint32_t f = 0; f < QZTRANSPORT_BLOCK; ++f)
      for (int ch = 0; ch < 2; ++ch)
        ASSERT_NEAR(float(OutputAt(heard, ch, sample + f)), out[2 * f + ch], kTolerance)
            << "block at " << sample << ", frame " << f << ", channel " << ch;
  }
};

TEST_F(MonitoringHandOver, ATrackArmedIsHeardFromTheBlockAfterTheOneThatTookItsRunUp) {
  ASSERT_NE(nullptr, MonitoredTrack(kA));
  QZTRACK* b = MonitoredTrack(kB);
  ASSERT_NE(nullptr, b);
  b->flags &= ~QZTRACK_F_ARMED;
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  Transport_InstallMonitorSink(nullptr);
  // The clock's block in hand, if any, ends before these.
  const int64_t clocked = Transport_GetClockBlocks();
  ASSERT_TRUE(WaitUntil([&] { return Transport_GetClockBlocks() >= clocked + 2; }));
  const int64_t start = 1 << 20;
  const std::vector<int32_t> first = {DeviceOf(0)}, both = {DeviceOf(0), DeviceOf(1)};
  ExpectBlock({kA}, start, Block(start, first));

  b->flags |= QZTRACK_F_ARMED;
  ASSERT_EQ(S_OK, EngineMonitor_Refresh(0));
  Block(start + QZTRANSPORT_BLOCK, first);  // takes the new run up, B's device unread
  for (int64_t n = 2; n < 5; ++n) {
    const int64_t at = start + n * QZTRANSPORT_BLOCK;
    ASSERT_NO_FATAL_FAILURE(ExpectBlock({kA, kB}, at, Block(at, both)));
  }
}

using MonitoringRefreshAlone = MonitoringFixture;

TEST_F(MonitoringRefreshAlone, ARefreshWithoutMonitoringHandsNothingOver) {
  ASSERT_NE(nullptr, MonitoredTrack(kA));
  EXPECT_EQ(S_FALSE, EngineMonitor_Refresh(0));
  EXPECT_FALSE(EngineMonitor_IsRunning());
  EXPECT_EQ(0, EngineMonitor_TrackCount());
}


// The monitored tracks' envelopes are read where the transport stands at
// each block, from what the last edit published: a point moved (the volume
// lowered, the mute envelope closed) is heard without a new run.
struct EnvelopeEdit {
  const char* name;
  int32_t key;
  float before, after;
  TrackSetup heardAfter;
};

void PrintTo(const EnvelopeEdit& e, std::ostream* os) { *os << e.name; }

const EnvelopeEdit kEnvelopeEdits[] = {
    {"the volume lowered", kEnvVolume, 1.0f, 0.25f, {0, 0.25f, 0.0f}},
    {"the mute envelope closed", kEnvMute, 1.0f, 0.0f, {0, 1.0f, 0.0f, true}},
};

class MonitoringEnvelopeEdit : public MonitoringFixture, public ::testing::WithParamInterface<EnvelopeEdit> {};

TEST_P(MonitoringEnvelopeEdit, APointMovedIsHeardWithoutANewRun) {
  const EnvelopeEdit& e = GetParam();
  QZTRACK* track = MonitoredTrack(kA);
  ASSERT_TRUE(track);
  const tQZENVELOPE_PT point = {0, e.before, kCurveLinear};
  ASSERT_EQ(S_OK, EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 4.0f, 1.0f, e.key, 1, &point));
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  ASSERT_TRUE(WaitMonitored(kBlocksCompared));
  ExpectHeard({kA}, Seen() - kBlocksCompared, Seen());

  Envelope* envelope = EnvelopeList_Find(&track->envelopes, e.key);
  ASSERT_TRUE(envelope);
  ASSERT_EQ(S_OK, Envelope_SetPointValue(envelope, 0, e.after));
  EXPECT_EQ(S_FALSE, EngineMonitor_Refresh(0)) << "the run in force reads the edited envelope";
  // The block in hand may have read the point before the edit.
  const size_t changed = Seen() + 1;
  ASSERT_TRUE(WaitSeen(changed + kBlocksCompared));
  ExpectHeard({e.heardAfter}, changed, changed + kBlocksCompared);
}

INSTANTIATE_TEST_SUITE_P(Edits, MonitoringEnvelopeEdit, ::testing::ValuesIn(kEnvelopeEdits),
                         [](const ::testing::TestParamInfo<EnvelopeEdit>& info) { return TestName(info.param.name); });

}  // namespace
