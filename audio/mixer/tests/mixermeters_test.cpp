// The strips' meters show what the engine posts while it plays: a tone on a
// track into the master, played on the silent clocked output, is read by the
// master strip's meter at the play position (its peaks through the pan law),
// and the meters fall to no signal when the play stops, or when the host
// mixer's streams stop under a reading the meters still show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "audio/engine/enginetransport.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/hostmixer.h"
#include "audio/hostmixerlive.h"
#include "audio/hostmixermodelservice.h"
#include "audio/mixer/mixerwindow.h"
#include "audio/mixerwindowmodelservice.h"
#include "audio/mixer/outmix.h"
#include "audio/tests/enginetransportfixture.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/ui/qzmeter.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/edit/buses.h"
#include "model/mixer/audioproperties.h"
#include "model/edit/eventedit.h"
#include "model/edit/takeedit.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/mixer/channellist.h"
#include "model/services/hostmixer.h"
#include "model/services/mixerwindow.h"
#include "framework/errorlog.h"
#include "skins/skincolours.h"

namespace {

constexpr uint32_t kRate = QZTRANSPORT_RATE;
constexpr int64_t kToneFrames = 30 * int64_t(kRate);
constexpr float kAmplitude = 16384.0f / 32768.0f;

// A 1 kHz sine whose crests fall on whole frames: every block holds its amplitude.
int16_t Tone(int64_t frame, int) {
  return int16_t(std::lround(16384.0 * std::sin(6.283185307179586 * double(frame % 48) / 48.0)));
}

struct Heard {
  std::mutex lock;
  QZPROJECT* volatile project = nullptr;
  size_t blocks = 0;
  int64_t lastStart = 0;
};
Heard* g_heard = nullptr;

struct CaptureSink final : IQzTransportRenderSink {
  void RenderBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t timeline, int64_t stream) override {
    EngineTransport_RenderHook(const_cast<QZPROJECT**>(&g_heard->project), buffer, frames, channels, timeline, stream);
    std::lock_guard<std::mutex> guard(g_heard->lock);
    ++g_heard->blocks;
    g_heard->lastStart = timeline;
  }
} g_capture;

class MixerMeters : public EngineTransportFixture {
 protected:
  void SetUp() override {
    g_appPrefs.audioQuickFadeOn = 0;
    EngineTransportFixture::SetUp();
    if (HasFatalFailure()) return;
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ModelServices_SetMixerWindow(MixerWindow_ModelService());
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine_, 2, 0));
    ASSERT_EQ(S_OK, HostMixer_Create(engine_, FALSE));
    ASSERT_EQ(S_OK, Project_BuildChannelLists(project_, 0));
    saved_ = App_CurrentProject;
    App_CurrentProject = project_;
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project_, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    track->audio.panType = PANLAW_ADD_CHANNELS;  // unity at the centre
    tone_ = std::make_unique<FakeAudioStream>(kToneFrames, kRate, 2);
    tone_->sample = &Tone;
    QZMEDIA* media = nullptr;
    ASSERT_EQ(S_OK, project_->mediaList.FindOrCreateByPath(L"C:\\mixer\\tone.wav", &media));
    const int64_t length = kToneFrames * kSecond / kRate;
    MediaStream* stream = media->streamCount ? media->GetStream(0) : media->AddStream(kMediaStreamAudio, length);
    stream->typedInterface = tone_.get();
    tone_->AddRef();
    mediaStreams_.push_back(stream);
    QZEVENT* event = nullptr;
    ASSERT_EQ(S_OK, Track_AddEvent(&event, project_, track, 0, length));
    QZTAKE pattern{};
    pattern.length = length;
    ASSERT_EQ(S_OK, Event_AddTake(project_, event, media, &pattern, TRUE, TRUE));
    heard_.project = project_;
    g_heard = &heard_;
    Transport_InstallRenderSink(&g_capture);
    owner_ = CreateWindowExW(0, L"STATIC", L"mixer", WS_POPUP | WS_VISIBLE, 0, 0, 800, 480, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, MixerWindow_Create(owner_, RECT{0, 0, 800, 480}));
    RedrawWindow(MixerWindow_Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  void TearDown() override {
    StopAndReleaseStreams();
    MixerWindow_Destroy();
    if (owner_) DestroyWindow(owner_);
    App_CurrentProject = saved_;
    Project_ReleaseChannelLists(project_, 0, TRUE);
    HostMixer_Shutdown();
    if (engine_) engine_->Release();
    ModelServices_SetHostMixer(nullptr);
    ModelServices_SetMixerWindow(nullptr);
    EngineTransportFixture::TearDown();
    g_heard = nullptr;
  }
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
  int64_t LastMixed() {
    std::lock_guard<std::mutex> guard(heard_.lock);
    return Transport_SamplesToTime(heard_.lastStart);
  }
  // Playback from the start, and the meters shown once a dozen blocks are mixed.
  void PlayAndShowMeters() {
    ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
    ASSERT_TRUE(WaitStarted());
    ASSERT_TRUE(WaitMixed(12));
    MixerWindow_UpdateMeters(LastMixed(), LastMixed());
  }
  QzMeter* MasterMeter() {
    OutMix* pane = MixerWindow_Pane();
    MixerStrip* master = pane ? pane->FindStrip(Project_GetMasterBus(project_)) : nullptr;
    return master ? master->meter : nullptr;
  }

  Heard heard_;
  std::unique_ptr<FakeAudioStream> tone_;
  QzMixerEngine* engine_ = nullptr;
  QZPROJECT* saved_ = nullptr;
  HWND owner_ = nullptr;
};

TEST_F(MixerMeters, TheMasterStripsMeterReadsThePlayingTone) {
  QzMeter* meter = MasterMeter();
  ASSERT_NE(nullptr, meter);
  float level = 0;
  ASSERT_TRUE(MeterInst_GetChannel(meter, 0, &level, nullptr, nullptr));
  EXPECT_EQ(-1.0f, level) << "no signal before playback";
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitMixed(12));
  MixerWindow_UpdateMeters(LastMixed(), LastMixed());
  for (int channel = 0; channel < 2; ++channel) {
    ASSERT_TRUE(MeterInst_GetChannel(meter, channel, &level, nullptr, nullptr));
    EXPECT_NEAR(kAmplitude, level, 1e-4) << channel;
  }
  TransportClient_Stop(project_, -1, QZTF_TIME);
  ASSERT_TRUE(WaitStopped());
  MixerWindow_ResetMeters();
  ASSERT_TRUE(MeterInst_GetChannel(meter, 0, &level, nullptr, nullptr));
  EXPECT_EQ(-1.0f, level);
}

// A transport suspension (the project's audio properties applied, a project
// switch) stops the host mixer's streams while a reading is shown: the meters
// take the last one and fall to no signal, without a stop of the play.
TEST_F(MixerMeters, TheMetersShowNoSignalOnceTheStreamsStop) {
  QzMeter* meter = MasterMeter();
  ASSERT_NE(nullptr, meter);
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitMixed(12));
  MixerWindow_UpdateMeters(LastMixed(), LastMixed());
  float level = 0;
  ASSERT_TRUE(MeterInst_GetChannel(meter, 0, &level, nullptr, nullptr));
  ASSERT_NEAR(kAmplitude, level, 1e-4);
  TransportClient_Stop(project_, -1, QZTF_TIME);
  ASSERT_TRUE(WaitStopped());
  ASSERT_TRUE(MeterInst_GetChannel(meter, 0, &level, nullptr, nullptr));
  ASSERT_NEAR(kAmplitude, level, 1e-4) << "a stopped play leaves the reading until the streams stop";
  ASSERT_EQ(S_OK, HostMixer_AddSuspendLevel());
  for (int channel = 0; channel < 2; ++channel) {
    ASSERT_TRUE(MeterInst_GetChannel(meter, channel, &level, nullptr, nullptr));
    EXPECT_EQ(-1.0f, level) << channel;
  }
  HostMixer_RemoveSuspendLevel();
}

// With "Master Show Mono" the master strip's meter is one bar showing the
// louder side: the tone balanced toward one side (the other side lower),
// the bar at the louder side's level; without it, two bars again.
TEST_F(MixerMeters, TheMastersMonoViewShowsTheLouderSideOnOneBar) {
  const int32_t saved = g_enginePrefs.masterShowMono;
  QZTRACK* track = *QzList_Item<QZTRACK*>(project_->tracks, 0);
  track->audio.panType = PANLAW_BALANCE_0DB;  // the nearer side at unity
  track->audio.params[0] = 0.5f;
  g_enginePrefs.masterShowMono = 1;
  MixerWindow_Destroy();  // made again as the preference says
  ASSERT_NE(nullptr, MixerWindow_Create(owner_, RECT{0, 0, 800, 480}));
  RedrawWindow(MixerWindow_Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  QzMeter* meter = MasterMeter();
  ASSERT_NE(nullptr, meter);
  ASSERT_NO_FATAL_FAILURE(PlayAndShowMeters());
  float level = 0;
  EXPECT_TRUE(MeterInst_GetChannel(meter, 0, &level, nullptr, nullptr));
  EXPECT_NEAR(kAmplitude, level, 1e-4) << "the louder side";
  EXPECT_FALSE(MeterInst_GetChannel(meter, 1, &level, nullptr, nullptr)) << "one bar";
  g_enginePrefs.masterShowMono = 0;
  MixerWindow_Destroy();
  ASSERT_NE(nullptr, MixerWindow_Create(owner_, RECT{0, 0, 800, 480}));
  RedrawWindow(MixerWindow_Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(WaitMixed(12));
  MixerWindow_UpdateMeters(LastMixed(), LastMixed());
  float sides[2] = {};
  for (int channel = 0; channel < 2; ++channel)
    ASSERT_TRUE(MeterInst_GetChannel(MasterMeter(), channel, &sides[channel], nullptr, nullptr)) << channel;
  EXPECT_NEAR(kAmplitude, std::max(sides[0], sides[1]), 1e-4);
  EXPECT_LT(std::min(sides[0], sides[1]), kAmplitude * 0.9f) << "the balance lowers the other side";
  g_enginePrefs.masterShowMono = saved;
}

// An assignable FX's input meter reads what it takes in after its input
// fader: the tone sent to it before the track's fader, at the fader's gains.
TEST_F(MixerMeters, AnAssignableFxsInputMeterReadsItsInputAfterItsInputFader) {
  ASSERT_EQ(S_OK, Project_AddFxSendChannel(project_, nullptr, FALSE));
  MixerChannel* fx = Project_GetFxSendBus(project_, 0);
  ASSERT_NE(nullptr, fx);
  constexpr double kLeft = 0.5, kRight = 0.25;
  ASSERT_EQ(S_OK, fx->SetInputLevel(kLeft, 0x1));
  ASSERT_EQ(S_OK, fx->SetInputLevel(kRight, 0x2));
  QZTRACK* track = *QzList_Item<QZTRACK*>(project_->tracks, 0);
  track->audio.fxSends[0] = QZSENDENTRY{0, 1.0f};  // before the fader, at unity
  MixerWindow_Destroy();  // made again with a strip for the new FX send
  ASSERT_NE(nullptr, MixerWindow_Create(owner_, RECT{0, 0, 800, 480}));
  RedrawWindow(MixerWindow_Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  OutMix* pane = MixerWindow_Pane();
  MixerStrip* strip = pane ? pane->FindStrip(fx) : nullptr;
  ASSERT_NE(nullptr, strip);
  ASSERT_NE(nullptr, strip->inputMeter);
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitMixed(12));
  MixerWindow_UpdateMeters(LastMixed(), LastMixed());
  const double gains[2] = {kLeft, kRight};
  for (int channel = 0; channel < 2; ++channel) {
    float level = 0;
    ASSERT_TRUE(MeterInst_GetChannel(strip->inputMeter, channel, &level, nullptr, nullptr));
    EXPECT_NEAR(kAmplitude * gains[channel], level, 1e-4) << channel;
  }
  TransportClient_Stop(project_, -1, QZTF_TIME);
  ASSERT_TRUE(WaitStopped());
  MixerWindow_ResetMeters();
  float level = 0;
  ASSERT_TRUE(MeterInst_GetChannel(strip->inputMeter, 0, &level, nullptr, nullptr));
  EXPECT_EQ(-1.0f, level);
}

// The program's colour scheme switched as the start-up applies it.
HRESULT ApplyColourScheme(BOOL on) {
  CQzErrorLog log;
  log.Init();
  SkinColourPrefs prefs;
  prefs.useScheme = on;
  return SkinColors_Apply(prefs, &log);
}

// The colour scheme on while it lives, off again as it goes (also when an
// assertion ends the test early, so the later tests see no scheme).
struct SchemeOn {
  SchemeOn() : result(ApplyColourScheme(TRUE)) {}
  ~SchemeOn() { ApplyColourScheme(FALSE); }
  SchemeOn(const SchemeOn&) = delete;
  SchemeOn& operator=(const SchemeOn&) = delete;
  HRESULT result;
};

// While the colour scheme is on, the strips' meters take its colour ranges
// as the track headers' do (the scheme's high range turns red above 0.5).
TEST_F(MixerMeters, TheStripsMetersTakeTheSchemesColours) {
  PlayAndShowMeters();
  ASSERT_NE(MasterMeter(), nullptr);
  EXPECT_FALSE(MeterInst_RangeColour(MasterMeter(), true, 0.6f, nullptr)) << "the built-in zones without a scheme";
  {
    const SchemeOn scheme;
    ASSERT_EQ(scheme.result, S_OK);
    // The strips are made again as the window opens again.
    MixerWindow_Destroy();
    ASSERT_NE(nullptr, MixerWindow_Create(owner_, RECT{0, 0, 800, 480}));
    ASSERT_NE(MasterMeter(), nullptr);
    COLORREF red = 0;
    EXPECT_TRUE(MeterInst_RangeColour(MasterMeter(), true, 0.6f, &red));
    EXPECT_EQ(red, RGB(0xFF, 0, 0));
  }
  EXPECT_FALSE(Skin_IsSchemeOn());
}

}  // namespace
