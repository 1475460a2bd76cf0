// The program's user-interface tick and the Tracks pane's header meters:
// while the mixer runs and the transport plays, each tick shows the engine's
// track levels on the output meters; while record monitoring runs with the
// transport standing, its newest readings; otherwise the output meters are
// left alone (only armed tracks' input meters follow). With the real engine,
// the header's meter shows what the engine's mix of the track posted. A
// mute clicked on the header while the track plays, or while it is monitored
// with the transport standing, reaches the play or the monitoring after that
// click's message, not at the next tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/engine/signal/panlaw.h"
#include "audio/audioenginemodelservice.h"
#include "audio/engine/engine.h"
#include "audio/engine/enginemixdown.h"
#include "kernel/audio/qzaudioinput.h"
#include "audio/engine/enginemonitor.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/engine/graph/trackenginestream.h"
#include "audio/hostmixer.h"
#include "audio/hostmixerlive.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/ui/qzmeter.h"
#include "media/mediarecord.h"
#include "model/core/event.h"
#include "model/core/take.h"
#include "model/edit/eventedit.h"
#include "model/mixer/audioproperties.h"
#include "model/core/track.h"
#include "model/services/audioengine.h"
#include "model/services/hostmixer.h"
#include "model/services/transport.h"
#include "model/tests/servicefakes.h"
#include "shell/app/framecontext.h"
#include "shell/frame/mainloop.h"
#include "shell/tests/framefixture.h"
#include "timeline/edit/maintimeline.h"
#include "timeline/headers/trackheader.h"
#include "timeline/headers/tracklist.h"
#include "timeline/headers/trackmeters.h"
#include "timeline/view/layout/trackrowlayout.h"
#include "timeline/view/layout/trackviewrange.h"
#include "kernel/dib/qzdib.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace {

using framefixture::FrameTest;

// An engine that reports the levels the test gives its one stream.
class LevelEngine : public QuietAudioEngine {
 public:
  HRESULT GetStreamLevels(AudioEngineStream* stream, int, int64_t, float out[2], int32_t values[2]) override {
    if (!stream) return S_FALSE;
    out[0] = levels[0];
    out[1] = levels[1];
    values[0] = values[1] = 0;
    ++reads;
    return S_OK;
  }

  float levels[2] = {};
  int reads = 0;
};

class UiTickMetersTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    mixer.running = false;
    ModelServices_SetAudioEngine(&engine);
    ModelServices_SetTransport(&transport);
    ModelServices_SetHostMixer(&mixer);
  }
  void TearDown() override {
    if (track) track->audio.engineStream = nullptr;
    ModelServices_SetHostMixer(nullptr);
    ModelServices_SetTransport(nullptr);
    ModelServices_SetAudioEngine(nullptr);
    FrameTest::TearDown();
  }
  float Level(QzMeter* meter, int channel) {
    float level = -2;
    EXPECT_TRUE(MeterInst_GetChannel(meter, channel, &level, nullptr, nullptr));
    return level;
  }

  LevelEngine engine;
  FakeTransport transport;
  FakeHostMixer mixer;
  QZTRACK* track = nullptr;
  int stream = 0;  // the track's engine stream stands for its reading
};

TEST_F(UiTickMetersTest, TheTickShowsTheTracksLevelsWhileTheMixerPlays) {
  MainTimeline* pane = Frame_GetContext()->timeline;
  ASSERT_NE(pane, nullptr);
  MoveWindow(frame, 0, 0, 900, 650, TRUE);
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, App_CurrentProject, QZTRACK_AUDIO, -1, nullptr, FALSE)));
  ASSERT_NE(track, nullptr);
  track->audio.engineStream = reinterpret_cast<AudioEngineStream*>(&stream);
  TrackListState* state = TrackList_GetState(pane->ctx);
  ASSERT_NE(state, nullptr);
  // The pane shows its rows as a shown frame lays them out.
  TrackView_SetVerticalRange(pane->ctx, 0, 4 * TrackView_RowUnitsAt(pane->ctx, 0), 4);
  ASSERT_NE(TrackList_HeaderAt(pane->ctx, 0), nullptr);
  QzMeter* meter = TrackMeters_Output(state, track);
  ASSERT_NE(meter, nullptr) << "the audio header shows its output meter";

  struct Tick {
    const char* name;
    BOOL running, playing;
    float levels[2];
    bool read;
    float shown[2];
  };
  const Tick ticks[] = {
      {"the mixer plays", TRUE, TRUE, {0.5f, 0.25f}, true, {0.5f, 0.25f}},
      {"the levels move", TRUE, TRUE, {0.125f, 0.75f}, true, {0.125f, 0.75f}},
      {"the transport stopped", TRUE, FALSE, {0.9f, 0.9f}, false, {0.125f, 0.75f}},
      {"the mixer is not running", FALSE, TRUE, {0.9f, 0.9f}, false, {0.125f, 0.75f}},
  };
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.name);
    mixer.running = t.running;
    transport.playing = t.playing;
    engine.levels[0] = t.levels[0];
    engine.levels[1] = t.levels[1];
    const int reads = engine.reads;
    App_UiTick(nullptr);
    EXPECT_EQ(engine.reads > reads, t.read);
    EXPECT_FLOAT_EQ(Level(meter, 0), t.shown[0]);
    EXPECT_FLOAT_EQ(Level(meter, 1), t.shown[1]);
  }
}

// A 1 kHz sine of half full scale on both channels at 48 kHz: every block of
// the mix holds its crest.
int16_t HalfScaleTone(int64_t frame, int) {
  constexpr double kTwoPi = 6.283185307179586;
  return int16_t(std::lround(16384.0 * std::sin(kTwoPi * double(frame % 48) / 48.0)));
}

class UiTickEngineMetersTest : public FrameTest {
 protected:
  static constexpr uint32_t kRate = 48000;
  static constexpr int64_t kToneFrames = 4 * kRate;
  void SetUp() override {
    FrameTest::SetUp();
    mixer.running = false;
    ModelServices_SetAudioEngine(AudioEngine_ModelService());
    ModelServices_SetTransport(&transport);
    ModelServices_SetHostMixer(&mixer);
  }
  void TearDown() override {
    EngineMixdown_Reset();
    if (stream_ && stream_->typedInterface) stream_->typedInterface->Release();
    if (stream_) stream_->typedInterface = nullptr;
    ModelServices_SetHostMixer(nullptr);
    ModelServices_SetTransport(nullptr);
    FrameTest::TearDown();  // the project's tracks give their engine streams back
    ModelServices_SetAudioEngine(nullptr);
  }
  float Level(QzMeter* meter, int channel) {
    float level = -2;
    EXPECT_TRUE(MeterInst_GetChannel(meter, channel, &level, nullptr, nullptr));
    return level;
  }
  // The frame's main timeline, the frame at the size the tests lay it out at.
  MainTimeline* ShownTimeline() {
    MoveWindow(frame, 0, 0, 900, 650, TRUE);
    return Frame_GetContext()->timeline;
  }
  // A click on the header's mute button, with the real cursor there.
  static void ClickMute(TrackViewContext* ctx, const HeaderLayout& header) {
    const POINT click{(header.mute.left + header.mute.right) / 2, (header.mute.top + header.mute.bottom) / 2};
    POINT screen = click;
    ClientToScreen(ctx->window, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(ctx->window, WM_MOUSEMOVE, 0, MAKELPARAM(click.x, click.y));
    SendMessageW(ctx->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(click.x, click.y));
    SendMessageW(ctx->window, WM_LBUTTONUP, 0, MAKELPARAM(click.x, click.y));
  }
  // The colour the track list paints at a point of its pane (0xRRGGBB).
  static uint32_t PaintedAt(TrackViewContext* ctx, POINT at) {
    TrackViewPane* pane = ctx->panes[kPaneTrackList];
    BITMAPINFO info = QzDib_TopDownInfo(pane->width, pane->height);
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
      DeleteDC(dc);
      return 0xFFFFFFFFu;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetViewportOrgEx(dc, -pane->rect.left, -pane->rect.top, nullptr);
    TrackList_Paint(ctx, pane, dc, &pane->rect);
    GdiFlush();
    const int x = at.x - pane->rect.left, y = at.y - pane->rect.top;
    uint32_t colour = 0xFFFFFFFFu;
    if (x >= 0 && y >= 0 && x < pane->width && y < pane->height)
      colour = static_cast<const uint32_t*>(bits)[size_t(y) * pane->width + x] & 0xFFFFFFu;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return colour;
  }
  // A track of the current project playing the tone from the start.
  QZTRACK* ToneTrack() {
    QZPROJECT* project = App_CurrentProject;
    project->audioProps->sampleRate = int32_t(kRate);
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    if (!track) return nullptr;
    track->audio.panType = PANLAW_CONSTANT_POWER;  // the law the expected level is computed with
    tone_.sample = &HalfScaleTone;
    QZMEDIA* media = nullptr;
    EXPECT_EQ(S_OK, project->mediaList.FindOrCreateByPath(L"C:\\meters\\tone.wav", &media));
    const int64_t length = kToneFrames * 10000000 / kRate;
    // The media record may outlive a project (the program-wide list keeps it): its stream is reused.
    stream_ = !media ? nullptr : media->streamCount ? media->GetStream(0) : media->AddStream(kMediaStreamAudio, length);
    if (!stream_) return nullptr;
    stream_->typedInterface = &tone_;
    tone_.AddRef();
    QZEVENT* event = nullptr;
    EXPECT_EQ(S_OK, Track_AddEvent(&event, project, track, 0, length));
    QZTAKE pattern{};
    pattern.length = length;
    EXPECT_EQ(S_OK, Event_AddTake(project, event, media, &pattern, TRUE, TRUE));
    return track;
  }

  FakeTransport transport;
  FakeHostMixer mixer;
  FakeAudioStream tone_{kToneFrames, kRate, 2};
  MediaStream* stream_ = nullptr;
};

TEST_F(UiTickEngineMetersTest, TheTickShowsTheEnginesMixOfTheTrackOnItsHeaderMeter) {
  MainTimeline* pane = Frame_GetContext()->timeline;
  ASSERT_NE(pane, nullptr);
  MoveWindow(frame, 0, 0, 900, 650, TRUE);
  g_appPrefs.audioQuickFadeOn = 0;
  QZTRACK* track = ToneTrack();
  ASSERT_NE(track, nullptr);
  ASSERT_NE(track->audio.engineStream, nullptr);
  TrackListState* state = TrackList_GetState(pane->ctx);
  ASSERT_NE(state, nullptr);
  TrackView_SetVerticalRange(pane->ctx, 0, 4 * TrackView_RowUnitsAt(pane->ctx, 0), 4);
  ASSERT_NE(TrackList_HeaderAt(pane->ctx, 0), nullptr);
  QzMeter* meter = TrackMeters_Output(state, track);
  ASSERT_NE(meter, nullptr);
  ASSERT_GT(track->audio.meterClients[0], 0) << "the shown meter reads the track";
  // The engine mixes the first blocks of playback as the output asks for them.
  std::vector<float> block(size_t(2) * 4096);
  for (int64_t at = 0; at < 3 * 4096; at += 4096)
    ASSERT_EQ(S_OK, EngineMixdown_RenderLive(App_CurrentProject, at, block.data(), 4096, 2));
  mixer.running = TRUE;
  transport.playing = TRUE;
  App_UiTick(nullptr);
  // Half scale, centred by the constant-power law: -3 dB on each side.
  const float expected = float(0.5 * 0.7071067811865476);
  EXPECT_NEAR(Level(meter, 0), expected, 1e-5f);
  EXPECT_NEAR(Level(meter, 1), expected, 1e-5f);
  // The header paints both bars lit green at their foot, dark at their top.
  const RECT m = TrackList_HeaderAt(pane->ctx, 0)->outputMeter;
  const int quarter = (m.right - m.left) / 4;
  constexpr uint32_t kLitGreen = 0x28C83Cu, kUnlit = 0x181818u;
  for (int x : {m.left + quarter, m.right - quarter}) {
    EXPECT_EQ(PaintedAt(pane->ctx, POINT{x, m.bottom - 3}), kLitGreen) << "x " << x;
    EXPECT_EQ(PaintedAt(pane->ctx, POINT{x, m.top + 8}), kUnlit) << "x " << x;
  }
  // Playback ended: the mix and its readings are gone, the next tick shows no signal.
  EngineMixdown_Reset();
  App_UiTick(nullptr);
  EXPECT_LE(Level(meter, 0), 0.0f);
  EXPECT_LE(Level(meter, 1), 0.0f);
  for (int x : {m.left + quarter, m.right - quarter})
    EXPECT_EQ(PaintedAt(pane->ctx, POINT{x, m.bottom - 3}), kUnlit) << "x " << x;
}

// The main loop's work after each message hands the play the settings the
// message changed: a click on the playing track's mute, with no tick after
// it, mutes the mix from the next chunk the output asks for on.
TEST_F(UiTickEngineMetersTest, AMuteClickedWhileTheTrackPlaysReachesThePlayAfterItsMessage) {
  MainTimeline* pane = ShownTimeline();
  ASSERT_NE(pane, nullptr);
  g_appPrefs.audioQuickFadeOn = 0;
  QZTRACK* track = ToneTrack();
  ASSERT_NE(track, nullptr);
  TrackView_SetVerticalRange(pane->ctx, 0, 4 * TrackView_RowUnitsAt(pane->ctx, 0), 4);
  const HeaderLayout* header = TrackList_HeaderAt(pane->ctx, 0);
  ASSERT_NE(header, nullptr);
  ASSERT_LT(header->mute.left, header->mute.right) << "the header shows its mute button";
  constexpr int32_t kBlock = 4096;
  std::vector<float> block(size_t(2) * kBlock);
  int64_t at = 0;
  const auto loudest = [&] {
    EXPECT_EQ(S_OK, EngineMixdown_RenderLive(App_CurrentProject, at, block.data(), kBlock, 2));
    at += kBlock;
    float peak = 0;
    for (float v : block) peak = std::max(peak, std::fabs(v));
    return peak;
  };
  for (int i = 0; i < 2; ++i) EXPECT_GT(loudest(), 0.3f) << "the tone plays, block " << i;
  App_OnIdle();  // what a message before the click left to hand over
  ClickMute(pane->ctx, *header);
  ASSERT_TRUE(track->flags & QZTRACK_F_MUTE) << "the click muted the track";
  App_OnIdle();
  // The chunk in hand plays out as it was mixed; the ones after it are muted.
  for (int i = 0; i < 3; ++i) loudest();
  EXPECT_EQ(loudest(), 0.0f) << "muted from the next chunk on";
  EXPECT_EQ(S_FALSE, EngineMixdown_PublishLiveSettings(App_CurrentProject)) << "the mute was handed over already";
}

// Record monitoring while the transport stands hears a mute clicked on the
// monitored track's header after that click's message, not at the next tick:
// the run that monitors it was handed over then, and nothing is left to hand
// over.
TEST_F(UiTickEngineMetersTest, AMuteClickedOnAMonitoredTrackReachesMonitoringAfterItsMessage) {
  MainTimeline* pane = ShownTimeline();
  ASSERT_NE(pane, nullptr);
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, App_CurrentProject, QZTRACK_AUDIO, -1, nullptr, FALSE)));
  constexpr int32_t kAudioDeviceInput = 8;
  constexpr uint32_t kMonitorInputOn = 0x2, kMonitorAlways = 1u << 2;
  track->flags |= QZTRACK_F_ARMED;
  track->audio.recordInput = QzAudioInput_GetTestSignalIndex();
  track->audio.recordInputKind = kAudioDeviceInput;
  track->audio.monitorPhase |= kMonitorInputOn | kMonitorAlways;
  TrackView_SetVerticalRange(pane->ctx, 0, 4 * TrackView_RowUnitsAt(pane->ctx, 0), 4);
  const HeaderLayout* header = TrackList_HeaderAt(pane->ctx, 0);
  ASSERT_NE(header, nullptr);
  ASSERT_LT(header->mute.left, header->mute.right) << "the header shows its mute button";
  // The engine's mixer hears monitoring start, as the program's start-up made it.
  AudioEngineSettings settings = AudioEngineSettings_Default();
  settings.systemOutput = false;
  ASSERT_EQ(S_OK, AudioEngine_Startup(nullptr, &settings));
  struct EngineDown {
    ~EngineDown() { AudioEngine_Shutdown(); }
  } engineDown;
  QzMixerEngine* kernelMixer = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&kernelMixer, 2, 2));
  ASSERT_EQ(S_OK, HostMixer_Create(kernelMixer, FALSE));
  ASSERT_EQ(S_OK, HostMixer_StartMonitoring(App_CurrentProject));
  EXPECT_EQ(1, EngineMonitor_TrackCount()) << "the armed track is monitored";
  App_OnIdle();  // what a message before the click left to hand over
  EXPECT_EQ(S_FALSE, EngineMonitor_Refresh(0)) << "nothing changed yet";
  ClickMute(pane->ctx, *header);
  EXPECT_TRUE(track->flags & QZTRACK_F_MUTE) << "the click muted the track";
  App_OnIdle();
  EXPECT_EQ(S_FALSE, EngineMonitor_Refresh(0)) << "the mute was handed to monitoring already";
  EXPECT_EQ(S_OK, HostMixer_StopMonitoring());
  HostMixer_Shutdown();
  kernelMixer->Release();
}

// While record monitoring runs with the transport standing, each tick shows
// the newest readings the monitoring posted on the output meters; the tick
// after it ends shows no signal, and the ticks after that leave them alone.
TEST_F(UiTickEngineMetersTest, WhileRecordMonitoringRunsTheTickShowsItsNewestReadings) {
  MainTimeline* pane = Frame_GetContext()->timeline;
  ASSERT_NE(pane, nullptr);
  MoveWindow(frame, 0, 0, 900, 650, TRUE);
  QZTRACK* track = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, App_CurrentProject, QZTRACK_AUDIO, -1, nullptr, FALSE)));
  ASSERT_NE(track->audio.engineStream, nullptr);
  TrackListState* state = TrackList_GetState(pane->ctx);
  ASSERT_NE(state, nullptr);
  TrackView_SetVerticalRange(pane->ctx, 0, 4 * TrackView_RowUnitsAt(pane->ctx, 0), 4);
  ASSERT_NE(TrackList_HeaderAt(pane->ctx, 0), nullptr);
  QzMeter* meter = TrackMeters_Output(state, track);
  ASSERT_NE(meter, nullptr);
  QzMixerEngine* kernelMixer = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&kernelMixer, 2, 2));
  ASSERT_EQ(S_OK, HostMixer_Create(kernelMixer, FALSE));
  ASSERT_EQ(S_OK, HostMixer_StartMonitoring(App_CurrentProject));
  // What the monitoring posted for the track (a square block reads alike in every meter mode).
  const float peaks[2] = {0.5f, 0.25f};
  track->audio.engineStream->meter.Post(0, 480, peaks, 1, kRate);
  App_UiTick(nullptr);
  EXPECT_NEAR(Level(meter, 0), 0.5f, 1e-6f);
  EXPECT_NEAR(Level(meter, 1), 0.25f, 1e-6f);
  EXPECT_EQ(S_OK, HostMixer_StopMonitoring());
  track->audio.engineStream->meter.Post(480, 480, peaks, 1, kRate);  // nothing reads it now
  App_UiTick(nullptr);
  EXPECT_LT(Level(meter, 0), 0.0f) << "no signal once monitoring ended";
  EXPECT_LT(Level(meter, 1), 0.0f);
  App_UiTick(nullptr);
  EXPECT_LT(Level(meter, 0), 0.0f) << "the output meters are left alone while nothing runs";
  HostMixer_Shutdown();
  kernelMixer->Release();
}

}  // namespace
