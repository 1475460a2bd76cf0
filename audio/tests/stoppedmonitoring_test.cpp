// Record monitoring while the transport stands, on the clocked silent output
// with the test-signal input: an armed, input-monitored track puts the input
// on the output at its fader and pan, frame for frame at the clock's count;
// the run's worker pool is in its monitoring-only state; the end of
// monitoring lets its inputs go and nothing more is heard; a playback started
// meanwhile takes the blocks over, and once it stops monitoring is heard again.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audioenginemodelservice.h"
#include "audio/engine/audiomixer.h"
#include "audio/engine/engine.h"
#include "audio/engine/enginemonitor.h"
#include "audio/engine/panlaw.h"
#include "audio/engine/recordmonitor.h"
#include "audio/engine/streamworkers.h"
#include "audio/hostmixer.h"
#include "audio/hostmixerlive.h"
#include "kernel/qzmixerengine.h"
#include "audio/tests/transportfixture.h"
#include "framework/appprefs.h"
#include "kernel/qzaudioinput.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/services/audioengine.h"

namespace {

constexpr uint32_t kRate = QZTRANSPORT_RATE;
constexpr uint32_t kMonitorInputOn = 0x2;
constexpr uint32_t kMonitorAlways = 1u << 2;  // monitor mode 1, bits 2-4
constexpr int32_t kAudioDeviceInput = 8;
constexpr double kFullScale24 = 8388608.0;
constexpr float kTolerance = 2e-6f;
constexpr size_t kBlocksCompared = 12;

// The constant-power law of a stereo track (as the pan law computes it).
double PowerCubic(double t) {
  return 1.17157287525381 * t * t * t - 2.5857864376269 * t * t + 2.41421356237309 * t;
}

struct MonitorCase {
  const char* name;
  float volume, pan;
  bool muted;
  double Gain(int channel) const {
    if (muted) return 0.0;
    const double towardsLeft = 1.0 - (double(pan) + 1.0) / 2.0;
    return volume * (channel == 0 ? PowerCubic(towardsLeft) : PowerCubic(1.0 - towardsLeft));
  }
};
const MonitorCase kCases[] = {
    {"centred at unity", 1.0f, 0.0f, false},
    {"all left at half volume", 0.5f, -1.0f, false},
    {"right of centre at 0.8", 0.8f, 0.5f, false},
    {"muted", 1.0f, 0.0f, true},
};

struct MonitorSeen {
  int64_t sample;
  bool running;
  std::vector<float> out;
};

struct Captured {
  std::mutex lock;
  std::vector<MonitorSeen> blocks;
};
Captured* g_captured = nullptr;

// The engine's hook, then a copy of what it made of the block.
void Capture(void* context, float* buffer, uint32_t frames, uint32_t channels, int64_t sample, int32_t device,
             const WAVEFORMATEX* format, const void* input) {
  EngineMonitor_Hook(context, buffer, frames, channels, sample, device, format, input);
  MonitorSeen seen = {sample, Transport_GetStatus() != 0, std::vector<float>(buffer, buffer + frames * channels)};
  std::lock_guard<std::mutex> guard(g_captured->lock);
  g_captured->blocks.push_back(std::move(seen));
}

class StoppedMonitoring : public TransportFixture, public ::testing::WithParamInterface<MonitorCase> {
 protected:
  void SetUp() override {
    savedPrefs_ = g_appPrefs;
    g_appPrefs.enableRecordInputMonitoring = 1;
    savedEngine_ = ModelServices_GetAudioEngine();
    ModelServices_SetAudioEngine(AudioEngine_ModelService());
    TransportFixture::SetUp();
    AudioEngineSettings settings = AudioEngineSettings_Default();
    settings.systemOutput = false;
    ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &settings));
    ASSERT_NE(nullptr, project_->audioProps);
    project_->audioProps->sampleRate = int32_t(kRate);
    g_captured = &captured_;
    inputsBefore_ = RecordMonitor_GetInputCount();
  }
  void TearDown() override {
    Dispatch(AUDIOMIXER_MSG_STOP_MONITORING);
    TransportFixture::TearDown();
    AudioEngine_Shutdown();
    ModelServices_SetAudioEngine(savedEngine_);
    g_captured = nullptr;
    g_appPrefs = savedPrefs_;
  }

  QZTRACK* MonitoredTrack(const MonitorCase& c) {
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project_, QZTRACK_AUDIO, -1, L"Voice", FALSE)));
    if (!track) return nullptr;
    track->flags |= QZTRACK_F_ARMED;
    if (c.muted) track->flags |= QZTRACK_F_MUTE;
    track->audio.recordInput = QzAudioInput_GetTestSignalIndex();
    track->audio.recordInputKind = kAudioDeviceInput;
    track->audio.recordChannelMode = 0;  // both channels
    track->audio.monitorPhase |= kMonitorInputOn | kMonitorAlways;
    track->audio.volume = c.volume;
    track->audio.params[0] = c.pan;
    track->audio.panType = PANLAW_CONSTANT_POWER;
    return track;
  }
  // The engine's mixer hears the message as the playback graph sends it.
  void Dispatch(int32_t message) {
    AudioMixerNode node;
    node.position = 0;
    AudioMixer_Dispatch(AudioMixer_Current(), project_, message, node, nullptr, 0);
  }
  void StartMonitoring() {
    Dispatch(AUDIOMIXER_MSG_START_MONITORING);
    ASSERT_TRUE(EngineMonitor_IsRunning());
    Transport_SetMonitorHook(&Capture, nullptr, EngineMonitor_InputDevice());
  }
  size_t Seen() {
    std::lock_guard<std::mutex> guard(captured_.lock);
    return captured_.blocks.size();
  }
  bool WaitMonitored(size_t n) {
    const size_t target = Seen() + n;
    return WaitUntil([&] { return Seen() >= target; });
  }
  // Blocks [from, to) hold the input at the case's gains, at their own counts.
  void ExpectInputHeard(const MonitorCase& c, size_t from, size_t to) {
    std::lock_guard<std::mutex> guard(captured_.lock);
    ASSERT_LE(to, captured_.blocks.size());
    for (size_t b = from; b < to; ++b) {
      const MonitorSeen& seen = captured_.blocks[b];
      ASSERT_EQ(size_t(QZTRANSPORT_BLOCK) * 2, seen.out.size());
      for (uint32_t f = 0; f < QZTRANSPORT_BLOCK; ++f)
        for (int ch = 0; ch < 2; ++ch) {
          const double input = QzTestSignal_Sample(uint32_t(ch), seen.sample + f) / kFullScale24;
          ASSERT_NEAR(float(input * c.Gain(ch)), seen.out[2 * f + ch], kTolerance)
              << "block " << b << " at count " << seen.sample << ", frame " << f << ", channel " << ch;
        }
    }
  }

  Captured captured_;
  int32_t inputsBefore_ = 0;

 private:
  AppPrefs savedPrefs_;
  IModelAudioEngine* savedEngine_ = nullptr;
};

TEST_P(StoppedMonitoring, TheInputIsHeardAtTheTracksFaderAndPanUntilMonitoringEnds) {
  const MonitorCase& c = GetParam();
  ASSERT_NE(nullptr, MonitoredTrack(c));
  ASSERT_NO_FATAL_FAILURE(StartMonitoring());
  EXPECT_EQ(1, EngineMonitor_TrackCount());
  bool started = false;
  EXPECT_EQ(STREAMWORKERS_MONITORING, EngineMonitor_PoolState(&started));
  EXPECT_TRUE(started);
  EXPECT_EQ(inputsBefore_ + 1, RecordMonitor_GetInputCount()) << "the monitored input is registered";
  ASSERT_TRUE(WaitMonitored(kBlocksCompared));
  ExpectInputHeard(c, 0, kBlocksCompared);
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
  EngineMonitor_Hook(nullptr, block.data(), QZTRANSPORT_BLOCK, 2, 0, QzAudioInput_GetTestSignalIndex(), &info.format,
                     input.data());
  for (float v : block) ASSERT_EQ(0.0f, v) << "nothing is heard once monitoring ended";
}

INSTANTIATE_TEST_SUITE_P(Cases, StoppedMonitoring, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MonitorCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

using StoppedMonitoringTakeover = StoppedMonitoring;

TEST_F(StoppedMonitoringTakeover, PlaybackTakesTheBlocksOverAndMonitoringIsHeardAgainAfterIt) {
  const MonitorCase& c = kCases[1];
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
  ExpectInputHeard(c, afterStop, afterStop + kBlocksCompared);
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
  ASSERT_NE(nullptr, MonitoredTrack(kCases[0]));
  ASSERT_EQ(S_OK, HostMixer_StartMonitoring(project_));
  EXPECT_TRUE(EngineMonitor_IsRunning());
  EXPECT_EQ(1, EngineMonitor_TrackCount());
  EXPECT_EQ(QzAudioInput_GetTestSignalIndex(), EngineMonitor_InputDevice());
  Transport_SetMonitorHook(&Capture, nullptr, EngineMonitor_InputDevice());
  ASSERT_TRUE(WaitMonitored(kBlocksCompared));
  ExpectInputHeard(kCases[0], 0, kBlocksCompared);
  EXPECT_EQ(S_OK, HostMixer_StopMonitoring());
  EXPECT_FALSE(EngineMonitor_IsRunning());
  EXPECT_EQ(inputsBefore_, RecordMonitor_GetInputCount());
  HostMixer_Shutdown();
  kernelMixer->Release();
}

}  // namespace
