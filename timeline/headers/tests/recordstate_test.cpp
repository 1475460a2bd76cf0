// The recording state of audio tracks from their headers, by mouse messages
// and commands: arming asks for the record folder when it must (a cancel
// leaves the track disarmed with no error box), the input monitoring modes do
// nothing while input monitoring is off, and a new record input of an armed
// track is taken disarmed and the track is armed again, in one undo step.
#include <memory>

#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "model/core/track.h"
#include "model/core/folderpaths.h"
#include "model/core/tracksettings.h"
#include "model/services/hostmixer.h"
#include "timeline/headers/recordfolderdialog.h"
#include "ui/tests/dialogdriver.h"
#include "timeline/headers/recordarmview.h"
#include "model/services/recordinputs.h"
#include "model/tests/servicefakes.h"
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
struct CountingPrompt final : IRecordFolderPrompt {
  HRESULT Prompt(QZPROJECT* project) override {
    ++g_prompts;
    if (SUCCEEDED(g_promptAnswer)) Project_SetRecordFolderConfirmed(project);
    return g_promptAnswer;
  }
};
CountingPrompt g_countingPrompt;

class RecordStateTest : public TrackListTest {
 protected:
  std::initializer_list<int> TrackTypes() const override {
    static const std::initializer_list<int> kTypes = {QZTRACK_AUDIO, QZTRACK_AUDIO};
    return kTypes;
  }
  void SetUp() override {
    TrackListTest::SetUp();
    RecordArm_InstallFolderPrompt(&g_countingPrompt);
    g_prompts = 0;
    g_promptAnswer = S_OK;
    saved_ = g_appPrefs.noRecordFolderPrompt;
    inputs_ = std::make_unique<ScopedInputPorts>(project, 1);
  }
  void TearDown() override {
    RecordArm_InstallFolderPrompt(nullptr);
    g_appPrefs.noRecordFolderPrompt = saved_;
    inputs_.reset();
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

  int32_t saved_ = 0;
  std::unique_ptr<ScopedInputPorts> inputs_;
};

// Without an audio input nothing could be recorded: the arm button (alone or
// with the selection) arms nothing, asks for no folder and shows no box; an
// input makes it arm again, and a disarm is never refused for want of one.
TEST_F(RecordStateTest, WithoutAnAudioInputTheArmButtonArmsNothing) {
  Project_SetRecordFolderConfirmed(project);
  const struct {
    const char* name;
    int32_t ports;
    std::vector<int> selected;
    bool armed0, armed1;
  } cases[] = {{"no input, one track", 0, {}, false, false},
               {"no input, the selection", 0, {0, 1}, false, false},
               {"an input, one track", 1, {}, true, false},
               {"an input, the selection", 1, {0, 1}, true, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    inputs_->Set(k.ports);
    ASSERT_EQ(Project_GetInputPortCount(project), k.ports);
    Select({});
    for (int t : k.selected) Track(t)->flags |= QZTRACK_F_SELECTED;
    g_prompts = 0;
    ScopedBoxCounter boxes;
    ClickArm(0);
    EXPECT_EQ(Armed(0), k.armed0);
    EXPECT_EQ(Armed(1), k.armed1);
    if (k.ports == 0) EXPECT_EQ(g_prompts, 0) << "a refused arm asks for no folder";
    EXPECT_EQ(boxes.boxes, 0);
    for (int t : {0, 1}) RecordArm_SetTrack(project, Track(t), FALSE);
  }
  Select({});
}

TEST_F(RecordStateTest, ArmingAsksForTheRecordFolderWhenItMust) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring writable = std::wstring(temp) + L"tavro-arm-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(writable.c_str(), nullptr);
  const std::wstring missing = writable + L"\\missing";
  const struct {
    const char* name;
    int noPrompt;
    bool shift;
    bool folderMissing;
    HRESULT answer;
    int prompts;
    bool armed;
  } cases[] = {
      {"an unconfirmed folder is asked for", 0, false, false, S_OK, 1, true},
      {"a cancel leaves the track disarmed", 0, false, false, QZ_E_CANCELLED, 1, false},
      {"Shift always asks", 0, true, false, S_OK, 1, true},
      {"do not prompt takes an unconfirmed writable folder", 1, false, false, S_OK, 0, true},
      {"do not prompt still asks for a folder that is not there", 1, false, true, S_OK, 1, true},
      {"Shift asks even with do not prompt", 1, true, false, S_OK, 1, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(Project_SetFolderPath((k.folderMissing ? missing : writable).c_str(), project, QZFOLDER_RECORD), S_OK);
    project->recordFolderConfirmed = 0;  // as a new project's: never confirmed
    g_appPrefs.noRecordFolderPrompt = k.noPrompt;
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
  RemoveDirectoryW(writable.c_str());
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
  g_appPrefs.noRecordFolderPrompt = 1;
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
  HRESULT ClosePendingTake(QZTRACK*) override { return S_FALSE; }
  std::vector<std::pair<QZTRACK*, bool>> calls;
};

TEST_F(RecordStateTest, MonitorModesAndArmingStartAndStopTheEnginesInputMonitor) {
  MonitorCalls engine;
  IModelRecordInputs* saved = ModelServices_GetRecordInputs();
  ModelServices_SetRecordInputs(&engine);
  g_appPrefs.enableRecordInputMonitoring = 1;
  Project_SetRecordFolderConfirmed(project);
  g_appPrefs.noRecordFolderPrompt = 1;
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
  g_appPrefs.noRecordFolderPrompt = 1;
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
  g_appPrefs.noRecordFolderPrompt = 1;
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

namespace {

// A host mixer with one MIDI input port, or none.
class MidiPortsMixer final : public IModelHostMixer {
 public:
  int32_t ports = 1;
  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  BOOL IsMixerRunning() override { return FALSE; }
  HRESULT SetGraphLive(BOOL, int32_t, int32_t) override { return E_UNEXPECTED; }
  HRESULT SetDriver(int32_t, const wchar_t*, int) override { return E_UNEXPECTED; }
  int32_t CountSoftSynthsOfClass(const CLSID&) override { return 0; }
  HRESULT SetPreviewLevel(double) override { return S_FALSE; }
  QzMixer* GetMixer() override { return nullptr; }
  int32_t CountMIDIOutPorts(BOOL) override { return 0; }
  int32_t CountMIDIInPorts(BOOL) override { return ports; }
  IQzMidiPort* GetMIDIOutPort(int32_t) override { return nullptr; }
  IQzMidiPort* GetMIDIInPort(int32_t) override { return nullptr; }
  BOOL IsHeld() override { return FALSE; }
  HRESULT ReapplyInputsBegin() override { return E_UNEXPECTED; }
  HRESULT ReapplyInputsEnd() override { return E_UNEXPECTED; }
  HRESULT ResetPlayingState() override { return S_FALSE; }
  HRESULT BeginMixdownRouting(QZPROJECT*, const WAVEFORMATEX*, int64_t, int64_t, int32_t, BOOL) override {
    return E_UNEXPECTED;
  }
  HRESULT EndMixdownRouting(QZPROJECT*, int32_t, BOOL) override { return E_UNEXPECTED; }
};

// What the MIDI side heard of its tracks' arming.
class HeardArming final : public IMidiTrackArming {
 public:
  std::vector<std::pair<QZTRACK*, BOOL>> calls;
  HRESULT answer = S_OK;
  HRESULT Arm(QZTRACK* track, BOOL arm) override {
    calls.emplace_back(track, arm);
    return answer;
  }
};

// A MIDI track is armed along with the selected audio tracks while the host
// has a MIDI input port, its track object hearing of it; without a port, or
// when the object refuses, it stays disarmed. Disarm all takes every armed
// track back.
TEST_F(RecordStateTest, MidiTracksArmWithAnInputPortAndDisarmAllTakesEveryTrack) {
  Project_SetRecordFolderConfirmed(project);
  g_appPrefs.noRecordFolderPrompt = 1;
  IModelHostMixer* savedMixer = ModelServices_GetHostMixer();
  MidiPortsMixer mixer;
  ModelServices_SetHostMixer(&mixer);
  HeardArming heard;
  RecordArm_InstallMidiArming(&heard);
  QZTRACK* midi = Track(1);
  midi->type = QZTRACK_MIDI;
  Select({0, 1});
  EXPECT_EQ(RecordArm_Toggle(project, Track(0), FALSE), S_OK);
  EXPECT_TRUE(Armed(0));
  EXPECT_TRUE(Armed(1));
  ASSERT_EQ(heard.calls.size(), 1u);
  EXPECT_EQ(heard.calls[0], std::make_pair(midi, TRUE));
  EXPECT_EQ(TrackView_DisarmAll(ctx), S_OK);
  EXPECT_FALSE(Armed(0));
  EXPECT_FALSE(Armed(1));
  EXPECT_EQ(heard.calls.back(), std::make_pair(midi, FALSE));
  EXPECT_EQ(TrackView_DisarmAll(ctx), S_FALSE) << "nothing was armed";
  // Without a port, or refused by the track object: left disarmed.
  mixer.ports = 0;
  EXPECT_EQ(RecordArm_SetTrack(project, midi, TRUE), S_FALSE);
  EXPECT_FALSE(Armed(1));
  mixer.ports = 1;
  heard.answer = E_OUTOFMEMORY;
  EXPECT_EQ(RecordArm_SetTrack(project, midi, TRUE), E_OUTOFMEMORY);
  EXPECT_FALSE(Armed(1));
  midi->type = QZTRACK_AUDIO;
  RecordArm_InstallMidiArming(nullptr);
  ModelServices_SetHostMixer(savedMixer);
}

// A track that records nothing (a video track) is refused in a box owned by
// the main frame, so that the frame is disabled under it; the track stays
// disarmed.
TEST_F(RecordStateTest, ArmingAVideoTrackIsRefusedInABoxOverTheFrame) {
  QZTRACK* video = Track(1);
  video->type = QZTRACK_VIDEO;
  FakeToolWindows frame(window);
  ScopedBoxCounter boxes;
  EXPECT_EQ(RecordArm_SetTrack(project, video, TRUE), S_FALSE);
  EXPECT_FALSE(Armed(1));
  EXPECT_EQ(boxes.boxes, 1);
  EXPECT_EQ(boxes.owner, window);
  video->type = QZTRACK_AUDIO;
}

// Recording with no audio track armed: the folder is asked for, a new audio
// track is added at the end, focused and armed in one undo step; with one
// armed nothing is added; a cancelled folder question adds nothing.
TEST_F(RecordStateTest, RecordingWithNoArmedTrackAddsAndArmsOne) {
  const int tracks = project->tracks->count;
  Select({});
  const std::string before = StoredContent();
  g_promptAnswer = QZ_E_CANCELLED;
  EXPECT_EQ(TrackView_ArmNewTrackIfNoneArmed(ctx), E_ABORT);
  EXPECT_EQ(project->tracks->count, tracks);
  EXPECT_EQ(g_prompts, 1);
  g_promptAnswer = S_OK;
  const int steps = UndoSteps();
  EXPECT_EQ(TrackView_ArmNewTrackIfNoneArmed(ctx), S_OK);
  ASSERT_EQ(project->tracks->count, tracks + 1);
  QZTRACK* made = Track(tracks);
  EXPECT_EQ(made->type, QZTRACK_AUDIO);
  EXPECT_TRUE(Armed(tracks));
  EXPECT_EQ(SelectedRows(), std::vector<int>{tracks});
  EXPECT_EQ(UndoSteps(), steps + 1);
  // Armed already: nothing more.
  EXPECT_EQ(TrackView_ArmNewTrackIfNoneArmed(ctx), S_OK);
  EXPECT_EQ(project->tracks->count, tracks + 1);
  EXPECT_EQ(TrackView_DisarmAll(ctx), S_OK);
  Undo();
  EXPECT_EQ(project->tracks->count, tracks);
  Select({});
  EXPECT_TRUE(StoredContent() == before) << "undo of the new track left the project changed";
}

}  // namespace

namespace {

// The record folder dialog: a folder that does not exist keeps it open with
// an error box; a writable one with the box ticked becomes the project's
// confirmed record folder and stops the questions; Cancel changes nothing.
TEST_F(RecordStateTest, TheRecordFolderDialogTakesOnlyAWritableFolder) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavro-record-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring missing = folder + L"\\missing\\deeper";
  g_appPrefs.noRecordFolderPrompt = 0;
  ScopedBoxCounter boxes;
  bool stayedOpen = false;
  HRESULT hr = E_FAIL;
  {
    DialogDriver driver({
        [&](HWND d) { DialogDriver::Type(d, kRecordFolderEditId, missing); },
        [&](HWND d) { DialogDriver::Click(d, IDOK); },
        [&](HWND d) {
          stayedOpen = IsWindow(d) != FALSE;
          DialogDriver::Type(d, kRecordFolderEditId, folder);
        },
        [&](HWND d) { DialogDriver::Click(d, kRecordFolderNoPromptId); },
        [&](HWND d) { DialogDriver::Click(d, IDOK); },
    });
    hr = RecordFolderDialog_Show(project, window);
    EXPECT_TRUE(driver.finished());
    EXPECT_FALSE(driver.gaveUp());
  }
  EXPECT_EQ(hr, S_OK);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(boxes.boxes, 1) << "the missing folder was refused with a box";
  wchar_t stored[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(Project_GetFolderPath(stored, MAX_PATH, project, FALSE, QZFOLDER_RECORD)));
  EXPECT_EQ(std::wstring(stored).rfind(folder, 0), 0u) << "the record folder is the chosen one";
  EXPECT_TRUE(Project_IsRecordFolderConfirmed(project));
  EXPECT_EQ(g_appPrefs.noRecordFolderPrompt, 1);
  // Cancel: the folder typed is not taken.
  {
    DialogDriver driver({
        [&](HWND d) { DialogDriver::Type(d, kRecordFolderEditId, std::wstring(temp)); },
        [&](HWND d) { DialogDriver::Click(d, IDCANCEL); },
    });
    hr = RecordFolderDialog_Show(project, window);
  }
  EXPECT_EQ(hr, QZ_E_CANCELLED);
  wchar_t after[MAX_PATH] = {};
  Project_GetFolderPath(after, MAX_PATH, project, FALSE, QZFOLDER_RECORD);
  EXPECT_EQ(std::wstring(after), std::wstring(stored));
  EXPECT_EQ(boxes.boxes, 1);
  RemoveDirectoryW(folder.c_str());
}

// With more than one input the record input menu lists the default input,
// named for the default record port, then every port by its number (the
// tens digit blank below 10) and its name.
TEST_F(RecordStateTest, TheInputMenuNamesTheDefaultInputByTheDefaultRecordPort) {
  constexpr int32_t kPorts = 10;
  inputs_.reset();  // a mixer of ten inputs in place of the fixture's one
  inputs_ = std::make_unique<ScopedInputPorts>(project, kPorts);
  ASSERT_EQ(Project_GetInputPortCount(project), kPorts);
  for (int32_t i = 0; i < kPorts; ++i)
    ASSERT_EQ(Project_GetInputPort(project, i)->SetName((L"Mic " + std::to_wstring(i + 1)).c_str()), S_OK);
  const int32_t kept = g_appPrefs.defaultRecordPort;
  const struct {
    const char* name;
    int32_t defaultPort;
    UINT item;
    const wchar_t* holds;
  } cases[] = {
      {"the default input, port 3 by default", 2, kCmdInputDefaultStereo, L"(Mic 3)"},
      {"the default input, port 1 by default", 0, kCmdInputDefaultStereo, L"(Mic 1)"},
      {"the first port", 0, kCmdInputPortStereoFirst, L"Input  &1 (Mic 1)"},
      {"the tenth port", 0, kCmdInputPortStereoFirst + 9, L"Input 1&0 (Mic 10)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_appPrefs.defaultRecordPort = c.defaultPort;
    HMENU menu = TrackHeader_CreateOutputBusMenu(ctx, Track(0), TRUE);
    ASSERT_NE(menu, nullptr);
    wchar_t text[128] = {};
    // The stereo inputs are the menu's next to last item.
    HMENU stereo = GetSubMenu(menu, GetMenuItemCount(menu) - 2);
    ASSERT_NE(stereo, nullptr);
    GetMenuStringW(stereo, c.item, text, 128, MF_BYCOMMAND);
    EXPECT_NE(std::wstring(text).find(c.holds), std::wstring::npos)
        << "the item reads " << testing::PrintToString(std::wstring(text));
    DestroyMenu(menu);
  }
  g_appPrefs.defaultRecordPort = kept;
}

}  // namespace
