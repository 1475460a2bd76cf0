// The count-in heard through the engine's render hook on the clocked silent
// output: the clock first plays one bar before the start without moving the
// timeline, the metronome's clicks sound on that bar's beats (the built-in
// clicks of the program's resources), and the project's own mix follows
// from the start; the metronome switch decides whether clicks go on after it.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "audio/engine/engine.h"
#include "audio/engine/enginetransport.h"
#include "audio/tests/transportfixture.h"
#include "audio/transportcountin.h"
#include "framework/appprefs.h"
#include "midi/midimetronome.h"
#include "midi/tests/midicapture.h"
#include "model/core/tempomap.h"

namespace {

constexpr int64_t kCountInQuarter = 24576;      // ticks; half a second at 120 BPM
constexpr int64_t kBeat = 24000;         // samples of a beat at 120 BPM
constexpr int64_t kBar = 4 * kBeat;
constexpr int64_t kClickFrames = 11772;  // 10,816 frames at 44.1 kHz brought to 48 kHz, about

struct Heard {
  std::mutex lock;
  QZPROJECT* volatile project = nullptr;
  std::vector<float> left;     // by stream sample
  std::vector<int64_t> start;  // the timeline sample of each block's first frame
  std::vector<int64_t> streamOf;
};
Heard* g_heard = nullptr;

struct CaptureSink final : IQzTransportRenderSink {
  void RenderBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t timeline, int64_t stream) override {
    EngineTransport_RenderHook(const_cast<QZPROJECT**>(&g_heard->project), buffer, frames, channels, timeline, stream);
    std::lock_guard<std::mutex> guard(g_heard->lock);
    if (g_heard->left.size() < size_t(stream + frames)) g_heard->left.resize(size_t(stream + frames));
    for (uint32_t f = 0; f < frames; ++f) g_heard->left[size_t(stream + f)] = buffer[size_t(f) * channels];
    g_heard->start.push_back(timeline);
    g_heard->streamOf.push_back(stream);
  }
} g_capture;

float Peak(const std::vector<float>& s, int64_t from, int64_t to) {
  float peak = 0;
  for (int64_t i = std::max<int64_t>(from, 0); i < to && i < int64_t(s.size()); ++i)
    peak = std::max(peak, std::fabs(s[size_t(i)]));
  return peak;
}

class CountIn : public TransportFixture {
 protected:
  void SetUp() override {
    TransportFixture::SetUp();
    savedCurrent_ = App_CurrentProject;
    savedPrefs_ = g_transportCountInPrefs;
    savedActive_ = g_appPrefs.metronomeActive;
    App_CurrentProject = project_;
    project_->time.tempo = 120.0;
    project_->time.beatsPerMeasure = 4;
    project_->time.beatNoteValue = 4;
    project_->time.rulerOffset = 0;
    ASSERT_EQ(S_OK, TempoMap_Init(&project_->tempoMap, 500000, 0, Meter_Make(4, 4)));
    AudioEngineSettings settings = AudioEngineSettings_Default();
    settings.systemOutput = false;
    ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &settings));
    heard_.project = project_;
    g_heard = &heard_;
    Transport_InstallRenderSink(&g_capture);
  }
  void TearDown() override {
    TransportFixture::TearDown();
    EngineTransport_EndPlayback();
    AudioEngine_Shutdown();
    g_heard = nullptr;
    g_transportCountInPrefs = savedPrefs_;
    g_appPrefs.metronomeActive = savedActive_;
    App_CurrentProject = savedCurrent_;
  }
  // Plays from `start` (ticks) until `samples` have been heard, then stops.
  void PlayFor(int64_t start, int64_t samples) {
    ASSERT_EQ(S_OK, TransportClient_Play(project_, start, -1, -1, -1, QZTF_TICKS, FALSE, 1.0, nullptr));
    ASSERT_TRUE(WaitStarted());
    ASSERT_TRUE(WaitUntil([&] {
      std::lock_guard<std::mutex> guard(heard_.lock);
      return int64_t(heard_.left.size()) >= samples;
    }));
    ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
    ASSERT_TRUE(WaitStopped());
  }

  Heard heard_;

 private:
  QZPROJECT* savedCurrent_ = nullptr;
  TransportCountInPrefs savedPrefs_;
  int32_t savedActive_ = 0;
};

TEST_F(CountIn, OneBarOfClicksIsHeardBeforeTheStartWhileTheTimelineWaits) {
  const struct {
    const char* name;
    uint32_t flags;
    int32_t metronome;  // the switch while playing
    bool countIn, clicksAfterStart;
  } cases[] = {
      {"count-in, metronome off", kMetronomeCountInOn | kMetronomeCountInPlayback, 0, true, false},
      {"count-in, metronome on", kMetronomeCountInOn | kMetronomeCountInPlayback, 1, true, true},
      {"count-in for recording only", kMetronomeCountInOn | kMetronomeCountInRecording, 1, false, true},
      {"no count-in, metronome off", 0, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> guard(heard_.lock);
      heard_.left.clear();
      heard_.start.clear();
      heard_.streamOf.clear();
    }
    ClearSeen();
    g_transportCountInPrefs.metronomeFlags = c.flags;
    g_transportCountInPrefs.countInBars = 1;
    g_appPrefs.metronomeActive = c.metronome;
    const int64_t start = 2 * kBar;  // bar 3
    PlayFor(8 * kCountInQuarter, kBar + 2 * kBeat);
    std::lock_guard<std::mutex> guard(heard_.lock);
    const int64_t countIn = c.countIn ? kBar : 0;
    ASSERT_FALSE(heard_.start.empty());
    // The clock runs from the bar before the start; the timeline only moves after it.
    for (size_t b = 0; b < heard_.start.size(); ++b)
      ASSERT_EQ(start - countIn + heard_.streamOf[b], heard_.start[b]) << "stream " << heard_.streamOf[b];
    const std::vector<float>& s = heard_.left;
    // Before the start, a click on each beat of the count-in bar, the accent first and loudest.
    for (int64_t beat = 0; beat < countIn / kBeat; ++beat) {
      const int64_t at = beat * kBeat;
      EXPECT_GT(Peak(s, at, at + kClickFrames / 2), 0.1f) << "beat " << beat;
      EXPECT_EQ(0.0f, Peak(s, at + kClickFrames + 64, at + kBeat)) << "after the click of beat " << beat;
      if (beat > 0) EXPECT_GT(Peak(s, 0, kClickFrames), Peak(s, at, at + kClickFrames)) << "beat " << beat;
    }
    // From the start on the project is silent: clicks only from the metronome.
    const float after = Peak(s, countIn, countIn + 2 * kBeat);
    if (c.clicksAfterStart) {
      EXPECT_GT(after, 0.1f);
    } else {
      EXPECT_EQ(0.0f, after);
    }
  }
}

// The MIDI metronome on its port through the same start: the count-in bar's
// four beats at the times before the start, on the count-in's grid, then,
// from the start on, the volume and the project's bar 3, each note-on
// stamped with its timeline time.
TEST_F(CountIn, TheMidiMetronomeClicksTheCountInBarBeforeTheStartThenTheProjectsBeats) {
  CaptureOutput port;
  ASSERT_EQ(S_OK, MidiMetronome_SetOutput(&port));
  MidiMetronomeSettings settings;
  settings.flags = kMetronomeCountInOn | kMetronomeCountInPlayback | kMetronomeMidiOn;
  MidiMetronome_LoadSettings(settings);
  g_transportCountInPrefs.metronomeFlags = settings.flags;
  g_transportCountInPrefs.countInBars = 1;
  g_appPrefs.metronomeActive = 0;
  PlayFor(8 * kCountInQuarter, kBar + 2 * kBeat);  // bar 3, at 4 s
  MidiMetronome_Reset();
  constexpr int64_t kHalfSecond = 5000000;
  std::vector<int64_t> times;
  std::vector<int> velocities;
  int64_t volumeAt = -1;
  for (const Sent& m : port.Messages()) {
    if (m.bytes.size() == 3 && m.bytes[0] == (kMidiControlChange | 9) && m.bytes[1] == kMidiVolumeController) {
      if (volumeAt < 0) volumeAt = m.time;
    }
    if (m.bytes.size() != 3 || m.bytes[0] != (kMidiNoteOn | 9)) continue;
    EXPECT_EQ(77, m.bytes[1]);
    times.push_back(m.time);
    velocities.push_back(m.bytes[2]);
  }
  ASSERT_GE(times.size(), 6u);
  const int64_t expectedTimes[6] = {4 * kHalfSecond, 5 * kHalfSecond, 6 * kHalfSecond,
                                    7 * kHalfSecond, 8 * kHalfSecond, 9 * kHalfSecond};
  const int expectedVelocities[6] = {127, 48, 64, 48, 127, 48};
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_NEAR(double(expectedTimes[k]), double(times[k]), 1.0) << "click " << k;
    EXPECT_EQ(expectedVelocities[k], velocities[k]) << "click " << k;
  }
  EXPECT_EQ(8 * kHalfSecond, volumeAt) << "the volume waits for the count-in's end";
}

}  // namespace
