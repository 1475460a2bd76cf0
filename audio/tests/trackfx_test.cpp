// A track's effect graph runs live in the engine's mix: a gain plug-in on the
// track changes the mixed samples as its parameter says, and an effect
// envelope on the track moves that parameter through the effect automation
// while the mix plays. Checked against the same mix without the graph.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "audio/engine/enginemixer.h"
#include "audio/engine/signal/panlaw.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/engine/tests/mixrender.h"
#include "audio/engine/graph/trackfx.h"
#include "audio/hostmixer.h"
#include "audio/hostmixerlive.h"
#include "audio/recordinputs.h"
#include "audio/fxautomation.h"
#include "audio/fxtempo.h"
#include "framework/timeformat.h"
#include "kernel/mixer/qzmixerengine.h"
#include "audio/trackfxautomation.h"
#include "model/core/envelope.h"
#include "model/mixer/trackfx.h"
#include "model/tests/model_fixture.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr int64_t kFrames = kRate;  // one second
constexpr int32_t kFxKey = 301;     // the track's first effect parameter envelope
// {0E9A6C21-5B3F-4D8E-9C71-A2F4B6D8E013}
const CLSID kGainClass = {0x0e9a6c21, 0x5b3f, 0x4d8e, {0x9c, 0x71, 0xa2, 0xf4, 0xb6, 0xd8, 0xe0, 0x13}};

// Parameter 0 is the gain: 0 silence, 0.5 unity, 1 twice as loud.
void Gain(const float* params, float* data, uint32_t frames, uint32_t channels, uint32_t) {
  for (uint32_t i = 0; i < frames * channels; ++i) data[i] *= 2.0f * params[0];
}

class TrackFxTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kGainClass, L"Gain", 1, FALSE, &Gain));
    ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, nullptr, FALSE)));
    savedMonitoring_ = AudioEngineCore_IsInputMonitoringEnabled();
    AudioEngine_SetInputMonitoringEnabled(FALSE);
    graph = Track_GetAudioFxChain(track);
    ASSERT_NE(nullptr, graph);
    ASSERT_EQ(S_OK, graph->AddByClassId(kGainClass, L"Gain", -1));
    ASSERT_EQ(S_OK, Track_GetFxPlugin(track, 0, &plugin));
    DiskReaderSettings s;
    ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &s, &reader));
    TrackFx_InstallAutomation(TrackFxAutomation_Service());
  }
  void TearDown() override {
    TrackFx_InstallAutomation(nullptr);
    FxAutomation_ReleaseAll();
    AudioEngine_SetInputMonitoringEnabled(savedMonitoring_);
    DiskReader_Purge(reader, nullptr);
    DiskReader_Destroy(&reader);
    if (plugin) plugin->Release();
    if (graph) graph->Release();
    Envelope_FlushDeferred();
    ModelTest::TearDown();
    QzPlugIn_UnregisterClass(kGainClass);
  }

  // The master of one second of the track, with or without its graph.
  std::vector<float> Mix(bool withGraph, int32_t workers, const std::function<void()>& whilePlaying = nullptr) {
    MixPlan plan;
    plan.format = MixPlan_Format(kRate);
    MixPlanTrack t = MixPlanTrack_Default();
    t.events.push_back(MixPlanEvent_Make(&stream, 0, kFrames));
    if (withGraph) {
      t.fxGraph = graph;
      t.fxOwner = track;
      t.fxEnvelopes = &track->envelopes;
    }
    plan.tracks.push_back(t);
    std::vector<float> out(size_t(2 * kFrames));
    EngineMixer* mixer = nullptr;
    EXPECT_EQ(S_OK, EngineMixer::Create(&plan, reader, workers, &mixer));
    for (int64_t at = 0; mixer && at < kFrames; at += 1000)
      EXPECT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, at, out.data() + 2 * at,
                                    int32_t(std::min<int64_t>(1000, kFrames - at)), 2));
    if (whilePlaying) whilePlaying();
    delete mixer;
    return out;
  }

  QZTRACK* track = nullptr;
  CQzAudioGraph* graph = nullptr;
  IQzAudioFilter* plugin = nullptr;
  DiskReader* reader = nullptr;
  FakeAudioStream stream{kFrames, kRate, 2};
  BOOL savedMonitoring_ = FALSE;
};

TEST_F(TrackFxTest, ThePluginShapesTheMixAsItsParameterAndItsEnvelopeSay) {
  const struct {
    const char* name;
    float parameter;
    bool envelope;  // parameter 0 from 0 up to 1 at 1 s, linear
    bool bypass;
    double (*gainAt)(int64_t frame);  // the frame's step start decides
  } cases[] = {
      {"parameter at a quarter: half gain", 0.25f, false, false, [](int64_t) { return 0.5; }},
      {"bypassed: unchanged", 0.25f, false, true, [](int64_t) { return 1.0; }},
      {"envelope: the gain rises from silence to double",
       0.5f, true, false,
       [](int64_t f) { return 2.0 * double(f / QZAUDIOFX_PARAM_STEP * QZAUDIOFX_PARAM_STEP) / kRate; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IMediaParams* params = nullptr;
    ASSERT_EQ(S_OK, plugin->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params)));
    ASSERT_EQ(S_OK, params->SetParam(0, c.parameter));
    params->FlushEnvelope(DWORD(-1), 0, INT64_MAX);
    params->Release();
    plugin->SetBypass(c.bypass);
    EnvelopeList_Remove(&track->envelopes, nullptr, kFxKey);
    if (c.envelope) {
      tQZENVELOPE_PT points[2] = {};
      points[0] = {0, 0.0f, kCurveLinear};
      points[1] = {kSecond, 1.0f, kCurveLinear};
      ASSERT_EQ(S_OK, EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 0.5f, kFxKey, 2, points));
      Envelope* e = EnvelopeList_Find(&track->envelopes, kFxKey);
      e->effectSlot = 0;
      e->paramIndex = 0;
    }
    const std::vector<float> dry = Mix(false, 1), wet = Mix(true, 1);
    for (int64_t f = 0; f < kFrames; ++f)
      for (int ch = 0; ch < 2; ++ch) {
        const size_t i = size_t(2 * f + ch);
        ASSERT_NEAR(dry[i] * c.gainAt(f), wet[i], 1e-5 + 1e-4 * std::fabs(dry[i])) << "frame " << f << " channel " << ch;
      }
    EXPECT_EQ(wet, Mix(true, 8)) << "the worker count changes the effect's output";
  }
}

// A render to a file while record monitoring is live (and the timeline
// stands) follows the track's effect envelope as any render does: only the
// devices' mix leaves its automation out then.
TEST_F(TrackFxTest, ARenderWhileRecordMonitoringRunsFollowsTheEffectEnvelope) {
  QzMixerEngine* engine = nullptr;
  ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 2, 2));
  ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
  engine->SetRunning(TRUE);
  int monitored = 0;  // the monitoring's project, never read here
  ASSERT_EQ(S_OK, HostMixer_StartMonitoring(reinterpret_cast<QZPROJECT*>(&monitored)));
  AudioEngine_SetInputMonitoringEnabled(TRUE);
  IMediaParams* params = nullptr;
  ASSERT_EQ(S_OK, plugin->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params)));
  ASSERT_EQ(S_OK, params->SetParam(0, 0.25f));
  params->Release();
  tQZENVELOPE_PT points[2] = {};
  points[0] = {0, 0.0f, kCurveLinear};
  points[1] = {kSecond, 1.0f, kCurveLinear};
  ASSERT_EQ(S_OK, EnvelopeList_Add(&track->envelopes, 0, kEnvelopeEndless, 0.0f, 1.0f, 0.5f, kFxKey, 2, points));
  Envelope* e = EnvelopeList_Find(&track->envelopes, kFxKey);
  e->effectSlot = 0;
  e->paramIndex = 0;
  const std::vector<float> dry = Mix(false, 1), wet = Mix(true, 2);
  HostMixer_StopMonitoring();
  HostMixer_Shutdown();
  engine->Release();
  for (int64_t f = 0; f < kFrames; ++f)
    for (int ch = 0; ch < 2; ++ch) {
      const size_t i = size_t(2 * f + ch);
      const double gain = 2.0 * double(f / QZAUDIOFX_PARAM_STEP * QZAUDIOFX_PARAM_STEP) / kRate;
      ASSERT_NEAR(dry[i] * gain, wet[i], 1e-5 + 1e-4 * std::fabs(dry[i])) << "frame " << f << " channel " << ch;
    }
}

// A plug-in of another maker in the chain: no sound of its own, a tempo client.
class TempoPlugIn final : public IQzAudioFilter, public IFxTempoClient {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IQzAudioFilter)) *out = static_cast<IQzAudioFilter*>(this);
    else if (IsEqualIID(iid, kIidFxTempoClient)) *out = static_cast<IFxTempoClient*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return ULONG(--refs); }
  HRESULT STDMETHODCALLTYPE GetClassId(CLSID* id) override { return *id = GUID{}, S_OK; }
  const wchar_t* STDMETHODCALLTYPE GetName() override { return L"Tempo"; }
  HRESULT STDMETHODCALLTYPE SetBypass(BOOL) override { return S_OK; }
  BOOL STDMETHODCALLTYPE GetBypass() override { return FALSE; }
  HRESULT STDMETHODCALLTYPE SetStateWord(DWORD) override { return S_OK; }
  DWORD STDMETHODCALLTYPE GetStateWord() override { return 0; }
  BOOL STDMETHODCALLTYPE IsPositionFilter() override { return FALSE; }
  HRESULT STDMETHODCALLTYPE SetUserData(const void*, DWORD) override { return S_OK; }
  DWORD STDMETHODCALLTYPE GetUserData(void*, DWORD) override { return 0; }
  HRESULT STDMETHODCALLTYPE Connect(IMfxTempoMap* map) override { return connected = map != nullptr, S_OK; }
  HRESULT STDMETHODCALLTYPE Disconnect() override { return connected = false, S_OK; }
  HRESULT STDMETHODCALLTYPE SetPosition(LONG ticks) override { return positions.push_back(ticks), S_OK; }
  HRESULT STDMETHODCALLTYPE PositionJump(LONG, LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FlushPosition(LONG) override { return S_OK; }
  LONG refs = 1;
  bool connected = false;
  std::vector<LONG> positions;
};

// While the track plays, a plug-in with a tempo client is connected to the
// tempo host and hears the musical position of every block; afterwards it is
// let go.
TEST_F(TrackFxTest, APlugInWithATempoClientFollowsTheBlocksPlayed) {
  const QZTIMESETTINGS saved = App_TimeFormat;
  App_TimeFormat.tempo = 120.0;
  App_TimeFormat.beatsPerMeasure = 4;
  App_TimeFormat.beatNoteValue = 4;
  App_TimeFormat.rulerOffset = 0;
  ASSERT_EQ(S_OK, FxHost_Startup(project));
  TempoPlugIn tempo;
  ASSERT_EQ(S_OK, graph->AddFilter(&tempo, -1));
  bool connectedWhilePlaying = false;
  const std::vector<float> wet = Mix(true, 2, [&] { connectedWhilePlaying = tempo.connected; });
  EXPECT_TRUE(connectedWhilePlaying);
  EXPECT_FALSE(tempo.connected) << "still connected after the track stopped";
  // One position per block, in order, at 49,152 ticks a second (120 BPM):
  // every block of the mix, and any the workers rendered ahead past its end.
  const int64_t blocks = (kFrames + STREAMWORKERS_CHUNK - 1) / STREAMWORKERS_CHUNK;
  EXPECT_GE(tempo.positions.size(), size_t(blocks));
  for (size_t b = 0; b < tempo.positions.size(); ++b)
    EXPECT_NEAR(double(int64_t(b) * STREAMWORKERS_CHUNK) / kRate * 49152.0, double(tempo.positions[b]), 1.0)
        << "block " << b;
  EXPECT_EQ(Mix(false, 1), wet) << "a plug-in without processing changed the sound";
  EXPECT_EQ(S_OK, graph->RemoveFilter(&tempo));
  EXPECT_EQ(1, tempo.refs);
  FxHost_Shutdown();
  App_TimeFormat = saved;
}

// The same chain on a bus or on the master runs over what the bus is fed,
// before its fader: the plug-in at a quarter halves the track.
TEST_F(TrackFxTest, BusAndMasterChainsRunOverWhatTheyAreFed) {
  IMediaParams* params = nullptr;
  ASSERT_EQ(S_OK, plugin->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params)));
  ASSERT_EQ(S_OK, params->SetParam(0, 0.25f));
  params->Release();
  const std::vector<float> dry = Mix(false, 1);
  const struct {
    const char* name;
    bool onMaster;
    float busVolume;
    double gain;
  } cases[] = {{"on a bus", false, 0.5f, 0.5 * 0.5}, {"on the master", true, 1.0f, 0.5}};
  for (const auto& c : cases) {
    MixPlan plan;
    plan.format = MixPlan_Format(kRate);
    MixPlanBus bus = MixPlanBus_Default();
    bus.panLaw = PANLAW_ADD_CHANNELS;
    bus.volume = bus.rightVolume = c.busVolume;
    MixPlanBus& chained = c.onMaster ? plan.master : bus;
    chained.fxGraph = graph;
    chained.fxOwner = track;
    chained.fxEnvelopes = &track->envelopes;
    plan.buses.push_back(bus);
    MixPlanTrack t = MixPlanTrack_Default();
    t.output = c.onMaster ? MIXPLAN_MASTER : 0;
    t.events.push_back(MixPlanEvent_Make(&stream, 0, kFrames));
    plan.tracks.push_back(t);
    std::vector<float> out(size_t(2 * kFrames));
    EngineMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, EngineMixer::Create(&plan, reader, 2, &mixer)) << c.name;
    for (int64_t at = 0; at < kFrames; at += 1000)
      ASSERT_EQ(S_OK, mixer->Render(MIXPLAN_MASTER, at, out.data() + 2 * at,
                                    int32_t(std::min<int64_t>(1000, kFrames - at)), 2));
    delete mixer;
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_NEAR(dry[i] * c.gain, out[i], 1e-5 + 1e-4 * std::fabs(dry[i])) << c.name << " sample " << i;
  }
}

// A chain that adds a constant tells by the output whether it ran before the
// fader, (x + d) * v, or after it, x * v + d; the chain position decides, on a
// bus and on the master, with one worker and with several.
TEST_F(TrackFxTest, ChainsOfBusesAndTheMasterRunBeforeOrAfterTheFaderAsTheirPositionSays) {
  // {5C2E8A14-93D7-4B6F-A1E0-7F3C9B2D4E68}
  static const CLSID kOffsetClass = {0x5c2e8a14, 0x93d7, 0x4b6f, {0xa1, 0xe0, 0x7f, 0x3c, 0x9b, 0x2d, 0x4e, 0x68}};
  constexpr float kOffset = 0.125f;
  ASSERT_EQ(S_OK, QzPlugIn_RegisterClass(kOffsetClass, L"Offset", 0, FALSE,
                                         [](const float*, float* data, uint32_t frames, uint32_t channels, uint32_t) {
                                           for (uint32_t i = 0; i < frames * channels; ++i) data[i] += kOffset;
                                         }));
  CQzAudioGraph* offset = nullptr;
  ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&offset));
  ASSERT_EQ(S_OK, offset->Init());
  ASSERT_EQ(S_OK, offset->AddByClassId(kOffsetClass, L"Offset", -1));
  const std::vector<float> dry = Mix(false, 1);
  const struct {
    const char* name;
    bool onMaster;
    bool postVolume;
  } cases[] = {{"a bus, before its fader", false, false},
               {"a bus, after its fader", false, true},
               {"the master, before its fader", true, false},
               {"the master, after its fader", true, true}};
  constexpr float kVolume = 0.5f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MixPlan plan;
    plan.format = MixPlan_Format(kRate);
    MixPlanBus bus = MixPlanBus_Default();
    bus.panLaw = PANLAW_ADD_CHANNELS;
    MixPlanBus& chained = c.onMaster ? plan.master : bus;
    chained.volume = chained.rightVolume = kVolume;
    chained.fxGraph = offset;
    chained.fxOwner = track;
    chained.fxEnvelopes = &track->envelopes;
    chained.fxPostVolume = c.postVolume;
    plan.buses.push_back(bus);
    MixPlanTrack t = MixPlanTrack_Default();
    t.output = c.onMaster ? MIXPLAN_MASTER : 0;
    t.events.push_back(MixPlanEvent_Make(&stream, 0, kFrames));
    plan.tracks.push_back(t);
    const std::vector<float> first = MixRender_Master(plan, reader, 1, kFrames);
    EXPECT_EQ(first, MixRender_Master(plan, reader, 4, kFrames)) << "the worker count changes the mix";
    for (size_t i = 0; i < first.size(); ++i) {
      const double expected = c.postVolume ? dry[i] * kVolume + kOffset : (dry[i] + kOffset) * kVolume;
      ASSERT_NEAR(expected, first[i], 1e-6) << "sample " << i;
    }
  }
  offset->Release();
  QzPlugIn_UnregisterClass(kOffsetClass);
}

// The effect automation is told a bus chain's owner is a bus: the owner (a
// mixer channel) is never read as a track, whatever its memory holds.
TEST_F(TrackFxTest, ABusChainsOwnerIsNeverReadAsATrack) {
  IMediaParams* params = nullptr;
  ASSERT_EQ(S_OK, plugin->QueryInterface(__uuidof(IMediaParams), reinterpret_cast<void**>(&params)));
  ASSERT_EQ(S_OK, params->SetParam(0, 0.25f));
  params->Release();
  std::vector<unsigned char> channel(sizeof(QZTRACK) * 2, 0xCD);  // no track's fields
  MixPlan plan;
  plan.format = MixPlan_Format(kRate);
  MixPlanBus bus = MixPlanBus_Default();
  bus.panLaw = PANLAW_ADD_CHANNELS;
  bus.fxGraph = graph;
  bus.fxOwner = channel.data();
  plan.buses.push_back(bus);
  MixPlanTrack t = MixPlanTrack_Default();
  t.output = 0;
  t.events.push_back(MixPlanEvent_Make(&stream, 0, kFrames));
  plan.tracks.push_back(t);
  const std::vector<float> dry = Mix(false, 1);
  const std::vector<float> wet = MixRender_Master(plan, reader, 2, kFrames);
  for (size_t i = 0; i < wet.size(); ++i)
    ASSERT_NEAR(dry[i] * 0.5, wet[i], 1e-5 + 1e-4 * std::fabs(dry[i])) << "sample " << i;
}

}  // namespace
