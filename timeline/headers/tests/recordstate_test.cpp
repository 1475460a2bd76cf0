// The recording state of audio tracks from their headers, by mouse messages
// and commands: arming asks for the record folder when it must (a cancel
// leaves the track disarmed with no error box), the input monitoring modes do
// nothing while input monitoring is off, and a new record input of an armed
// track is taken disarmed and the track is armed again, in one undo step.
#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "model/core/track.h"
#include "model/services/recordinputs.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackcommands.h"
#include "timeline/headers/trackheadermenus.h"
#include "timeline/headers/trackrouting.h"
#include "timeline/recordarm.h"
#include "timeline/view/tests/stripinput.h"

namespace {

using namespace tracklist_test;

int g_prompts = 0;
HRESULT g_promptAnswer = S_OK;
HRESULT CountingPrompt(QZPROJECT* project) {
  ++g_prompts;
  if (SUCCEEDED(g_promptAnswer)) Project_SetRecordFolderConfirmed(project);
  return g_promptAnswer;
}

class RecordStateTest : public TrackListTest {
 protected:
  std::initializer_list<int> TrackTypes() const override {
    static const std::initializer_list<int> kTypes = {QZTRACK_AUDIO, QZTRACK_AUDIO};
    return kTypes;
  }
  void SetUp() override {
    TrackListTest::SetUp();
    RecordArm_SetFolderPrompt(&CountingPrompt);
    g_prompts = 0;
    g_promptAnswer = S_OK;
    saved_ = g_recordArmSettings;
  }
  void TearDown() override {
    RecordArm_SetFolderPrompt(nullptr);
    g_recordArmSettings = saved_;
    TrackListTest::TearDown();
  }
  void ClickArm(int track, bool shift = false) {
    const HeaderLayout* h = Header(track);
    ASSERT_NE(h, nullptr);
    ASSERT_LT(h->arm.left, h->arm.right);
    strip_input::ScopedModifiers held(shift, false);
    ClickAt(POINT{(h->arm.left + h->arm.right) / 2, (h->arm.top + h->arm.bottom) / 2}, shift ? MK_SHIFT : 0);
    Pump();
  }
  bool Armed(int track) { return (Track(track)->flags & QZTRACK_F_ARMED) != 0; }

  RecordArmSettings saved_;
};

TEST_F(RecordStateTest, ArmingAsksForTheRecordFolderWhenItMust) {
  const struct {
    const char* name;
    int noPrompt;
    bool shift;
    HRESULT answer;
    int prompts;
    bool armed;
  } cases[] = {
      {"an unconfirmed folder is asked for", 0, false, S_OK, 1, true},
      {"a cancel leaves the track disarmed", 0, false, QZ_E_CANCELLED, 1, false},
      {"Shift always asks", 0, true, S_OK, 1, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    g_recordArmSettings.noFolderPrompt = k.noPrompt;
    g_promptAnswer = k.answer;
    g_prompts = 0;
    ScopedBoxCounter boxes;
    ClickArm(0, k.shift);
    EXPECT_EQ(g_prompts, k.prompts);
    EXPECT_EQ(Armed(0), k.armed);
    EXPECT_EQ(boxes.boxes, 0) << "a cancel shows no error box";
    if (Armed(0)) ClickArm(0);
    EXPECT_FALSE(Armed(0));
  }
  // Disarming never asks.
  g_prompts = 0;
  ASSERT_EQ(RecordArm_SetTrack(project, Track(1), TRUE), S_OK);
  const int asked = g_prompts;
  ASSERT_EQ(RecordArm_SetTrack(project, Track(1), FALSE), S_OK);
  EXPECT_EQ(g_prompts, asked);
}

TEST_F(RecordStateTest, MonitorModesWaitForInputMonitoringAndInputChangesRearm) {
  TrackViewPane* pane = ctx->panes[kPaneTrackList];
  // Off: the mode commands change nothing and make no step.
  g_appPrefs.enableRecordInputMonitoring = 0;
  const int steps = UndoSteps();
  const uint32_t word = Track(0)->audio.monitorPhase;
  EXPECT_EQ(TrackView_OnTrackCommand(ctx, pane, kCmdMonitorOn, 0, Track(0)), 1);
  EXPECT_EQ(Track(0)->audio.monitorPhase, word);
  EXPECT_EQ(UndoSteps(), steps);
  // On: one step, the mode and the active bit in the track's word.
  g_appPrefs.enableRecordInputMonitoring = 1;
  EXPECT_EQ(TrackView_OnTrackCommand(ctx, pane, kCmdMonitorAuto, 0, Track(0)), 0);
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(Track(0)->audio.monitorPhase & 0x1E, 0x2u | (2u << 2));

  // A new input of an armed track: the track is armed again on it.
  Project_SetRecordFolderConfirmed(project);
  g_recordArmSettings.noFolderPrompt = 1;
  ASSERT_EQ(RecordArm_SetTrack(project, Track(1), TRUE), S_OK);
  const int before = UndoSteps();
  const int32_t mode = Track(1)->audio.recordChannelMode;
  EXPECT_EQ(TrackView_OnTrackCommand(ctx, pane, kCmdInputStereo + (mode == 1 ? 2 : 1), 0, Track(1)), 0);
  EXPECT_NE(Track(1)->audio.recordChannelMode, mode);
  EXPECT_TRUE(Armed(1));
  EXPECT_EQ(UndoSteps(), before + 1);
}

// The engine's input monitor of a track follows what the header sets: a
// monitoring mode on an armed track starts it, the off mode stops it, and
// arming or disarming a monitoring track starts or stops it.
struct MonitorCalls final : IModelRecordInputs {
  int Acquire(int, int) override { return 0; }
  HRESULT Release(int, int) override { return S_FALSE; }
  HRESULT GetLevels(int, float[2], int32_t[2]) override { return S_FALSE; }
  HRESULT GetPeaks(int, float[2]) override { return S_FALSE; }
  BOOL IsMonitoringEnabled() override { return TRUE; }
  HRESULT StartTrackMonitor(QZPROJECT*, QZTRACK* track) override {
    calls.push_back({track, true});
    return S_OK;
  }
  HRESULT StopTrackMonitor(QZPROJECT*, QZTRACK* track) override {
    calls.push_back({track, false});
    return S_OK;
  }
  std::vector<std::pair<QZTRACK*, bool>> calls;
};

TEST_F(RecordStateTest, MonitorModesAndArmingStartAndStopTheEnginesInputMonitor) {
  MonitorCalls engine;
  IModelRecordInputs* saved = ModelServices_GetRecordInputs();
  ModelServices_SetRecordInputs(&engine);
  g_appPrefs.enableRecordInputMonitoring = 1;
  Project_SetRecordFolderConfirmed(project);
  g_recordArmSettings.noFolderPrompt = 1;
  TrackViewPane* pane = ctx->panes[kPaneTrackList];
  using Calls = std::vector<std::pair<QZTRACK*, bool>>;
  // Not armed: the mode changes the word and stops (nothing runs anyway).
  EXPECT_EQ(0, TrackView_OnTrackCommand(ctx, pane, kCmdMonitorOn, 0, Track(0)));
  EXPECT_EQ((Calls{{Track(0), false}}), engine.calls);
  engine.calls.clear();
  ClickArm(0);
  ASSERT_TRUE(Armed(0));
  EXPECT_EQ((Calls{{Track(0), true}}), engine.calls) << "arming a monitoring track starts its monitor";
  engine.calls.clear();
  EXPECT_EQ(0, TrackView_OnTrackCommand(ctx, pane, kCmdMonitorOff, 0, Track(0)));
  EXPECT_EQ((Calls{{Track(0), false}}), engine.calls);
  engine.calls.clear();
  EXPECT_EQ(0, TrackView_OnTrackCommand(ctx, pane, kCmdMonitorAuto, 0, Track(0)));
  EXPECT_EQ((Calls{{Track(0), true}}), engine.calls);
  engine.calls.clear();
  ClickArm(0);
  ASSERT_FALSE(Armed(0));
  EXPECT_EQ((Calls{{Track(0), false}}), engine.calls) << "disarming stops it";
  // A track without monitoring arms without a call.
  engine.calls.clear();
  ClickArm(1);
  EXPECT_TRUE(engine.calls.empty());
  ClickArm(1);
  ModelServices_SetRecordInputs(saved);
}

}  // namespace

namespace {

TEST(RecordInputCommands, EachRangeNamesItsSourceAndChannel) {
  struct Case {
    UINT command;
    bool known;
    int32_t device, kind, selection;
  } const cases[] = {
      {4599, false, 0, 0, 0},
      {4600, true, 1, kRecordInputBus, 0},        {4623, true, 24, kRecordInputBus, 0},
      {4624, true, 1, kRecordInputBus, 1},        {4625, true, 1, kRecordInputBus, 2},
      {4671, true, 24, kRecordInputBus, 2},       {4672, true, 0, kRecordInputBusInput, 0},
      {4703, true, 31, kRecordInputBusInput, 0},  {4704, true, 0, kRecordInputBusInput, 1},
      {4767, true, 31, kRecordInputBusInput, 2},  {4768, true, 0, kRecordInputSoftSynth, 0},
      {4799, true, 31, kRecordInputSoftSynth, 0}, {4800, true, 0, kRecordInputSoftSynth, 1},
      {4863, true, 31, kRecordInputSoftSynth, 2}, {4864, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t device = 0, kind = 0, selection = 0;
    EXPECT_EQ(TrackHeader_RecordInputOfCommand(c.command, &device, &kind, &selection), c.known) << c.command;
    if (!c.known) continue;
    EXPECT_EQ(device, c.device) << c.command;
    EXPECT_EQ(kind, c.kind) << c.command;
    EXPECT_EQ(selection, c.selection) << c.command;
  }
}

// A bus as the record input: the track takes it with the channel asked for
// in one undo step that gives the project back byte for byte; an armed track
// is armed again on it; a bus the project does not have changes nothing.
TEST_F(RecordStateTest, ABusBecomesTheRecordInputInOneUndoStep) {
  TrackViewPane* pane = ctx->panes[kPaneTrackList];
  project->audioProps->busCount = 2;
  Project_SetRecordFolderConfirmed(project);
  g_recordArmSettings.noFolderPrompt = 1;
  ASSERT_EQ(RecordArm_SetTrack(project, Track(0), TRUE), S_OK);
  const std::string before = StoredContent();
  const int steps = UndoSteps();
  EXPECT_EQ(TrackView_OnTrackCommand(ctx, pane, kCmdInputBusChannelsFirst + 3, 0, Track(0)), 0);
  EXPECT_EQ(Track(0)->audio.recordInput, 2);
  EXPECT_EQ(Track(0)->audio.recordInputKind, kRecordInputBus);
  EXPECT_EQ(Track(0)->audio.recordChannelMode, 2);
  EXPECT_TRUE(Armed(0));
  EXPECT_EQ(UndoSteps(), steps + 1);
  Undo();
  EXPECT_TRUE(StoredContent() == before) << "undo of the record input left the project changed";
  EXPECT_EQ(TrackView_OnTrackCommand(ctx, pane, kCmdInputBusFirst + 4, 0, Track(0)), 1);
  EXPECT_TRUE(StoredContent() == before);
}

}  // namespace

namespace {

// The arm button of a selected track arms or disarms every selected audio
// track whose state differs, the clicked track deciding the new state; an
// unselected track's button changes that track alone.
TEST_F(RecordStateTest, TheArmButtonOfASelectedTrackTakesTheSelectedTracksAlong) {
  Project_SetRecordFolderConfirmed(project);
  g_recordArmSettings.noFolderPrompt = 1;
  Select({0, 1});
  ASSERT_EQ(RecordArm_SetTrack(project, Track(1), TRUE), S_OK);
  state->flags |= kListRelayout;
  Pump();
  ClickArm(0);
  EXPECT_TRUE(Armed(0));
  EXPECT_TRUE(Armed(1)) << "an already armed track stays armed";
  ClickArm(1);
  EXPECT_FALSE(Armed(0));
  EXPECT_FALSE(Armed(1));
  Select({1});
  ClickArm(0);
  EXPECT_TRUE(Armed(0));
  EXPECT_FALSE(Armed(1));
}

}  // namespace
