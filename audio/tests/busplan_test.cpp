// The project's buses and master as the engine's mix plan reads them: the
// mixer channels' levels, pan, pan law, mute, active state, routing and
// sends, their bus rows' envelopes and automation values, and the dim gain
// only for playback.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/projectmixplan.h"
#include "audio/engine/tests/fakeaudiostream.h"
#include "audio/engine/tests/mixrender.h"
#include "audio/hostmixerengine.h"
#include "audio/hostmixermodelservice.h"
#include "framework/engineprefs.h"
#include "model/automation/automation.h"
#include "model/automation/pan.h"
#include "model/core/project.h"
#include "model/mixer/audioproperties.h"
#include "model/edit/buses.h"
#include "model/mixer/busrowcontext.h"
#include "model/mixer/channellist.h"
#include "model/mixer/channelviews.h"
#include "model/services/hostmixer.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

class BusPlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedEngine = g_enginePrefs;
    project = Project_Create(TRUE, 0);
    ASSERT_NE(nullptr, project);
    if (!project->audioProps) {
      ASSERT_EQ(S_OK, Project_CreateAudioProperties(project));
    }
    ModelServices_SetHostMixer(HostMixer_ModelService());
    ASSERT_EQ(S_OK, QzMixerEngine::Create(&engine, 4, 3));
    ASSERT_EQ(S_OK, HostMixer_Create(engine, FALSE));
    ASSERT_EQ(S_OK, Project_BuildChannelLists(project, 0));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(S_OK, Project_AddBus(project, kMixerBus, nullptr, FALSE));
  }
  void TearDown() override {
    Project_ReleaseChannelLists(project, 0, TRUE);
    HostMixer_Shutdown();
    engine->Release();
    ModelServices_SetHostMixer(nullptr);
    Project_Destroy(project, TRUE, TRUE);
    g_enginePrefs = savedEngine;
  }
  MixerChannel* Bus(int32_t n) { return Project_GetBusByKind(project, kMixerBus, n); }
  // An envelope of the key on the channel's bus row.
  Envelope* AddEnvelope(MixerChannel* channel, int32_t key) {
    const ChannelComponentFindArgs find = {project, channel, kContextBusTrack, TRUE};
    auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
    EXPECT_NE(nullptr, row);
    if (!row) return nullptr;
    const tQZENVELOPE_PT point = {0, 1.0f, 0, {}, 0};
    Envelope* e = nullptr;
    EXPECT_EQ(S_OK, Envelope_Create(&e, 0.0f, 4.0f, 1.0f, key, 1, &point));
    EXPECT_EQ(S_OK, EnvelopeList_Insert(&row->envelopes, e, -1));
    return e;
  }

  QZPROJECT* project = nullptr;
  QzMixerEngine* engine = nullptr;
  AppEnginePrefs savedEngine;
};

TEST_F(BusPlanTest, BusesBringTheirChannelsStateRowsEnvelopesAndRouting) {
  MixerChannel* one = Bus(1);
  MixerChannel* two = Bus(2);
  MixerChannel* three = Bus(3);
  ASSERT_TRUE(one && two && three);
  ASSERT_EQ(S_OK, one->SetLevel(0.5, 0x1));
  ASSERT_EQ(S_OK, one->SetLevel(0.25, 0x2));
  ASSERT_EQ(S_OK, one->SetPan(-0.5f, 0, 1, 0, 0, 0, 0));
  ASSERT_EQ(S_OK, one->SetSendLevel(kMixerBus, 3, 0.75));
  ASSERT_EQ(S_OK, two->SetMute(TRUE));
  three->SetActive(FALSE);
  ASSERT_EQ(S_OK, Project_SetBusOutput(project, 1, kMixerRouteToBus | 2, kMixerBus, 3, FALSE));
  ASSERT_EQ(S_OK, Project_SetBusOutput(project, 2, 1, kMixerBus, 3, FALSE));  // output port 1
  Envelope* volume = AddEnvelope(one, kEnvVolume);
  Envelope* mute = AddEnvelope(one, kEnvMute);
  Envelope* send = AddEnvelope(one, 3 + 2);
  Envelope* pan = AddEnvelope(two, kEnvPan);
  ASSERT_TRUE(volume && mute && send && pan);
  pan->flags |= kEnvelopeInactive;  // being written: the engine keeps off it
  ProjectMixPlan plan;
  ASSERT_EQ(S_OK, plan.Build(project, 48000));
  const MixPlan& p = plan.Plan();
  ASSERT_EQ(3u, p.buses.size());
  const MixPlanBus& b1 = p.buses[0];
  EXPECT_FLOAT_EQ(0.5f, b1.volume);
  EXPECT_FLOAT_EQ(0.25f, b1.rightVolume);
  EXPECT_FLOAT_EQ(-0.5f, b1.pan);
  EXPECT_EQ(1, b1.output) << "bus 1 into bus 2";
  EXPECT_FALSE(b1.hardware);
  EXPECT_EQ(volume, b1.volumeEnvelope);
  EXPECT_EQ(mute, b1.muteEnvelope);
  EXPECT_EQ(nullptr, b1.panEnvelope);
  ASSERT_EQ(1u, b1.sends.size());
  EXPECT_EQ(2, b1.sends[0].bus);
  EXPECT_FLOAT_EQ(0.75f, b1.sends[0].gain);
  EXPECT_EQ(send, b1.sends[0].levelEnvelope);
  EXPECT_TRUE(p.buses[1].mute);
  EXPECT_TRUE(p.buses[1].hardware) << "assigned to a port";
  EXPECT_EQ(nullptr, p.buses[1].panEnvelope);
  EXPECT_FALSE(p.buses[2].active);
  EXPECT_TRUE(p.buses[0].active);
  EXPECT_TRUE(p.master.hardware);
  EXPECT_EQ(S_OK, MixPlan_Validate(p));
}

TEST_F(BusPlanTest, DimMixerOutputAttenuatesPlaybackOnly) {
  const struct {
    int32_t dim, attenuation;
    bool live;
    float gain;
  } cases[] = {{0, 20, true, 1.0f}, {1, 20, true, 0.1f}, {1, 20, false, 1.0f}, {1, 6, true, 0.50118723f}};
  for (const auto& k : cases) {
    g_enginePrefs.dimMixerOutput = k.dim;
    g_enginePrefs.dimAttenuation = k.attenuation;
    ProjectMixPlan plan;
    ASSERT_EQ(S_OK, plan.Build(project, 48000, k.live));
    EXPECT_FLOAT_EQ(k.gain, plan.Plan().dimGain) << k.dim << " " << k.attenuation << " " << k.live;
  }
}

}  // namespace

namespace {

// A bus's chain runs after its fader unless its position was switched; an FX
// send's always runs first.
TEST_F(BusPlanTest, TheChainPositionSwitchDecidesWhetherABusChainRunsAfterItsFader) {
  CQzAudioGraph* chain = nullptr;
  ASSERT_EQ(S_OK, QzAudio_CreateGraphObject(&chain));
  ASSERT_EQ(S_OK, chain->Init());
  MixerChannel* one = Bus(1);
  MixerChannel* two = Bus(2);
  MixerChannel* master = Project_GetMasterBus(project);
  ASSERT_TRUE(one && two && master);
  for (MixerChannel* c : {one, two, master}) c->SetFxChain(chain);
  ASSERT_EQ(S_OK, Bus_SetFxChainPosition(project, two, -1, 0));
  ProjectMixPlan plan;
  ASSERT_EQ(S_OK, plan.Build(project, 48000));
  const MixPlan& p = plan.Plan();
  EXPECT_EQ(chain, p.buses[0].fxGraph);
  EXPECT_TRUE(p.buses[0].fxPostVolume) << "the default position";
  EXPECT_FALSE(p.buses[1].fxPostVolume) << "switched before the fader";
  EXPECT_TRUE(p.master.fxPostVolume);
  EXPECT_TRUE(SUCCEEDED(Bus_ToggleFxChainPosition(project, one, 0)));
  ASSERT_EQ(S_OK, plan.Build(project, 48000));
  EXPECT_FALSE(plan.Plan().buses[0].fxPostVolume);
  plan.Clear();
  for (MixerChannel* c : {one, two, master}) c->SetFxChain(nullptr);
  chain->Release();
}

}  // namespace

namespace {

// FX sends play into the bus their output names (a plain bus number, 0 the
// master); buses reach FX sends through their sends; the master brings the
// gains of all six speakers; metric 10996 reaches the plan.
TEST_F(BusPlanTest, FxSendsFollowTheirOutputAndTheMasterBringsEverySpeakersGain) {
  for (int i = 0; i < 2; ++i) ASSERT_EQ(S_OK, Project_AddFxSendChannel(project, nullptr, FALSE));
  MixerChannel* first = Project_GetFxSendBus(project, 0);
  MixerChannel* second = Project_GetFxSendBus(project, 1);
  MixerChannel* master = Project_GetMasterBus(project);
  ASSERT_TRUE(first && second && master);
  ASSERT_EQ(S_OK, Project_SetBusOutput(project, second->GetIndex(), 2, kMixerFxSend, 3, FALSE));
  ASSERT_EQ(S_OK, Bus(1)->SetSendLevel(kMixerFxSend, second->GetIndex(), 0.5));
  Envelope* level = AddEnvelope(Bus(1), 64 + 1);
  const float speakers[6] = {0.5f, 0.25f, 0.75f, 0.125f, 1.5f, 0.375f};
  for (uint32_t c = 0; c < 6; ++c) ASSERT_EQ(S_OK, master->SetLevel(speakers[c], 1u << c));
  g_enginePrefs.legacyTrackSendGain = 1;
  ProjectMixPlan plan;
  ASSERT_EQ(S_OK, plan.Build(project, 48000));
  const MixPlan& p = plan.Plan();
  ASSERT_EQ(5u, p.buses.size());
  ASSERT_EQ(3, p.fxSendBase);
  EXPECT_EQ(MIXPLAN_MASTER, p.buses[3].output) << "a new FX send plays into the master";
  EXPECT_EQ(1, p.buses[4].output) << "into bus 2";
  ASSERT_EQ(1u, p.buses[0].sends.size());
  EXPECT_EQ(4, p.buses[0].sends[0].bus) << "bus 1's send reaches the second FX send";
  EXPECT_FLOAT_EQ(0.5f, p.buses[0].sends[0].gain);
  EXPECT_EQ(level, p.buses[0].sends[0].levelEnvelope);
  const float got[6] = {p.master.volume,         p.master.rightVolume,    p.master.centreVolume,
                        p.master.lfeVolume,      p.master.rearLeftVolume, p.master.rearRightVolume};
  for (int c = 0; c < 6; ++c) EXPECT_FLOAT_EQ(speakers[c], got[c]) << "speaker " << c;
  EXPECT_TRUE(p.postFaderSendsSkipPan);
  EXPECT_EQ(S_OK, MixPlan_Validate(p));
  g_enginePrefs.legacyTrackSendGain = 0;
  ASSERT_EQ(S_OK, plan.Build(project, 48000));
  EXPECT_FALSE(plan.Plan().postFaderSendsSkipPan);
}

// A bus's automation that keeps the levels of its sends to buses, as the
// engine reads them; every other parameter is missing.
class BusSendValues final : public CAutomationInterface {
 public:
  float values[26] = {};
  Envelope* GetOrCreateEnvelope(int32_t, int32_t) override { return nullptr; }
  void* GetOwner() override { return nullptr; }
  QZPROJECT* GetProject() override { return nullptr; }
  EnvelopeList* GetEnvelopeList() override { return nullptr; }
  int32_t GetParamCount(int32_t type) override { return type == kParamBusSendLevel ? 26 : 0; }
  float GetAutomationValue(int32_t type, int32_t index) override {
    return type == kParamBusSendLevel && index >= 0 && index < 26 ? values[index] : 0.0f;
  }
};

// A track of known samples plays into bus 1, which pans by its own law into
// the master and sends into bus 2 (centred, adding channels) at its level
// times its automation value, panned by bus 1's pan and law: the master is
// (1 + level x value) times bus 1's law applied to the track.
TEST_F(BusPlanTest, ABusPansByItsOwnLawAndSendsAtItsLevelTimesItsAutomationValue) {
  constexpr int64_t kFrames = 5000;
  MixerChannel* one = Bus(1);
  MixerChannel* two = Bus(2);
  ASSERT_TRUE(one && two);
  ASSERT_EQ(S_OK, two->SetPan(0.0f, 0, 1, 0, 0, 0, 0));
  two->Controls().panType = 0;
  const ChannelComponentFindArgs find = {project, one, kContextBusTrack, TRUE};
  auto* row = static_cast<STrackViewBusContext*>(Channel_FindComponent(&find));
  ASSERT_NE(nullptr, row);
  BusSendValues sendValues;
  CAutomationInterface* own = row->automation;
  DiskReaderSettings settings;
  settings.bufferBytes = 16384;
  settings.poolMinBytes = 16384 * 64;
  DiskReader* reader = nullptr;
  ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader));
  FakeAudioStream stream{kFrames, 48000, 2};
  const struct {
    int32_t law;
    float pan;
    double sendLevel;  // 0: no send
    float sendValue;
    bool withAutomation;  // else the bus's automation has no send parameters: its level alone
  } cases[] = {
      {0, 0.0f, 0, 0, false},    {0, -0.5f, 0, 0, false},  {1, 0.0f, 0, 0, false},     {1, 0.5f, 0, 0, false},
      {2, -0.75f, 0, 0, false},  {3, 0.25f, 0, 0, false},  {4, -0.25f, 0, 0, false},   {5, 0.0f, 0, 0, false},
      {9, 0.5f, 0, 0, false},    {1, 0.25f, 0.5, 0.5f, true}, {0, -0.5f, 0.5, 0.0f, true},
      {3, 0.5f, 0.75, 1.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "law " << c.law << " pan " << c.pan << " send " << c.sendLevel << " x "
                                    << c.sendValue);
    ASSERT_EQ(S_OK, one->SetPan(c.pan, 0, 1, 0, 0, 0, 0));
    one->Controls().panType = c.law;
    ASSERT_EQ(S_OK, one->SetSendLevel(kMixerBus, 2, c.sendLevel));
    sendValues.values[1] = c.sendValue;
    row->automation = c.withAutomation ? &sendValues : own;
    ProjectMixPlan built;
    const HRESULT hr = built.Build(project, 48000);
    row->automation = own;
    ASSERT_EQ(S_OK, hr);
    MixPlan plan = built.Plan();
    MixPlanTrack track = MixPlanTrack_Default();
    track.panLaw = PANLAW_ADD_CHANNELS;
    track.output = 0;
    track.events.push_back(MixPlanEvent_Make(&stream, 0, kFrames));
    plan.tracks.push_back(track);
    ASSERT_EQ(S_OK, MixPlan_Validate(plan));
    // A law outside the table is the first one.
    const MixRenderGains g = MixRender_StereoGains(c.law >= 0 && c.law <= 5 ? c.law : 0, c.pan);
    const double scale = 1.0 + c.sendLevel * (c.withAutomation ? c.sendValue : 1.0);
    const std::vector<float> one1 = MixRender_Master(plan, reader, 1, kFrames);
    for (int64_t n = 0; n < kFrames; ++n) {
      const double left = FakeSample(n, 0) / 32768.0, right = FakeSample(n, 1) / 32768.0;
      ASSERT_NEAR(scale * (g.g0 * left + g.g3 * right), one1[size_t(2 * n)], 2e-6) << "frame " << n;
      ASSERT_NEAR(scale * (g.g1 * right + g.g2 * left), one1[size_t(2 * n + 1)], 2e-6) << "frame " << n;
    }
    const std::vector<float> eight = MixRender_Master(plan, reader, 8, kFrames);
    EXPECT_EQ(one1, eight) << "one and eight workers";
    DiskReader_Purge(reader, &stream);
  }
  DiskReader_Destroy(&reader);
}

// A bus the project adds in a 5.1 project sends its full level to the centre
// speaker, as a new track does, and keeps doing so after its pan mode
// changes: the track's tone comes out of the centre at the share the bus's
// law gives a centre gain of one.
TEST_F(BusPlanTest, AFreshBusInA51ProjectFeedsTheCentreSpeakerBeforeAndAfterAPanModeChange) {
  constexpr int64_t kFrames = 3000;
  constexpr int32_t kSix = 6, kCentre = 2;
  constexpr float kFullCentre = 1.0f;
  project->audioProps->masterBusMode = kMasterModeSurround;
  MixerChannel* one = Bus(1);
  ASSERT_NE(nullptr, one);
  DiskReaderSettings settings;
  settings.bufferBytes = 16384;
  settings.poolMinBytes = 16384 * 64;
  DiskReader* reader = nullptr;
  ASSERT_EQ(S_OK, DiskReader_Create(DISKREADER_MODE_RENDER, &settings, &reader));
  FakeAudioStream stream{kFrames, 48000, 2};
  // The same ramp on both sides: what reaches the centre is their sum.
  stream.sample = [](int64_t frame, int channel) { return int16_t((frame % 200) * 100 - 10000 + channel); };
  const struct {
    const char* name;
    int32_t newMode;  // 0: the bus as the project made it
  } cases[] = {{"a fresh bus", 0}, {"after a new pan mode: the front and centre speakers", 0x07}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.newMode) {
      App_CurrentProject = project;
      EXPECT_EQ(c.newMode, Bus_SetPanMode(one, c.newMode) & ~kPanModeSurround);
      App_CurrentProject = nullptr;
    }
    EXPECT_FLOAT_EQ(kFullCentre, one->GetPan().center);
    ProjectMixPlan built;
    ASSERT_EQ(S_OK, built.Build(project, 48000));
    MixPlan plan = built.Plan();
    ASSERT_TRUE(plan.surround);
    ASSERT_FALSE(plan.buses.empty());
    const MixPlanBus& bus = plan.buses[0];
    EXPECT_FLOAT_EQ(kFullCentre, bus.centre);
    MixPlanTrack track = MixPlanTrack_Default();
    track.panLaw = PANLAW_ADD_CHANNELS;
    track.output = 0;
    track.events.push_back(MixPlanEvent_Make(&stream, 0, kFrames));
    plan.tracks.push_back(track);
    ASSERT_EQ(S_OK, MixPlan_Validate(plan));
    const std::vector<float> out = MixRender_Master(plan, reader, 1, kFrames, kSix);
    const PanLawInput pan = {bus.volume, bus.rightVolume, bus.pan, bus.panY, kFullCentre, 0.0f, bus.speakerMask};
    double centreEnergy = 0.0;
    for (int64_t n = 0; n < kFrames; ++n) {
      double six[kSix];
      MixRender_PanSix(pan, bus.panLaw, stream.sample(n, 0) / 32768.0, stream.sample(n, 1) / 32768.0, six);
      for (int ch = 0; ch < kSix; ++ch)
        ASSERT_NEAR(six[ch], out[size_t(kSix * n + ch)], 2e-6) << "frame " << n << " channel " << ch;
      centreEnergy += double(out[size_t(kSix * n + kCentre)]) * out[size_t(kSix * n + kCentre)];
    }
    EXPECT_GT(centreEnergy, 1.0) << "the centre speaker carries the tone";
    DiskReader_Purge(reader, &stream);
  }
  DiskReader_Destroy(&reader);
}

}  // namespace
