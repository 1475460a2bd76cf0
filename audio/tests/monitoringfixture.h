// Record monitoring while the transport stands, on the clocked silent output
// with two test-signal inputs: armed, input-monitored tracks on either input
// (or on one that does not exist), the engine's mixer told to start and end
// monitoring as the playback graph tells it, and a copy of every block the
// engine's monitor hook made, at its clock count.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audioenginemodelservice.h"
#include "audio/engine/audiomixer.h"
#include "audio/engine/engine.h"
#include "audio/engine/enginemonitor.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/graph/recordmonitor.h"
#include "audio/tests/enginetransportfixture.h"
#include "framework/appprefs.h"
#include "kernel/audio/qzaudioinput.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/services/audioengine.h"
#include "model/lifecycle/tracklifecycle.h"

namespace monitoring {

constexpr uint32_t kRate = QZTRANSPORT_RATE;
constexpr uint32_t kMonitorInputOn = 0x2;
constexpr uint32_t kMonitorAlways = 1u << 2;          // monitor mode 1, bits 2-4
constexpr uint32_t kMonitorWhileRecording = 2u << 2;  // monitor mode 2
constexpr int32_t kAudioDeviceInput = 8;
constexpr double kFullScale24 = 8388608.0;
constexpr double kSignalPeak = 4194303.0 / kFullScale24;  // every test tone peaks at a sample of its own
constexpr float kTolerance = 2e-6f;
constexpr size_t kBlocksCompared = 12;
constexpr int32_t kTestSignals = 2;
constexpr int32_t kMissingInput = -1;  // a track on an input device that does not exist

// The constant-power law of a stereo track (as the pan law computes it).
inline double PowerCubic(double t) {
  return 1.17157287525381 * t * t * t - 2.5857864376269 * t * t + 2.41421356237309 * t;
}

// One monitored track: the test signal it records from (or kMissingInput), its fader and pan.
struct TrackSetup {
  int32_t signal;
  float volume, pan;
  bool muted = false;
  double Gain(int channel) const {
    if (muted) return 0.0;
    const double towardsLeft = 1.0 - (double(pan) + 1.0) / 2.0;
    return volume * (channel == 0 ? PowerCubic(towardsLeft) : PowerCubic(1.0 - towardsLeft));
  }
};

inline int32_t DeviceOf(int32_t signal) {
  return signal == kMissingInput ? QzAudioInput_GetCount() + 3 : QzAudioInput_GetTestSignalIndex() + signal;
}

// The input as the track hears it (full scale 1), 0 for a missing device.
inline double InputAt(int32_t signal, int channel, int64_t sample) {
  if (signal == kMissingInput) return 0.0;
  return QzTestSignal_InputSample(signal, uint32_t(channel), sample) / kFullScale24;
}

// What the tracks put on the output at a frame.
inline double OutputAt(const std::vector<TrackSetup>& heard, int channel, int64_t sample) {
  double sum = 0.0;
  for (const TrackSetup& t : heard) sum += InputAt(t.signal, channel, sample) * t.Gain(channel);
  return sum;
}

// The output's peak on a channel: the test tones repeat every 48 frames, and
// every block holds whole repeats.
inline double OutputPeak(const std::vector<TrackSetup>& heard, int channel) {
  constexpr int64_t kRepeat = 48;
  double peak = 0.0;
  for (int64_t n = 0; n < kRepeat; ++n) peak = std::max(peak, std::fabs(OutputAt(heard, channel, n)));
  return peak;
}

// A case's name as a test name: its letters and digits.
inline std::string TestName(const char* text) {
  std::string name;
  for (const char* p = text; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

struct MonitorSeen {
  int64_t sample;
  bool running;
  std::vector<float> out;
};

struct Captured {
  std::mutex lock;
  std::vector<MonitorSeen> blocks;
};
inline Captured*& CapturedBlocks() {
  static Captured* captured = nullptr;
  return captured;
}

// The engine's sink, then a copy of what it made of the block.
struct CaptureMonitor final : IQzTransportMonitorSink {
  void MonitorBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t sample,
                    const QzTransportMonitorInput* inputs, uint32_t inputCount) override {
    EngineMonitor_Hook(nullptr, buffer, frames, channels, sample, inputs, inputCount);
    MonitorSeen seen = {sample, Transport_GetStatus() != 0, std::vector<float>(buffer, buffer + frames * channels)};
    Captured* captured = CapturedBlocks();
    std::lock_guard<std::mutex> guard(captured->lock);
    captured->blocks.push_back(std::move(seen));
  }
  void PlayInputBlock(uint32_t frames, int64_t position, int64_t stream, const QzTransportMonitorInput* inputs,
                      uint32_t inputCount) override {
    EngineMonitor_PlayInputHook(frames, position, stream, inputs, inputCount);
  }
};
inline CaptureMonitor g_captureMonitor;

class MonitoringFixture : public EngineTransportFixture {
 protected:
  void SetUp() override {
    g_appPrefs.enableRecordInputMonitoring = 1;
    QzAudioInput_SetTestSignalCount(kTestSignals);
    EngineTransportFixture::SetUp();
    if (HasFatalFailure()) return;
    CapturedBlocks() = &captured_;
    inputsBefore_ = RecordMonitor_GetInputCount();
  }
  void TearDown() override {
    Dispatch(AUDIOMIXER_MSG_STOP_MONITORING);
    EngineTransportFixture::TearDown();
    CapturedBlocks() = nullptr;
    QzAudioInput_SetTestSignalCount(1);
  }

  // An armed, input-monitored track with a meter reading it (monitor mode 1
  // unless `mode` says otherwise).
  QZTRACK* MonitoredTrack(const TrackSetup& setup, uint32_t mode = kMonitorAlways) {
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project_, QZTRACK_AUDIO, -1, L"Voice", FALSE)));
    if (!track) return nullptr;
    track->flags |= QZTRACK_F_ARMED;
    if (setup.muted) track->flags |= QZTRACK_F_MUTE;
    track->audio.recordInput = DeviceOf(setup.signal);
    track->audio.recordInputKind = kAudioDeviceInput;
    track->audio.recordChannelMode = 0;  // both channels
    track->audio.monitorPhase |= kMonitorInputOn | mode;
    track->audio.volume = setup.volume;
    track->audio.params[0] = setup.pan;
    track->audio.panType = PANLAW_CONSTANT_POWER;
    InterlockedIncrement(&track->audio.meterClients[0]);
    return track;
  }
  // The engine's mixer hears the message as the playback graph sends it.
  void Dispatch(int32_t message) {
    AudioMixerNode node;
    node.position = 0;
    AudioMixer_Dispatch(AudioMixer_Current(), project_, message, node, nullptr, 0);
  }
  // Monitoring starts; its blocks are copied from then on.
  void StartMonitoring() {
    Dispatch(AUDIOMIXER_MSG_START_MONITORING);
    ASSERT_TRUE(EngineMonitor_IsRunning());
    Transport_InstallMonitorSink(&g_captureMonitor);
  }
  size_t Seen() {
    std::lock_guard<std::mutex> guard(captured_.lock);
    return captured_.blocks.size();
  }
  bool WaitMonitored(size_t n) {
    const size_t target = Seen() + n;
    return WaitUntil([&] { return Seen() >= target; });
  }
  bool WaitSeen(size_t total) {
    return WaitUntil([&] { return Seen() >= total; });
  }
  // Blocks [from, to) hold what the tracks make of their inputs, at their own counts.
  void ExpectHeard(const std::vector<TrackSetup>& heard, size_t from, size_t to) {
    std::lock_guard<std::mutex> guard(captured_.lock);
    ASSERT_LE(to, captured_.blocks.size());
    for (size_t b = from; b < to; ++b) {
      const MonitorSeen& seen = captured_.blocks[b];
      ASSERT_EQ(size_t(QZTRANSPORT_BLOCK) * 2, seen.out.size());
      for (uint32_t f = 0; f < QZTRANSPORT_BLOCK; ++f)
        for (int ch = 0; ch < 2; ++ch)
          ASSERT_NEAR(float(OutputAt(heard, ch, seen.sample + f)), seen.out[2 * f + ch], kTolerance)
              << "block " << b << " at count " << seen.sample << ", frame " << f << ", channel " << ch;
    }
  }

  Captured captured_;
  int32_t inputsBefore_ = 0;

 private:
};

}  // namespace monitoring
