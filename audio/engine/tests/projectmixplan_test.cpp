/*
 * Builds mix plans from small projects and checks what each track setting turns into, then drives
 * the render callbacks that mix such a project. ProjectMixPlan::Build reads the project, its
 * tracks and the global preferences at the time of the call, so a later change shows only after
 * another Build. The plan counts buses from 0 with the FX sends after them, while the tracks name
 * their output bus from 1. Settings out of range are brought back to usable values and do not fail
 * the build.
 */
#include "audio/engine/projectmixplan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "audio/engine/enginemixdown.h"
#include "framework/appprefs.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/mixer/audioproperties.h"
#include "model/automation/automation.h"
#include "model/core/envelope.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

// Gives each test a new project with two buses. It does not save g_appPrefs, so a test that
// changes those preferences has to put them back itself.
class ProjectPlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project = Project_Create(TRUE, 0);
    ASSERT_NE(nullptr, project);
    if (project->audioProps) project->audioProps->busCount = 2;
  }
  void TearDown() override {
    // Comes before the project is destroyed, because the mixdown may still be in a render of it:
    // the last test starts one and never reports it finished.
    EngineMixdown_Reset();
    Project_Destroy(project, TRUE, FALSE);
  }
  // Tracks are added at position -1 and appear in the plan in the order of the calls, which the
  // tests use when they index `tracks`.
  QZTRACK* AddAudioTrack() {
    QZTRACK* track = nullptr;
    EXPECT_TRUE(SUCCEEDED(Project_AddTrack(&track, project, QZTRACK_AUDIO, -1, L"a", FALSE)));
    return track;
  }
  QZPROJECT* project = nullptr;
};

// Of the three tracks only the two audio ones enter the plan. `plain` keeps its default output and
// so goes to the master.
TEST_F(ProjectPlanTest, AudioTracksBringTheirLevelPanSwitchesRoutingAndSends) {
  ASSERT_NE(nullptr, project->audioProps);
  QZTRACK* plain = AddAudioTrack();
  QZTRACK* routed = AddAudioTrack();
  QZTRACK* video = nullptr;
  ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&video, project, QZTRACK_VIDEO, -1, L"v", FALSE)));
  ASSERT_TRUE(plain && routed);
  plain->audio.volume = 0.5f;
  plain->audio.params[0] = -3.0f;  // out of range: held at full left
  plain->flags |= QZTRACK_F_MUTE;
  routed->flags |= QZTRACK_F_SOLO;
  // Numbered from 1, so this is index 1 in the plan; the entries of `busSends` are numbered from
  // 0, which makes busSends[1] the entry of this same bus.
  routed->audio.outputSelection = 2;
  routed->audio.busSends[0] = {0x0, 0.25f};  // a send sounds by its level: no flag switches it on
  routed->audio.busSends[1] = {0x0, 0.75f};  // its own output bus: shapes the output, not a send
  ProjectMixPlan plan;
  ASSERT_EQ(S_OK, plan.Build(project, 44100));
  const MixPlan& p = plan.Plan();
  EXPECT_EQ(44100u, p.format.nSamplesPerSec);
  ASSERT_EQ(2u, p.buses.size());
  ASSERT_EQ(2u, p.tracks.size()) << "audio tracks only";
  EXPECT_FLOAT_EQ(0.5f, p.tracks[0].volume);
  EXPECT_FLOAT_EQ(-1.0f, p.tracks[0].pan);
  EXPECT_TRUE(p.tracks[0].mute);
  EXPECT_EQ(MIXPLAN_MASTER, p.tracks[0].output);
  EXPECT_TRUE(p.tracks[1].solo);
  EXPECT_EQ(1, p.tracks[1].output) << "bus 2 is the plan's second bus";
  // Two entries were filled, but the one of the output bus does not count as a send; otherwise the
  // track would reach that bus twice.
  ASSERT_EQ(1u, p.tracks[1].sends.size());
  EXPECT_EQ(0, p.tracks[1].sends[0].bus);
  EXPECT_FLOAT_EQ(0.25f, p.tracks[1].sends[0].gain);
  EXPECT_EQ(S_OK, MixPlan_Validate(p));
  // An output to a bus the project no longer has goes to the master.
  routed->audio.outputSelection = 9;
  // Builds again into the same object, whose earlier contents must be replaced.
  ASSERT_EQ(S_OK, plan.Build(project, 48000));
  EXPECT_EQ(MIXPLAN_MASTER, plan.Plan().tracks[1].output);
  EXPECT_EQ(E_POINTER, plan.Build(nullptr, 48000));
  EXPECT_EQ(E_INVALIDARG, plan.Build(project, 0));
}

// Four send entries are set and two remain as sends: the entry of the output bus goes to
// `outputSend`, and the second FX send is dropped because the project has only one.
TEST_F(ProjectPlanTest, TrackSendsBringTheirFlagsEnvelopesAndTheFxSendsAfterTheBuses) {
  ASSERT_NE(nullptr, project->audioProps);
  project->audioProps->fxSendCount = 1;  // without its channel it plays at unity
  QZTRACK* track = AddAudioTrack();
  ASSERT_NE(nullptr, track);
  track->audio.outputSelection = 1;                 // bus 1
  track->audio.busSends[0] = {0x2 | 0x4, 0.5f};     // its own output: not a second path
  track->audio.busSends[1] = {0x2 | 0x4 | 0x8, 0.25f};  // after the fader, following the pan
  track->audio.fxSends[0] = {0x2, 0.75f};           // before the fader
  track->audio.fxSends[1] = {0x2, 0.75f};           // an FX send the project does not have
  const tQZENVELOPE_PT points[] = {{}};
  // Envelope type 2 + 2 drives the send to the second bus, and 64 + 0 below the first FX send, as
  // the lookups further down confirm.
  ASSERT_EQ(S_OK, EnvelopeList_Add(&track->envelopes, 0, 0, 0.0f, 1.0f, 1.0f, 2 + 2, 1, points));
  ASSERT_EQ(S_OK, EnvelopeList_Add(&track->envelopes, 0, 0, 0.0f, 1.0f, 1.0f, 64 + 0, 1, points));
  ProjectMixPlan plan;
  ASSERT_EQ(S_OK, plan.Build(project, 48000));
  const MixPlan& p = plan.Plan();
  // Equal to the number of buses: FX send n is plan bus 2 + n, so the first one is bus 2.
  EXPECT_EQ(2, p.fxSendBase);
  ASSERT_EQ(3u, p.buses.size()) << "two buses, then the FX send";
  ASSERT_EQ(1u, p.tracks.size());
  EXPECT_EQ(0, p.tracks[0].output);
  EXPECT_FLOAT_EQ(0.5f, p.tracks[0].outputSend.gain) << "the output bus's own entry";
  EXPECT_FALSE(p.tracks[0].outputSend.preFader);
  ASSERT_EQ(2u, p.tracks[0].sends.size());
  const MixPlanSend& toBus = p.tracks[0].sends[0];
  EXPECT_EQ(1, toBus.bus);
  EXPECT_FLOAT_EQ(0.25f, toBus.gain);
  EXPECT_FALSE(toBus.preFader);
  EXPECT_TRUE(toBus.followsPan);
  // Compares pointers: the plan refers to the track's own envelope instead of a copy, so it must
  // not be used after that envelope is gone.
  EXPECT_EQ(EnvelopeList_Find(&track->envelopes, 2 + 2), toBus.levelEnvelope);
  const MixPlanSend& toFx = p.tracks[0].sends[1];
  EXPECT_EQ(2, toFx.bus);
  EXPECT_FLOAT_EQ(0.75f, toFx.gain);
  EXPECT_TRUE(toFx.preFader);
  EXPECT_FALSE(toFx.followsPan);
  EXPECT_EQ(EnvelopeList_Find(&track->envelopes, 64), toFx.levelEnvelope);
  EXPECT_EQ(S_OK, MixPlan_Validate(p));
  // Without a surround master the LFE filter stays off, shown by a cutoff of 0.
  EXPECT_FALSE(p.surround);
  EXPECT_EQ(0.0, p.lfeCutoff);
}

// The settings are a switch, a cutoff and a quality. Switched off, both results are 0 whatever the
// other two say. Switched on, the cutoff is held within 20 to 240 and the quality within 0 to 2,
// so {1, 500, 7} becomes 240 and 2.
TEST_F(ProjectPlanTest, ASurroundMasterBringsTheTracksSurroundPanAndTheLfeFilterHeldInRange) {
  ASSERT_NE(nullptr, project->audioProps);
  project->audioProps->masterBusMode = kMasterModeSurround;
  QZTRACK* track = AddAudioTrack();
  ASSERT_NE(nullptr, track);
  // The pan parameters are left to right at index 0, front to back at 1 and the centre share at 2.
  track->audio.params[1] = -0.5f;
  track->audio.params[2] = 0.75f;
  const struct {
    int32_t settings[3];
    double cutoff;
    int32_t quality;
  } cases[] = {{{0, 120, 1}, 0.0, 0}, {{1, 120, 1}, 120.0, 1}, {{1, 500, 7}, 240.0, 2}, {{1, 5, -1}, 20.0, 0}};
  for (const auto& k : cases) {
    std::copy(k.settings, k.settings + 3, project->outputFilterSettings);
    ProjectMixPlan plan;
    ASSERT_EQ(S_OK, plan.Build(project, 48000));
    const MixPlan& p = plan.Plan();
    EXPECT_TRUE(p.surround);
    EXPECT_EQ(k.cutoff, p.lfeCutoff) << k.settings[1];
    EXPECT_EQ(k.quality, p.lfeQuality) << k.settings[2];
    ASSERT_EQ(1u, p.tracks.size());
    EXPECT_FLOAT_EQ(-0.5f, p.tracks[0].panY);
    EXPECT_FLOAT_EQ(0.75f, p.tracks[0].centre);
  }
}

// Pan law, speakers and mute envelope each have a fallback: an unknown law becomes 0, an empty
// speaker mask the tracks' default, and a bypassed envelope none.
TEST_F(ProjectPlanTest, TracksBringTheirPanLawSpeakersAndMuteEnvelopeUnlessBypassed) {
  QZTRACK* track = AddAudioTrack();
  ASSERT_NE(nullptr, track);
  // The tracks' and the new buses' default speakers told apart: a track that
  // names none takes the tracks' one.
  constexpr int32_t kTrackDefault = 0x7, kBusDefault = 0x33;
  const int32_t keptTrackDefault = g_appPrefs.defaultPanMode, keptBusDefault = g_appPrefs.busSurroundMask;
  g_appPrefs.defaultPanMode = kTrackDefault;
  g_appPrefs.busSurroundMask = kBusDefault;
  // Laws 6 and -2 lie outside 0 to 5 and give 0. Of mask 0x130 only the bits of the six speakers
  // are kept, 0x30. Mask 0 takes 0x7, the tracks' default, and not the buses' 0x33.
  const struct {
    int32_t panType, panMode;
    int32_t law;
    uint32_t speakers;
  } cases[] = {{0, 0x37, 0, 0x37}, {3, 0x3, 3, 0x3}, {5, 0x8, 5, 0x8},
               {6, 0x7, 0, 0x7},   {-2, 0x130, 0, 0x30}, {1, 0, 1, uint32_t(kTrackDefault)}};
  for (const auto& k : cases) {
    track->audio.panType = k.panType;
    track->audio.panMode = k.panMode;
    ProjectMixPlan plan;
    ASSERT_EQ(S_OK, plan.Build(project, 48000));
    ASSERT_EQ(1u, plan.Plan().tracks.size());
    EXPECT_EQ(k.law, plan.Plan().tracks[0].panLaw) << "pan type " << k.panType;
    EXPECT_EQ(k.speakers, plan.Plan().tracks[0].speakerMask) << "pan mode " << k.panMode;
  }
  g_appPrefs.defaultPanMode = keptTrackDefault;
  g_appPrefs.busSurroundMask = keptBusDefault;
  const tQZENVELOPE_PT points[] = {{}};
  ASSERT_EQ(S_OK, EnvelopeList_Add(&track->envelopes, 0, 0, 0.0f, 1.0f, 1.0f, kEnvMute, 1, points));
  Envelope* mute = EnvelopeList_Find(&track->envelopes, kEnvMute);
  ASSERT_NE(nullptr, mute);
  ProjectMixPlan plan;
  ASSERT_EQ(S_OK, plan.Build(project, 48000));
  EXPECT_EQ(mute, plan.Plan().tracks[0].muteEnvelope);
  mute->flags |= kEnvelopeInactive;
  // The flag is looked at while building, so the plan above still held the envelope until this
  // call.
  ASSERT_EQ(S_OK, plan.Build(project, 48000));
  EXPECT_EQ(nullptr, plan.Plan().tracks[0].muteEnvelope) << "a bypassed envelope is not played";
}

// A track hears its input where it is armed and monitors it, with record
// monitoring on, and only in a play: a render to a file runs ahead of the
// devices and hears no input.
TEST_F(ProjectPlanTest, AnArmedMonitoredTrackHearsItsInputInAPlayOnly) {
  constexpr uint32_t kMonitorOn = 0x2, kModeAlways = 1u << 2;
  // The first row meets all four conditions; each other row takes away exactly one, so each is
  // shown to be necessary.
  struct Case {
    bool live, armed, monitored, preference, heard;
  } cases[] = {{true, true, true, true, true},    {false, true, true, true, false},
               {true, false, true, true, false},  {true, true, false, true, false},
               {true, true, true, false, false}};
  // Kept by hand for restoring at the end, as the fixture leaves the preferences alone.
  const int32_t preference = g_appPrefs.enableRecordInputMonitoring;
  QZTRACK* track = AddAudioTrack();
  ASSERT_NE(nullptr, track);
  for (const Case& c : cases) {
    track->flags = c.armed ? track->flags | QZTRACK_F_ARMED : track->flags & ~QZTRACK_F_ARMED;
    // The mode bit is set either way, so only the on bit decides whether the track counts as
    // monitored.
    track->audio.monitorPhase = c.monitored ? kMonitorOn | kModeAlways : kModeAlways;
    g_appPrefs.enableRecordInputMonitoring = c.preference ? 1 : 0;
    ProjectMixPlan plan;
    ASSERT_EQ(S_OK, plan.Build(project, 48000, c.live));
    ASSERT_EQ(1u, plan.Plan().tracks.size());
    EXPECT_EQ(c.heard, plan.Plan().tracks[0].monitor.active)
        << "live " << c.live << ", armed " << c.armed << ", monitored " << c.monitored << ", preference "
        << c.preference;
  }
  g_appPrefs.enableRecordInputMonitoring = preference;
}

// Times count 100 ns units, 10000000 to the second. At 44100, 113 units are 0.498 frames and give
// 0, while 114 are 0.503 and give 1. The negative case must round away from zero to -1, where
// adding a half and truncating would give 0.
TEST_F(ProjectPlanTest, TimesRoundToTheNearestFrame) {
  struct Case {
    int64_t time;
    uint32_t rate;
    int64_t frames;
  } cases[] = {{0, 48000, 0},           {10000000, 48000, 48000}, {208333, 48000, 1000},
               {10000000, 44100, 44100}, {113, 44100, 0},          {114, 44100, 1},
               {-114, 44100, -1}};
  for (const Case& c : cases) EXPECT_EQ(c.frames, ProjectMixPlan_Frames(c.time, c.rate)) << c.time << " at " << c.rate;
}

// The callbacks keep a render going between calls until `finished` ends it. Output -1 is the
// master, and other numbers are buses.
TEST_F(ProjectPlanTest, TheRenderCallbackMixesBlocksOfTheProjectAndLetsGoAtTheEnd) {
  AddAudioTrack();
  const AudioEngine_RenderCallbacks* callbacks = EngineMixdown_Callbacks();
  ASSERT_TRUE(callbacks->render && callbacks->finished);
  std::vector<float> block(1024 * 2, 5.0f);
  EXPECT_EQ(S_OK, callbacks->render(nullptr, project, -1, 0, block.data(), 1024, 2));
  // The block was filled with 5.0, so silence has to be written; leaving the buffer alone is not
  // enough.
  for (float v : block) ASSERT_EQ(0.0f, v) << "a track without events is silent";
  block.assign(block.size(), 5.0f);
  EXPECT_EQ(S_OK, callbacks->render(nullptr, project, 2, 0, block.data(), 1024, 2)) << "a bus at the same frame";
  // A bus missing from the project is no error to the callback, whereas a null project is refused
  // with E_POINTER.
  EXPECT_EQ(S_OK, callbacks->render(nullptr, project, 7, 1024, block.data(), 1024, 2)) << "a bus it does not have";
  EXPECT_EQ(E_POINTER, callbacks->render(nullptr, nullptr, -1, 0, block.data(), 1024, 2));
  callbacks->finished(project);
  // After `finished` a render may begin at another frame and with another channel count, here one
  // channel from frame 4096.
  EXPECT_EQ(S_OK, callbacks->render(nullptr, project, -1, 4096, block.data(), 1024, 1)) << "a new render";
}

}  // namespace
