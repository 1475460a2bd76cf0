// Looped playback on the clocked silent output: the output's blocks cross
// the loop's end anywhere, and what they hold there, pass after pass, is the
// loop's range as the mixdown renders it, sample for sample: the play goes
// on from the loop's start inside the block that reaches the end, with no
// frame past the end and no silent chunk after the wrap.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/audioenginemodelservice.h"
#include "audio/engine/engine.h"
#include "audio/engine/enginemixdown.h"
#include "audio/engine/enginetransport.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/tests/enginetransportfixture.h"
#include "framework/appprefs.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/services/audioengine.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace {

constexpr uint32_t kRate = QZTRANSPORT_RATE;
constexpr int64_t kMediaFrames = 10 * int64_t(kRate);
// The loop in frames: exact in time, and neither a multiple of the output's
// block nor of the engine's chunk, so the wrap falls inside both.
constexpr int64_t kLoopStart = 24000, kLoopLength = 10032;
constexpr int64_t kPasses = 3;

int16_t Ramp(int64_t frame, int channel) { return int16_t((frame * 5 + channel * 11) % 30000 - 15000); }

struct LoopedPlaybackHeard {
  std::mutex lock;
  QZPROJECT* volatile project = nullptr;
  std::vector<float> frames;  // stereo, in stream order
};
LoopedPlaybackHeard* g_loopedPlaybackHeard = nullptr;

struct LoopedPlaybackCaptureSink final : IQzTransportRenderSink {
  void RenderBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t timeline, int64_t stream) override {
    EngineTransport_RenderHook(const_cast<QZPROJECT**>(&g_loopedPlaybackHeard->project), buffer, frames, channels, timeline, stream);
    std::lock_guard<std::mutex> guard(g_loopedPlaybackHeard->lock);
    std::vector<float>& heard = g_loopedPlaybackHeard->frames;
    if (heard.size() != size_t(2 * stream)) return;  // only a play heard from its start
    for (uint32_t f = 0; f < frames; ++f)
      for (uint32_t c = 0; c < 2; ++c) heard.push_back(buffer[size_t(f) * channels + c]);
  }
} g_loopedPlaybackCapture;

class LoopedPlayback : public EngineTransportFixture {
 protected:
  void SetUp() override {
    g_appPrefs.audioQuickFadeOn = 0;
    EngineTransportFixture::SetUp();
    if (HasFatalFailure()) return;
    AddTrack(0, 0.8f);
    AddTrack(7000, 0.5f);
    heard_.project = project_;
    g_loopedPlaybackHeard = &heard_;
    Transport_InstallRenderSink(&g_loopedPlaybackCapture);
  }
  void TearDown() override {
    StopAndReleaseStreams();
    EngineMixdown_SetWorkerCount(0);
    EngineTransportFixture::TearDown();
    g_loopedPlaybackHeard = nullptr;
  }
  void AddTrack(int64_t startFrame, float volume) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project_, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    track->audio.volume = volume;
    auto ramp = std::make_unique<FakeAudioStream>(kMediaFrames, kRate, 2);
    ramp->sample = &Ramp;
    const std::wstring path = L"C:\\looped\\ramp" + std::to_wstring(ramps_.size()) + L".wav";
    QZMEDIA* media = nullptr;
    ASSERT_EQ(S_OK, project_->mediaList.FindOrCreateByPath(path.c_str(), &media));
    const int64_t length = kMediaFrames * kSecond / kRate;
    MediaStream* stream = media->streamCount ? media->GetStream(0) : media->AddStream(kMediaStreamAudio, length);
    ASSERT_NE(nullptr, stream);
    stream->typedInterface = ramp.get();
    ramp->AddRef();
    QZEVENT* event = nullptr;
    ASSERT_EQ(S_OK, Track_AddEvent(&event, project_, track, startFrame * kSecond / kRate, length));
    QZTAKE pattern{};
    pattern.length = length;
    ASSERT_EQ(S_OK, Event_AddTake(project_, event, media, &pattern, TRUE, TRUE));
    ramps_.push_back(std::move(ramp));
    mediaStreams_.push_back(stream);
  }
  size_t HeardFrames() {
    std::lock_guard<std::mutex> guard(heard_.lock);
    return heard_.frames.size() / 2;
  }
  // The loop's range as the mixdown renders it.
  std::vector<float> MixdownOfTheLoop() {
    std::vector<float> out(size_t(2 * kLoopLength));
    const AudioEngine_RenderCallbacks* callbacks = EngineMixdown_Callbacks();
    EXPECT_EQ(S_OK, callbacks->render(nullptr, project_, 0, kLoopStart, out.data(), int32_t(kLoopLength), 2));
    callbacks->finished(project_);
    return out;
  }

  LoopedPlaybackHeard heard_;
  std::vector<std::unique_ptr<FakeAudioStream>> ramps_;

 private:
};

TEST_F(LoopedPlayback, EachPassAcrossTheWrapPlaysTheLoopsMixdownSampleForSample) {
  for (int32_t workers : {1, 3}) {
    SCOPED_TRACE(testing::Message() << workers << " workers");
    EngineMixdown_SetWorkerCount(workers);
    const std::vector<float> loop = MixdownOfTheLoop();
    {
      std::lock_guard<std::mutex> guard(heard_.lock);
      heard_.frames.clear();
    }
    ASSERT_EQ(S_OK, TransportClient_Play(project_, kLoopStart * kSecond / kRate, -1, kLoopStart * kSecond / kRate,
                                         kLoopLength * kSecond / kRate, QZTF_TIME, TRUE, 1.0, nullptr));
    ASSERT_TRUE(WaitStarted());
    ASSERT_TRUE(WaitUntil([&] { return HeardFrames() >= size_t(kPasses * kLoopLength); }));
    ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
    ASSERT_TRUE(WaitStopped());
    EngineTransport_EndPlayback();
    std::lock_guard<std::mutex> guard(heard_.lock);
    for (int64_t pass = 0; pass < kPasses; ++pass) {
      const float* played = heard_.frames.data() + 2 * pass * kLoopLength;
      int64_t differs = -1;
      for (int64_t f = 0; f < kLoopLength && differs < 0; ++f)
        if (std::memcmp(played + 2 * f, loop.data() + 2 * f, 2 * sizeof(float)) != 0) differs = f;
      EXPECT_EQ(-1, differs) << "pass " << pass << " differs from the loop's mixdown at its frame " << differs;
    }
  }
}

}  // namespace
