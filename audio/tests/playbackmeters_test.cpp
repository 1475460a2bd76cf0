// The tracks' meters during playback on the clocked silent output: the
// engine's mix posts each track's share of its output, and the level query a
// track header makes at the play position reads its peaks (the tones'
// amplitudes through volume, pan law and mute), the master's the sum; a
// wind is heard and metered, one beyond the speed bounds lets the readings
// go until the mix is heard again, a stop for good.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>

#include "audio/audioenginemodelservice.h"
#include "audio/engine/engine.h"
#include "audio/engine/enginetransport.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/enginemeters.h"
#include "audio/tests/enginetransportfixture.h"
#include "framework/appprefs.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/edit/eventedit.h"
#include "model/core/track.h"
#include "model/core/tracksettings.h"
#include "model/mixer/audioproperties.h"
#include "model/services/audioengine.h"
#include "model/mixer/trackmeters.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace {

constexpr uint32_t kRate = QZTRANSPORT_RATE;
constexpr int64_t kToneFrames = 30 * int64_t(kRate);
constexpr int kMaskFront = 0x03;
constexpr int32_t kMaster = -1;
constexpr float kFullScale = 32768.0f;
constexpr float kTolerance = 1e-6f;

// 1 kHz sines at 48 kHz: a period of 48 frames, whose 12th and 36th frames
// are the crests, so every block of the mix holds the amplitude exactly.
template <int16_t Left, int16_t Right>
int16_t Tone(int64_t frame, int channel) {
  constexpr double kTwoPi = 6.283185307179586;
  const double s = std::sin(kTwoPi * double(frame % 48) / 48.0);
  return int16_t(std::lround((channel == 0 ? Left : Right) * s));
}

// The constant-power law of a stereo track: 0 at 0, -3 dB at one half, 1 at 1
// of the way towards the channel.
double PowerCubic(double t) {
  return 1.17157287525381 * t * t * t - 2.5857864376269 * t * t + 2.41421356237309 * t;
}

struct ToneTrack {
  const char* name;
  int16_t (*sample)(int64_t, int);
  int16_t left, right;  // the tone's amplitudes
  float volume, pan;
  bool muted;
  // What its meter reads: the amplitudes through the fader and the pan law.
  float Expected(int channel) const {
    if (muted) return 0.0f;
    const double towardsLeft = 1.0 - (double(pan) + 1.0) / 2.0;
    const double gain = channel == 0 ? PowerCubic(towardsLeft) : PowerCubic(1.0 - towardsLeft);
    return float((channel == 0 ? left : right) / double(kFullScale) * volume * gain);
  }
};
const ToneTrack kTracks[] = {
    {"centred at unity", &Tone<16384, 16384>, 16384, 16384, 1.0f, 0.0f, false},
    {"all left at half volume", &Tone<16384, 16384>, 16384, 16384, 0.5f, -1.0f, false},
    {"right of centre, quieter right", &Tone<16384, 8192>, 16384, 8192, 1.0f, 0.5f, false},
    {"muted", &Tone<16384, 16384>, 16384, 16384, 1.0f, 0.0f, true},
};

struct PlaybackMetersHeard {
  std::mutex lock;
  QZPROJECT* volatile project = nullptr;
  size_t blocks = 0;
  int64_t lastStart = 0;  // timeline sample of the last block's first frame
};
PlaybackMetersHeard* g_playbackMetersHeard = nullptr;

struct PlaybackMetersCaptureSink final : IQzTransportRenderSink {
  void RenderBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t timeline, int64_t stream) override {
    EngineTransport_RenderHook(const_cast<QZPROJECT**>(&g_playbackMetersHeard->project), buffer, frames, channels, timeline, stream);
    std::lock_guard<std::mutex> guard(g_playbackMetersHeard->lock);
    ++g_playbackMetersHeard->blocks;
    g_playbackMetersHeard->lastStart = timeline;
  }
} g_playbackMetersCapture;

class PlaybackMeters : public EngineTransportFixture {
 protected:
  void SetUp() override {
    g_appPrefs.audioQuickFadeOn = 0;  // the tones start at full level
    EngineTransportFixture::SetUp();
    if (HasFatalFailure()) return;
    for (const ToneTrack& c : kTracks) AddToneTrack(c);
    heard_.project = project_;
    g_playbackMetersHeard = &heard_;
    Transport_InstallRenderSink(&g_playbackMetersCapture);
  }
  void TearDown() override {
    StopAndReleaseStreams();
    EngineTransportFixture::TearDown();
    g_playbackMetersHeard = nullptr;
  }

  void AddToneTrack(const ToneTrack& c) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project_, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    ASSERT_NE(nullptr, track->audio.engineStream) << "the engine made the track's stream";
    track->audio.volume = c.volume;
    track->audio.params[0] = c.pan;
    track->audio.panType = PANLAW_CONSTANT_POWER;  // the law the expected peaks are computed with
    if (c.muted) track->flags |= QZTRACK_F_MUTE;
    Track_AddRemoveMeterClient(track, TRUE);
    auto tone = std::make_unique<FakeAudioStream>(kToneFrames, kRate, 2);
    tone->sample = c.sample;
    const std::wstring path = L"C:\\meters\\tone" + std::to_wstring(tracks_.size()) + L".wav";
    QZMEDIA* media = nullptr;
    ASSERT_EQ(S_OK, project_->mediaList.FindOrCreateByPath(path.c_str(), &media));
    const int64_t length = kToneFrames * kSecond / kRate;
    // The media record may outlive a project (the program-wide list keeps it): its stream is reused.
    MediaStream* stream = media->streamCount ? media->GetStream(0) : media->AddStream(kMediaStreamAudio, length);
    ASSERT_NE(nullptr, stream);
    stream->typedInterface = tone.get();
    tone->AddRef();
    QZEVENT* event = nullptr;
    ASSERT_EQ(S_OK, Track_AddEvent(&event, project_, track, 0, length));
    QZTAKE pattern{};
    pattern.length = length;
    ASSERT_EQ(S_OK, Event_AddTake(project_, event, media, &pattern, TRUE, TRUE));
    tracks_.push_back(track);
    tones_.push_back(std::move(tone));
    mediaStreams_.push_back(stream);
  }
  // Waits until the clock has run `n` more blocks through the engine's mix.
  bool WaitMixed(size_t n) {
    size_t target;
    {
      std::lock_guard<std::mutex> guard(heard_.lock);
      target = heard_.blocks + n;
    }
    return WaitUntil([&] {
      std::lock_guard<std::mutex> guard(heard_.lock);
      return heard_.blocks >= target;
    });
  }
  // The time of the last block the engine mixed (a place its readings cover).
  int64_t LastMixed() {
    std::lock_guard<std::mutex> guard(heard_.lock);
    return Transport_SamplesToTime(heard_.lastStart);
  }
  // Every track's meter and the master's read at `time` as the cases say.
  void ExpectReadings(int64_t time, const char* where) {
    SCOPED_TRACE(where);
    float master[2] = {};
    for (size_t i = 0; i < tracks_.size(); ++i) {
      SCOPED_TRACE(kTracks[i].name);
      float levels[2] = {-1, -1};
      int32_t clips[2] = {-1, -1};
      ASSERT_EQ(S_OK, Track_GetMeterLevels(tracks_[i], time, 0, kMaskFront, levels, clips));
      for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(kTracks[i].Expected(c), levels[c], kTolerance) << "channel " << c;
        EXPECT_EQ(0, clips[c]);
        master[c] += kTracks[i].Expected(c);
      }
      EXPECT_EQ(S_FALSE, Track_GetMeterLevels(tracks_[i], time, 0, 0x30, levels, clips)) << "a stereo mix has no rear";
    }
    float levels[2] = {-1, -1};
    int32_t clips[2] = {};
    ASSERT_EQ(S_OK, AudioEngine_GetBusLevels(kMaster, kMaskFront, time, levels, clips));
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(master[c], levels[c], 4 * kTolerance) << "master channel " << c;
  }
  void ExpectNoReadings(int64_t time, const char* where) {
    SCOPED_TRACE(where);
    for (QZTRACK* track : tracks_) {
      float levels[2] = {-1, -1};
      int32_t clips[2] = {};
      EXPECT_EQ(S_FALSE, Track_GetMeterLevels(track, time, 0, kMaskFront, levels, clips));
      EXPECT_EQ(0.0f, levels[0]);
    }
    float levels[2] = {};
    int32_t clips[2] = {};
    EXPECT_EQ(S_FALSE, AudioEngine_GetBusLevels(kMaster, kMaskFront, time, levels, clips));
  }

  PlaybackMetersHeard heard_;
  std::vector<QZTRACK*> tracks_;
  std::vector<std::unique_ptr<FakeAudioStream>> tones_;

 private:
};

TEST_F(PlaybackMeters, HeadersReadEachTracksPeaksAtThePlayPositionAndWindsAndStopsClearThem) {
  ExpectNoReadings(0, "before playback");
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitMixed(12));
  ExpectReadings(LastMixed(), "the last block mixed");
  // The UI tick's refresh gives the play position, where the readings stand too.
  int64_t position = 5 * kSecond;  // the tick's interval goes in, the position comes out
  ASSERT_EQ(S_OK, Engine_RefreshMeters(&position));
  EXPECT_GE(position, LastMixed() - kSecond / 10);
  ExpectReadings(position, "the play position");
  // A wind within the speed bounds is heard: its chunks are metered at
  // their places as they are mixed.
  ASSERT_EQ(S_OK, TransportClient_SetRate(2.0));
  ASSERT_TRUE(WaitMixed(12));
  ExpectReadings(LastMixed(), "winding at twice the speed");
  // Beyond the bounds it plays nothing: the readings go, also where the mix was heard.
  ASSERT_EQ(S_OK, TransportClient_SetRate(1.0));
  ASSERT_TRUE(WaitMixed(12));
  const int64_t heardAt = LastMixed();
  ASSERT_EQ(S_OK, TransportClient_SetRate(5.0));
  ASSERT_TRUE(WaitMixed(4));
  ExpectNoReadings(heardAt, "winding beyond the speed bounds, where the mix was heard");
  ExpectNoReadings(LastMixed(), "winding beyond the speed bounds, where it stands");
  // Back at normal rate the mix and its readings go on.
  ASSERT_EQ(S_OK, TransportClient_SetRate(1.0));
  ASSERT_TRUE(WaitMixed(12));
  ExpectReadings(LastMixed(), "playing again");
  const int64_t last = LastMixed();
  ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
  ASSERT_TRUE(WaitStopped());
  ExpectNoReadings(last, "stopped");
  EXPECT_EQ(S_FALSE, Engine_RefreshMeters(&position));
  EXPECT_EQ(-1, position);
}

}  // namespace
