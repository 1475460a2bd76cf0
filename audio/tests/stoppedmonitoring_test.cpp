// Record monitoring while the transport stands, on the clocked silent output
// with the test-signal inputs: an armed, input-monitored track puts its own
// input on the output at its fader and pan, frame for frame at the clock's
// count, whichever device it records from (tracks on other devices and on the
// same one, a device that cannot be opened is silent and the others go on);
// the tracks' and the master's meters and the armed inputs' meters show what
// is heard, and nothing once monitoring ends; the run's worker pool is in its
// monitoring-only state; the end of monitoring lets its inputs go and nothing
// more is heard; a playback started meanwhile takes the blocks over, and once
// it stops monitoring is heard again.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "audio/engine/signal/inputmeters.h"
#include "audio/engine/mixing/mixmeters.h"
#include "audio/engine/graph/mixplan.h"
#include "audio/engine/graph/streamworkers.h"
#include "audio/engine/graph/trackenginestream.h"
#include "audio/hostmixer.h"
#include "audio/hostmixerlive.h"
#include "audio/inputmonitors.h"
#include "audio/transportrate.h"
#include "kernel/audio/qzaudiofx.h"
#include "model/mixer/trackfx.h"
#include "audio/tests/monitoringfixture.h"
#include "kernel/mixer/qzmixerengine.h"
#include "model/core/envelope.h"

namespace {

using namespace monitoring;

struct MonitorCase {
  const char* name;
  TrackSetup track;
};
void PrintTo(const MonitorCase& c, std::ostream* os) { *os << c.name; }
const MonitorCase kCases[] = {
    {"centred at unity", {0, 1.0f, 0.0f}},
    {"all left at half volume", {0, 0.5f, -1.0f}},
    {"right of centre at 0.8", {0, 0.8f, 0.5f}},
    {"muted", {0, 1.0f, 0.0f, true}},
};

class StoppedMonitoring : public MonitoringFixture, public ::testing::WithParamInterface<MonitorCase> {};

TEST_P(StoppedMonitoring, TheInputIsHeardAtTheTracksFaderAndPanUntilMonitoringEnds) {
  const TrackSetup& c = GetParam().track;
  ASSERT_NE(nullptr, MonitoredTrack(c));
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  EXPECT_EQ(1, EngineMonitor_TrackCount());
  bool started = false;
  EXPECT_EQ(STREAMWORKERS_MONITORING, EngineMonitor_PoolState(&started));
  EXPECT_TRUE(started);
  EXPECT_EQ(inputsBefore_ + 1, RecordMonitor_GetInputCount()) << "the monitored input is registered";
  ASSERT_TRUE(WaitMonitored(kBlocksCompared));
  ExpectHeard({c}, 0, kBlocksCompared);
  {
    std::lock_guard<std::mutex> guard(captured_.lock);
    for (const MonitorSeen& seen : captured_.blocks) EXPECT_FALSE(seen.running);
  }

  Dispatch(AUDIOMIXER_MSG_STOP_MONITORING);
  EXPECT_FALSE(EngineMonitor_IsRunning());
  EXPECT_EQ(STREAMWORKERS_STOPPED, EngineMonitor_PoolState(&started));
  EXPECT_EQ(inputsBefore_, RecordMonitor_GetInputCount()) << "the end lets the input go";
  const size_t atEnd = Seen();
  const int64_t blocks = Transport_GetClockBlocks();
  ASSERT_TRUE(WaitUntil([&] { return Transport_GetClockBlocks() >= blocks + 6; }));
  EXPECT_LE(Seen(), atEnd + 1) << "no more monitoring blocks (at most the one in hand)";
  // A block handed over late, after the end, is left as it came.
  std::vector<float> block(size_t(QZTRANSPORT_BLOCK) * 2, 0.0f);
  std::vector<uint8_t> input(size_t(QZTRANSPORT_BLOCK) * 6, 0x40);
  QzAudioInputInfo info;
  ASSERT_EQ(S_OK, QzAudioInput_GetInfo(QzAudioInput_GetTestSignalIndex(), &info));
  const QzTransportMonitorInput late = {QzAudioInput_GetTestSignalIndex(), &info.format, input.data()};
  EngineMonitor_Hook(nullptr, block.data(), QZTRANSPORT_BLOCK, 2, 0, &late, 1);
  for (float v : block) ASSERT_EQ(0.0f, v) << "nothing is heard once monitoring ended";
}

INSTANTIATE_TEST_SUITE_P(Cases, StoppedMonitoring, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MonitorCase>& info) { return TestName(info.param.name); });

using StoppedMonitoringTakeover = MonitoringFixture;

TEST_F(StoppedMonitoringTakeover, PlaybackTakesTheBlocksOverAndMonitoringIsHeardAgainAfterIt) {
  const TrackSetup& c = kCases[1].track;
  ASSERT_NE(nullptr, MonitoredTrack(c));
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  ASSERT_TRUE(WaitMonitored(4));
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitBlocks(8)) << "playback runs its blocks";
  const size_t whilePlaying = Seen();
  ASSERT_TRUE(WaitBlocks(4));
  EXPECT_LE(Seen(), whilePlaying + 1) << "no monitoring block while the timeline runs";
  ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
  ASSERT_TRUE(WaitStopped());
  const size_t afterStop = Seen();
  ASSERT_TRUE(WaitMonitored(kBlocksCompared));
  EXPECT_TRUE(EngineMonitor_IsRunning()) << "monitoring stays on through the play";
  ExpectHeard({c}, afterStop, afterStop + kBlocksCompared);
  std::lock_guard<std::mutex> guard(captured_.lock);
  bool jumped = false;
  for (size_t b = 1; b < captured_.blocks.size(); ++b) {
    EXPECT_FALSE(captured_.blocks[b].running) << "block " << b;
    EXPECT_GE(captured_.blocks[b].sample, captured_.blocks[b - 1].sample + QZTRANSPORT_BLOCK);
    jumped = jumped || captured_.blocks[b].sample > captured_.blocks[b - 1].sample + QZTRANSPORT_BLOCK;
  }
  EXPECT_TRUE(jumped) << "the played blocks lay between";
}

// The host mixer's record monitoring is what starts and ends the engine's.
TEST_F(StoppedMonitoringTakeover, TheHostMixersMonitoringSwitchStartsAndEndsTheEnginesMonitoring) {
  QzMixerEngine* kernelMixer = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&kernelMixer, 2, 2));
  ASSERT_EQ(S_OK, HostMixer_Create(kernelMixer, FALSE));
  kernelMixer->SetRunning(TRUE);
  QZTRACK* track = MonitoredTrack(kCases[0].track);
  ASSERT_NE(nullptr, track);
  ASSERT_EQ(S_OK, HostMixer_StartMonitoring(project_));
  EXPECT_TRUE(EngineMonitor_IsRunning());
  EXPECT_EQ(1, EngineMonitor_TrackCount());
  int32_t device = -1;
  EXPECT_EQ(1, EngineMonitor_GetInputDevices(&device, 1));
  EXPECT_EQ(QzAudioInput_GetTestSignalIndex(), device);
  Transport_InstallMonitorSink(&g_captureMonitor);
  ASSERT_TRUE(WaitMonitored(kBlocksCompared));
  ExpectHeard({kCases[0].track}, 0, kBlocksCompared);
  // The host mixer's refresh hands the engine the track as it is now.
  EXPECT_EQ(S_FALSE, HostMixer_RefreshMonitoring()) << "nothing changed";
  TrackSetup quieter = kCases[0].track;
  quieter.volume = 0.25f;
  track->audio.volume = quieter.volume;
  ASSERT_EQ(S_OK, HostMixer_RefreshMonitoring());
  const size_t changed = Seen() + 1;  // the block in hand may still be the old run's
  ASSERT_TRUE(WaitSeen(changed + kBlocksCompared));
  ExpectHeard({quieter}, changed, changed + kBlocksCompared);
  EXPECT_EQ(S_OK, HostMixer_StopMonitoring());
  EXPECT_FALSE(EngineMonitor_IsRunning());
  EXPECT_EQ(inputsBefore_, RecordMonitor_GetInputCount());
  HostMixer_Shutdown();
  kernelMixer->Release();
}

// Monitoring while the timeline stands follows its project to a new sample
// rate at the UI tick: it starts afresh with the clock at the rate, and the
// input is heard again as before.
TEST_F(StoppedMonitoringTakeover, MonitoringStartsAfreshAtItsProjectsNewRate) {
  QzMixerEngine* kernelMixer = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&kernelMixer, 2, 2));
  ASSERT_EQ(S_OK, HostMixer_Create(kernelMixer, FALSE));
  kernelMixer->SetRunning(TRUE);
  ASSERT_NE(nullptr, MonitoredTrack(kCases[0].track));
  ASSERT_EQ(S_OK, HostMixer_StartMonitoring(project_));
  Transport_InstallMonitorSink(&g_captureMonitor);
  ASSERT_TRUE(WaitMonitored(kBlocksCompared));
  EXPECT_EQ(S_FALSE, TransportClient_FollowProjectRate()) << "monitoring runs at its project's rate";
  project_->audioProps->sampleRate = 44100;
  ASSERT_EQ(S_OK, TransportClient_FollowProjectRate());
  EXPECT_EQ(44100u, Transport_GetSampleRate());
  EXPECT_TRUE(EngineMonitor_IsRunning());
  Transport_InstallMonitorSink(&g_captureMonitor);  // the new run installed the engine's own
  const size_t again = Seen() + 1;  // the block in hand may still be the old run's
  ASSERT_TRUE(WaitSeen(again + kBlocksCompared));
  ExpectHeard({kCases[0].track}, again, again + kBlocksCompared);
  EXPECT_EQ(S_FALSE, TransportClient_FollowProjectRate());
  EXPECT_EQ(S_OK, HostMixer_StopMonitoring());
  HostMixer_Shutdown();
  kernelMixer->Release();
}

// {5A1E72C3-8B04-4F6D-A2E9-3C7D90B14E26}
const CLSID kHalfClass = {0x5a1e72c3, 0x8b04, 0x4f6d, {0xa2, 0xe9, 0x3c, 0x7d, 0x90, 0xb1, 0x4e, 0x26}};
void Half(const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  for (uint32_t i = 0; i < frames * channels; ++i) data[i] *= 0.5f;
}

// The input monitors the track headers start and stop: while the timeline
// stands, the first monitored armed track starts the host mixer's monitoring,
// its input heard through the track's effects at its fader and pan; another
// is taken up at the refresh; monitoring ends with the last one stopped, and
// a track not armed is refused.
TEST_F(StoppedMonitoringTakeover, TheTracksInputMonitorIsHeardThroughItsEffectsUntilTheLastOneStops) {
  QzMixerEngine* kernelMixer = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&kernelMixer, 2, 2));
  ASSERT_EQ(S_OK, HostMixer_Create(kernelMixer, FALSE));
  kernelMixer->SetRunning(TRUE);
  ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kHalfClass, L"Half", 1, FALSE, &Half));
  const TrackSetup first = {0, 0.8f, -0.5f}, second = {1, 0.5f, 0.5f};
  QZTRACK* track = MonitoredTrack(first);
  ASSERT_NE(nullptr, track);
  CQzAudioGraph* graph = Track_GetAudioFxChain(track);
  ASSERT_NE(nullptr, graph);
  ASSERT_EQ(S_OK, graph->AddByClassId(kHalfClass, L"Half", -1));
  ASSERT_EQ(S_OK, graph->Commit());
  graph->Release();
  ASSERT_EQ(S_OK, InputMonitors_StartTrack(project_, track));
  Transport_InstallMonitorSink(&g_captureMonitor);  // over the sink monitoring installed
  EXPECT_TRUE(HostMixer_IsMonitoringLive());
  EXPECT_TRUE(EngineMonitor_IsRunning());
  EXPECT_EQ(1, EngineMonitor_TrackCount());
  ASSERT_TRUE(WaitMonitored(kBlocksCompared));
  TrackSetup throughHalf = first;
  throughHalf.volume *= 0.5f;  // the effect halves what reaches the fader
  const size_t from = Seen();
  ASSERT_TRUE(WaitSeen(from + kBlocksCompared));
  ExpectHeard({throughHalf}, from, from + kBlocksCompared);

  QZTRACK* other = MonitoredTrack(second);
  ASSERT_NE(nullptr, other);
  ASSERT_EQ(S_OK, InputMonitors_StartTrack(project_, other));
  EXPECT_EQ(2, EngineMonitor_TrackCount()) << "the refresh takes the second track up";
  // The second input is read from the block after the refresh on, and its
  // ring fills from there: a few blocks later both are heard whole.
  const size_t both = Seen() + 4;
  ASSERT_TRUE(WaitSeen(both + kBlocksCompared));
  ExpectHeard({throughHalf, second}, both, both + kBlocksCompared);

  other->flags &= ~QZTRACK_F_ARMED;
  ASSERT_EQ(S_OK, InputMonitors_StopTrack(project_, other));
  EXPECT_TRUE(EngineMonitor_IsRunning()) << "the first track is still monitored";
  EXPECT_EQ(1, EngineMonitor_TrackCount());
  EXPECT_EQ(E_INVALIDARG, InputMonitors_StartTrack(project_, other)) << "a track not armed";
  track->flags &= ~QZTRACK_F_ARMED;
  ASSERT_EQ(S_OK, InputMonitors_StopTrack(project_, track));
  EXPECT_FALSE(HostMixer_IsMonitoringLive());
  EXPECT_FALSE(EngineMonitor_IsRunning());
  EXPECT_EQ(inputsBefore_, RecordMonitor_GetInputCount());
  // With input monitoring off in the preferences nothing starts.
  track->flags |= QZTRACK_F_ARMED;
  g_appPrefs.enableRecordInputMonitoring = 0;
  EXPECT_EQ(S_FALSE, InputMonitors_StartTrack(project_, track));
  EXPECT_FALSE(HostMixer_IsMonitoringLive());
  HostMixer_Shutdown();
  kernelMixer->Release();
  QzPlugIn_UnregisterClass(kHalfClass);
}

// Tracks on different inputs, on one input, and on an input that cannot be
// opened: each hears its own device (read once per block), the missing one is
// silent and the others go on; the tracks' meters show their shares, the
// master's the output and the armed inputs' meters their inputs, and once
// monitoring ends every one of them shows no signal.
struct DevicesCase {
  const char* name;
  std::vector<TrackSetup> tracks;
};
void PrintTo(const DevicesCase& c, std::ostream* os) { *os << c.name; }
const DevicesCase kDevicesCases[] = {
    {"two tracks on two devices", {{0, 1.0f, 0.0f}, {1, 0.5f, -0.5f}}},
    {"two tracks on one device", {{1, 0.8f, 0.5f}, {1, 0.25f, -1.0f}}},
    {"a device that cannot be opened", {{kMissingInput, 1.0f, 0.0f}, {1, 0.7f, 0.0f}}},
};

class StoppedMonitoringDevices : public MonitoringFixture, public ::testing::WithParamInterface<DevicesCase> {
 protected:
  static bool ReadRing(const MeterRing* ring, MeterRingReading* reading) {
    return ring && ring->HasEntries() && ring->ReadAt(-1, reading);
  }
};

TEST_P(StoppedMonitoringDevices, EachTrackHearsItsOwnDeviceAndTheMetersShowIt) {
  const DevicesCase& c = GetParam();
  std::vector<QZTRACK*> tracks;
  std::vector<int32_t> devices;
  for (const TrackSetup& t : c.tracks) {
    tracks.push_back(MonitoredTrack(t));
    ASSERT_NE(nullptr, tracks.back());
    if (std::find(devices.begin(), devices.end(), DeviceOf(t.signal)) == devices.end())
      devices.push_back(DeviceOf(t.signal));
  }
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  EXPECT_EQ(int32_t(c.tracks.size()), EngineMonitor_TrackCount());
  std::vector<int32_t> read(QZTRANSPORT_MONITOR_INPUTS, -1);
  read.resize(size_t(EngineMonitor_GetInputDevices(read.data(), int32_t(read.size()))));
  EXPECT_EQ(devices, read) << "every armed track's device, each once";
  ASSERT_TRUE(WaitMonitored(kBlocksCompared));
  ExpectHeard(c.tracks, 0, kBlocksCompared);

  for (size_t i = 0; i < tracks.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "track " << i);
    MeterRingReading reading;
    ASSERT_TRUE(ReadRing(MixMeters_TrackRing(tracks[i]), &reading)) << "the track's share is metered";
    const double peak = c.tracks[i].signal == kMissingInput ? 0.0 : kSignalPeak;
    for (int ch = 0; ch < 2; ++ch) EXPECT_NEAR(peak * c.tracks[i].Gain(ch), reading.peaks[ch], 1e-5) << ch;
    MeterRingReading input;
    const bool hasInput = InputMeters_Read(DeviceOf(c.tracks[i].signal), &input);
    EXPECT_EQ(c.tracks[i].signal != kMissingInput, hasInput) << "the input's meter reads what the device gives";
    for (int ch = 0; hasInput && ch < 2; ++ch) EXPECT_NEAR(kSignalPeak, input.peaks[ch], 1e-6) << ch;
  }
  MeterRingReading master;
  ASSERT_TRUE(ReadRing(MixMeters_BusRing(MIXPLAN_MASTER), &master)) << "the master's output is metered";
  for (int ch = 0; ch < 2; ++ch) EXPECT_NEAR(OutputPeak(c.tracks, ch), master.peaks[ch], 1e-5) << ch;

  Dispatch(AUDIOMIXER_MSG_STOP_MONITORING);
  EXPECT_EQ(inputsBefore_, RecordMonitor_GetInputCount()) << "the end lets every input go";
  MeterRingReading none;
  for (QZTRACK* track : tracks) EXPECT_FALSE(ReadRing(&track->audio.engineStream->meter, &none));
  EXPECT_FALSE(ReadRing(MixMeters_BusRing(MIXPLAN_MASTER), &none)) << "the master shows no signal";
  for (int32_t device : devices) EXPECT_FALSE(InputMeters_Read(device, &none)) << "input " << device;
}

INSTANTIATE_TEST_SUITE_P(Cases, StoppedMonitoringDevices, ::testing::ValuesIn(kDevicesCases),
                         [](const ::testing::TestParamInfo<DevicesCase>& info) { return TestName(info.param.name); });

// Monitoring's plan reads the monitored tracks' envelopes on the clock's
// thread: one let go while it runs waits until monitoring has ended.
TEST_F(StoppedMonitoringTakeover, AnEnvelopeLetGoWhileMonitoringIsFreedOnlyOnceMonitoringEnds) {
  Envelope_FlushDeferred();
  QZTRACK* track = MonitoredTrack(kCases[0].track);
  ASSERT_NE(nullptr, track);
  const tQZENVELOPE_PT point = {};
  ASSERT_EQ(S_OK, EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 1.0f, kEnvVolume, 1, &point));
  const int32_t live = Envelope_LiveCount();
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  ASSERT_TRUE(WaitMonitored(4));
  ASSERT_EQ(1, EnvelopeList_Remove(&track->envelopes, nullptr, kEnvVolume));
  EXPECT_EQ(1, Envelope_DeferredCount());
  ASSERT_TRUE(WaitMonitored(4));
  EXPECT_EQ(live, Envelope_LiveCount()) << "kept while monitoring may read it";
  Dispatch(AUDIOMIXER_MSG_STOP_MONITORING);
  EXPECT_EQ(0, Envelope_DeferredCount());
  EXPECT_EQ(live - 1, Envelope_LiveCount());
}

}  // namespace
