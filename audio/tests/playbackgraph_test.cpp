// Live playback through the kernel's playback graph: the clock's blocks go
// to the engine's mixer as node messages (the master's node filled with the
// project's mix, the metronome's with its clicks, a bus's node counted), and
// what is heard equals, bit for bit, the same play through the render hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/audioenginemodelservice.h"
#include "audio/engine/audiomixer.h"
#include "audio/engine/engine.h"
#include "audio/engine/enginemixdown.h"
#include "audio/engine/enginetransport.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/graph/streamworkers.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/hostmixer.h"
#include "audio/tests/enginetransportfixture.h"
#include "audio/transportcountin.h"
#include "audio/transportmodelservice.h"
#include "framework/appprefs.h"
#include "kernel/mixer/qzmixerengine.h"
#include "kernel/mixer/qzmixerhost.h"
#include "kernel/mixer/qzmixernodegraph.h"
#include "media/mediarecord.h"
#include "model/core/envelope.h"
#include "model/core/event.h"
#include "model/core/tempomap.h"
#include "model/core/take.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/services/audioengine.h"
#include "model/services/transport.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/edit/takeedit.h"

namespace {

constexpr uint32_t kRate = QZTRANSPORT_RATE;
constexpr int64_t kPlaybackGraphToneFrames = 10 * int64_t(kRate);
// After a start the mix waits for its whole first look-ahead, so this much
// is heard the same on every run whatever the machine's load.
constexpr int64_t kComparedFrames = 16384;
constexpr int64_t kPlaybackGraphBar = 4 * 24000;  // samples of a 4/4 bar at 120 BPM
constexpr int64_t kPlaybackGraphQuarterTicks = 24576;

int16_t Ramp(int64_t frame, int channel) { return int16_t((frame * 7 + channel * 1000) % 30000 - 15000); }
int16_t Saw(int64_t frame, int channel) { return int16_t((frame % 480) * 50 - 12000 + channel * 333); }

// What the output played, by stream frame, and what the mixer counted.
struct PlaybackGraphHeard {
  std::mutex lock;
  AudioMixerContext context;
  std::vector<float> samples;  // interleaved stereo by stream frame
  int64_t streamFrames = 0;    // frames the output played from the start to the stop
  int64_t masterFrames = 0;    // frames the master's node was asked for
  int64_t masterTotal = -1;    // the mixer's count for it after the last one
  int64_t busTotal = -1;       // and for bus 1
  int64_t played = -1;
  int32_t starts = 0, stops = 0;
  int32_t loopChanges = 0;     // messages 7 the graph sent
  bool holdLoopChanges = false;  // ... which then do not reach the engine
  void Keep(const float* buffer, uint32_t frames, int64_t stream) {
    const size_t end = size_t(stream + frames) * 2;
    if (samples.size() < end) samples.resize(end);
    std::copy(buffer, buffer + size_t(frames) * 2, samples.begin() + ptrdiff_t(stream * 2));
  }
};
PlaybackGraphHeard* g_playbackGraphHeard = nullptr;

// The render sink: the engine's mix called directly.
struct ThroughSink final : IQzTransportRenderSink {
  void RenderBlock(float* buffer, uint32_t frames, uint32_t channels, int64_t timeline, int64_t stream) override {
    EngineTransport_RenderHook(const_cast<QZPROJECT**>(&g_playbackGraphHeard->context.project), buffer, frames, channels, timeline,
                               stream);
    std::lock_guard<std::mutex> guard(g_playbackGraphHeard->lock);
    g_playbackGraphHeard->Keep(buffer, frames, stream);
  }
} g_through;

// The graph's node callback: the engine's own, watched.
int32_t ThroughGraph(const QzMixNodeRequest* node, int32_t message, void* context, LONG_PTR index, void* buffer,
                     int32_t frames, void* out, uint32_t flags) {
  if (message == QZMIXNODE_LOOP_CHANGED) {
    std::lock_guard<std::mutex> guard(g_playbackGraphHeard->lock);
    ++g_playbackGraphHeard->loopChanges;
    if (g_playbackGraphHeard->holdLoopChanges) return 0;
  }
  const int32_t answer = AudioMixer_NodeCallback(node, message, context, index, buffer, frames, out, flags);
  std::lock_guard<std::mutex> guard(g_playbackGraphHeard->lock);
  AudioMixer* mixer = AudioMixer_Current();
  AudioMixerNode addressed;
  addressed.mixerType = node->mixerType;
  addressed.channelMask = node->channelMask;
  if (message == QZMIXNODE_START) ++g_playbackGraphHeard->starts;
  if (message == QZMIXNODE_STOP) ++g_playbackGraphHeard->stops;
  if (message == QZMIXNODE_MIX_BUS && index == 0) {
    g_playbackGraphHeard->masterFrames += frames;
    g_playbackGraphHeard->masterTotal = AudioMixer_GetDestinationTotal(mixer, message, addressed);
    g_playbackGraphHeard->played = AudioMixer_GetPlayedTotal(mixer);
  }
  if (message == QZMIXNODE_MIX_BUS && index == 1) {
    addressed.index = 1;
    g_playbackGraphHeard->busTotal = AudioMixer_GetDestinationTotal(mixer, message, addressed);
  }
  // The metronome's node is the block's last: the block is whole now.
  if (message == QZMIXNODE_METRONOME)
    g_playbackGraphHeard->Keep(static_cast<float*>(buffer), uint32_t(frames), node->stream);
  return answer;
}

class PlaybackGraph : public EngineTransportFixture {
 protected:
  void SetUp() override {
    g_appPrefs.audioQuickFadeOn = 0;
    g_appPrefs.metronomeActive = 1;  // clicks on the beats as well
    EngineTransportFixture::SetUp();
    if (HasFatalFailure()) return;
    project_->time.tempo = 120.0;
    project_->time.beatsPerMeasure = 4;
    project_->time.beatNoteValue = 4;
    ASSERT_EQ(S_OK, TempoMap_Init(&project_->tempoMap, 500000, 0, Meter_Make(4, 4)));
    project_->time.rulerOffset = 0;
    savedCurrent_ = App_CurrentProject;
    App_CurrentProject = project_;
    AddTrack(&Ramp, 0.8f, -0.5f);
    AddTrack(&Saw, 0.5f, 0.25f);
    heard_.context.project = project_;
    g_playbackGraphHeard = &heard_;
    // The kernel's mixer with a bus the project does not have.
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&mixer_, 2, 2));
    MixerChannel* bus = nullptr;
    ASSERT_EQ(S_OK, mixer_->CreateBus(kMixerRouteToBus, &bus));
    bus->Release();
    ASSERT_EQ(S_OK, Mixer_SetActive(mixer_));
  }
  void TearDown() override {
    StopAndReleaseStreams();
    TransportFixture::TearDown();
    Mixer_SetActive(nullptr);
    if (mixer_) mixer_->Release();
    EndEngine();
    g_playbackGraphHeard = nullptr;
    App_CurrentProject = savedCurrent_;
  }

  void AddTrack(int16_t (*sample)(int64_t, int), float volume, float pan) {
    QZTRACK* track = nullptr;
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project_, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    track->audio.volume = volume;
    track->audio.params[0] = pan;
    track->audio.panType = PANLAW_CONSTANT_POWER;
    auto tone = std::make_unique<FakeAudioStream>(kPlaybackGraphToneFrames, kRate, 2);
    tone->sample = sample;
    const std::wstring path = L"C:\\graph\\tone" + std::to_wstring(tones_.size()) + L".wav";
    QZMEDIA* media = nullptr;
    ASSERT_EQ(S_OK, project_->mediaList.FindOrCreateByPath(path.c_str(), &media));
    const int64_t length = kPlaybackGraphToneFrames * kSecond / kRate;
    MediaStream* stream = media->streamCount ? media->GetStream(0) : media->AddStream(kMediaStreamAudio, length);
    ASSERT_NE(nullptr, stream);
    stream->typedInterface = tone.get();
    tone->AddRef();
    QZEVENT* event = nullptr;
    ASSERT_EQ(S_OK, Track_AddEvent(&event, project_, track, 0, length));
    QZTAKE pattern{};
    pattern.length = length;
    ASSERT_EQ(S_OK, Event_AddTake(project_, event, media, &pattern, TRUE, TRUE));
    tones_.push_back(std::move(tone));
    mediaStreams_.push_back(stream);
    tracks_.push_back(track);
  }

  // Plays from `start` (time) until `frames` were heard, then stops; what was heard.
  std::vector<float> Play(int64_t start, int64_t frames, uint32_t format = QZTF_TIME) {
    {
      std::lock_guard<std::mutex> guard(heard_.lock);
      heard_.samples.clear();
    }
    ClearSeen();
    EXPECT_EQ(S_OK, TransportClient_Play(project_, start, -1, -1, -1, format, FALSE, 1.0, nullptr));
    EXPECT_TRUE(WaitStarted());
    EXPECT_TRUE(WaitUntil([&] {
      std::lock_guard<std::mutex> guard(heard_.lock);
      return int64_t(heard_.samples.size()) >= frames * 2;
    }));
    EXPECT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
    EXPECT_TRUE(WaitStopped());
    std::lock_guard<std::mutex> guard(heard_.lock);
    heard_.streamFrames = int64_t(heard_.samples.size() / 2);
    heard_.samples.resize(size_t(frames) * 2);
    return heard_.samples;
  }

  PlaybackGraphHeard heard_;
  QzMixerEngine* mixer_ = nullptr;
  std::vector<QZTRACK*> tracks_;

 private:
  QZPROJECT* savedCurrent_ = nullptr;
  std::vector<std::unique_ptr<FakeAudioStream>> tones_;
};

TEST_F(PlaybackGraph, TheGraphsNodesPlayWhatTheRenderHookPlaysToTheBit) {
  ASSERT_NE(nullptr, AudioMixer_Current()) << "the engine made its mixer at start-up";
  const TransportCountInPrefs savedCountIn = g_transportCountInPrefs;
  const struct {
    const char* name;
    int64_t start;
    uint32_t format;
    bool countIn;  // a bar of clicks before the start (the project silent under it)
  } cases[] = {
      {"from the start", 0, QZTF_TIME, false},
      {"from inside a block of the media", kSecond / 2 + 12345, QZTF_TIME, false},
      {"after a bar of count-in", 4 * kPlaybackGraphQuarterTicks, QZTF_TICKS, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_transportCountInPrefs.metronomeFlags = c.countIn ? kMetronomeCountInOn | kMetronomeCountInPlayback : 0;
    g_transportCountInPrefs.countInBars = 1;  // the preferences' default is two bars
    const int64_t frames = kComparedFrames + (c.countIn ? kPlaybackGraphBar : 0);
    Transport_InstallRenderSink(&g_through);
    const std::vector<float> hooked = Play(c.start, frames, c.format);

    Transport_InstallRenderSink(nullptr);
    Mixer_SetNodeCallback(&ThroughGraph, &heard_.context);
    const std::vector<float> graphed = Play(c.start, frames, c.format);
    Mixer_SetNodeCallback(nullptr, nullptr);

    float loudest = 0;
    size_t differing = 0;
    for (size_t i = 0; i < hooked.size(); ++i) {
      loudest = std::max(loudest, std::fabs(hooked[i]));
      differing += hooked[i] != graphed[i] || std::signbit(hooked[i]) != std::signbit(graphed[i]);
    }
    EXPECT_GT(loudest, 0.1f) << "the project sounds";
    EXPECT_EQ(0u, differing) << "of " << hooked.size() << " samples";

    std::lock_guard<std::mutex> guard(heard_.lock);
    EXPECT_EQ(1, heard_.starts);
    EXPECT_EQ(1, heard_.stops);
    // Every frame asked of the master was counted, for it and as played; the
    // kernel's bus that the project lacks was asked and counts nothing. The
    // master is asked for every frame the output played after the count-in
    // (however long the play ran on before its stop), none under it.
    EXPECT_GE(heard_.masterFrames, kComparedFrames);
    EXPECT_EQ(heard_.streamFrames - (c.countIn ? kPlaybackGraphBar : 0), heard_.masterFrames) << "none under the count-in";
    EXPECT_EQ(heard_.masterFrames, heard_.masterTotal);
    EXPECT_EQ(heard_.masterFrames, heard_.played);
    EXPECT_EQ(0, heard_.busTotal);
    heard_.busTotal = -1;
    heard_.starts = heard_.stops = 0;
    heard_.masterFrames = 0;
  }
  g_transportCountInPrefs = savedCountIn;
}

// The program's own registration: the transport host gives the graph the
// engine's callback, so a play with no render hook is mixed by the engine.
TEST_F(PlaybackGraph, TheTransportHostRegistersTheEnginesCallback) {
  Transport_InstallRenderSink(nullptr);
  EXPECT_TRUE(Mixer_GetPlaybackGraph()->HasNodeCallback());
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitUntil([] { return AudioMixer_GetPlayedTotal(AudioMixer_Current()) >= kComparedFrames; }));
  ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
  ASSERT_TRUE(WaitStopped());
  EXPECT_FALSE(Mixer_GetPlaybackGraph()->IsRunning());
}

// The host mixer makes the kernel mixer it holds the active one, and lets it go.
TEST(HostMixerActiveMixer, TheHostsMixerIsTheKernelsActiveOne) {
  QzMixerEngine* first = nullptr;
  QzMixerEngine* second = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&first, 2, 2));
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&second, 2, 2));
  ASSERT_EQ(S_OK, second->SetMasterMode(2, 6));
  auto active = [] {
    QzMixerEngine* mixer = Mixer_GetActive();
    if (mixer) mixer->Release();
    return mixer;
  };
  ASSERT_EQ(S_OK, HostMixer_Create(first, FALSE));
  EXPECT_EQ(first, active());
  EXPECT_EQ(QZMIXER_TYPE_STEREO, Mixer_GetMixerType(nullptr));
  ASSERT_EQ(S_OK, HostMixer_SetEngine(second));
  EXPECT_EQ(second, active());
  EXPECT_EQ(QZMIXER_TYPE_SURROUND, Mixer_GetMixerType(nullptr));
  HostMixer_Shutdown();
  EXPECT_EQ(nullptr, active());
  first->Release();
  second->Release();
}

// The loop set while the play runs reaches the stream workers of the play's
// mix through the graph's message 7 and its loop point, and only so: held
// back, the workers keep going without a loop though the transport loops.
TEST_F(PlaybackGraph, ALoopSetWhilePlayingReachesTheStreamWorkersThroughMessage7) {
  // Far ahead of where the play stands when it is set: no wrap comes while the test looks.
  const QzTransportLoop loop = {5 * kSecond, -1, kSecond, -1, -1, 1, 1, 0, QZTF_TIME, 0};
  IQzInternalTransport* transport = nullptr;
  ASSERT_EQ(S_OK, Transport_QueryInternalInterface(IID_IQzInternalTransport, reinterpret_cast<void**>(&transport)));
  Transport_InstallRenderSink(nullptr);
  Mixer_SetNodeCallback(&ThroughGraph, &heard_.context);
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "message 7 held back" : "message 7 passed on");
    {
      std::lock_guard<std::mutex> guard(heard_.lock);
      heard_.loopChanges = 0;
      heard_.holdLoopChanges = held;
    }
    ClearSeen();
    ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
    ASSERT_TRUE(WaitStarted());
    // The start reaches the engine after the transport tells it: until the
    // play's mix is live, the played count may still be the last play's.
    QzTransportLoop record = {};
    ASSERT_TRUE(WaitUntil([&] {
      return EngineMixdown_GetPlayLoopRecord(&record) &&
             AudioMixer_GetPlayedTotal(AudioMixer_Current()) >= kComparedFrames;
    }));
    EXPECT_FALSE(QzTransportLoop_IsOn(record)) << "the play started without a loop";
    ASSERT_EQ(S_OK, transport->SetLoop(&loop));
    ASSERT_TRUE(WaitUntil([&] {
      std::lock_guard<std::mutex> guard(heard_.lock);
      return heard_.loopChanges > 0;
    }));
    // The mix reads the loop at its next chunk: a few chunks on, the workers have it (or not).
    const int64_t played = AudioMixer_GetPlayedTotal(AudioMixer_Current());
    ASSERT_TRUE(WaitUntil([&] {
      return AudioMixer_GetPlayedTotal(AudioMixer_Current()) >= played + 3 * int64_t(STREAMWORKERS_CHUNK);
    }));
    ASSERT_TRUE(EngineMixdown_GetPlayLoopRecord(&record));
    EXPECT_EQ(!held, QzTransportLoop_IsOn(record));
    if (!held) {
      EXPECT_EQ(loop.loopStart, record.loopStart);
      EXPECT_EQ(loop.loopLength, record.loopLength);
    }
    ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
    ASSERT_TRUE(WaitStopped());
    QzTransportLoop none = QZT_NO_LOOP;
    ASSERT_EQ(S_OK, transport->SetLoop(&none));
    std::lock_guard<std::mutex> guard(heard_.lock);
    EXPECT_EQ(1, heard_.loopChanges) << "one change, one message";
  }
  Mixer_SetNodeCallback(nullptr, nullptr);
}

// An envelope removed while the play's mix may read it (its plan points at
// it) waits: a monitoring stop meanwhile does not free it, the play's stop does.
TEST_F(PlaybackGraph, AnEnvelopeReleasedWhilePlayingIsFreedAtTheStopNeverWhileTheMixMayReadIt) {
  // Releases ask the model's transport whether it plays.
  struct ModelTransport {
    IModelTransport* saved = ModelServices_GetTransport();
    ModelTransport() { ModelServices_SetTransport(TransportClient_ModelService()); }
    ~ModelTransport() { ModelServices_SetTransport(saved); }
  } modelTransport;
  Envelope_FlushDeferred();
  QZTRACK* track = tracks_[0];
  const tQZENVELOPE_PT point = {};
  ASSERT_EQ(S_OK, EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 1.0f, kEnvVolume, 1, &point));
  const int32_t live = Envelope_LiveCount();
  Transport_InstallRenderSink(nullptr);
  Mixer_SetNodeCallback(&ThroughGraph, &heard_.context);
  ASSERT_EQ(S_OK, TransportClient_Play(project_, 0, -1, -1, -1, QZTF_TIME, FALSE, 1.0, nullptr));
  ASSERT_TRUE(WaitStarted());
  ASSERT_TRUE(WaitUntil([] { return AudioMixer_GetPlayedTotal(AudioMixer_Current()) >= kComparedFrames; }));

  ASSERT_EQ(1, EnvelopeList_Remove(&track->envelopes, nullptr, kEnvVolume));
  EXPECT_EQ(1, Envelope_DeferredCount());
  EXPECT_EQ(live, Envelope_LiveCount()) << "kept while the mix may read it";
  // The host mixer's monitoring switch ends monitoring while the play runs.
  AudioMixerNode node;
  EXPECT_EQ(0, AudioMixer_Dispatch(AudioMixer_Current(), project_, AUDIOMIXER_MSG_STOP_MONITORING, node, nullptr, 0));
  EXPECT_EQ(1, Envelope_DeferredCount()) << "the play's mix is still in hand";
  const int64_t played = AudioMixer_GetPlayedTotal(AudioMixer_Current());
  ASSERT_TRUE(WaitUntil([&] {
    return AudioMixer_GetPlayedTotal(AudioMixer_Current()) >= played + 2 * int64_t(STREAMWORKERS_CHUNK);
  }));
  EXPECT_EQ(live, Envelope_LiveCount());

  // The stop's message 1 ends the mix, then frees it.
  ASSERT_EQ(S_OK, TransportClient_Stop(project_, -1, QZTF_TIME));
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(0, Envelope_DeferredCount());
  EXPECT_EQ(live - 1, Envelope_LiveCount());
  Mixer_SetNodeCallback(nullptr, nullptr);
}

}  // namespace
