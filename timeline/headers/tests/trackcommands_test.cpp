// The track command dispatcher driven through its commands and through the
// edit boxes and menus a user opens: every edit is one undo step that undo
// takes back byte for byte; the switches kept outside the undo history
// change only what they name; commands of components this build does not
// have say what they wait for.
#include "timeline/headers/trackcommands.h"

#include <functional>
#include <string>
#include <vector>

#include "framework/appprefs.h"
#include "framework/appstate.h"
#include "kernel/vocabulary/commandids.h"
#include "model/automation/automation.h"
#include "model/core/compositing.h"
#include "model/core/track.h"
#include "persistence/undocommands.h"
#include "timeline/headers/tests/tracklistfixture.h"
#include "timeline/headers/trackcontrol.h"
#include "timeline/headers/trackgroup.h"
#include "timeline/headers/trackheight.h"
#include "timeline/headers/trackmenus.h"

namespace {

using namespace tracklist_test;

// Two stored forms alike, or where they first differ.
testing::AssertionResult SameStored(const std::string& a, const std::string& b) {
  if (a == b) return testing::AssertionSuccess();
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return testing::AssertionFailure() << "sizes " << a.size() << "/" << b.size() << ", first difference at byte " << i;
}

class TrackCommandTest : public TrackListTest {
 protected:
  void TearDown() override {
    TrackView_SetTrackListWidth(ctx, kListDefaultWidth);
    TrackListTest::TearDown();
  }
  LRESULT Run(UINT command, int row, LPARAM argument = 0) {
    return TrackView_OnTrackCommand(ctx, ctx->panes[kPaneTrackList], command, argument, row >= 0 ? Track(row) : nullptr);
  }
  // No track selected, alone or as a group (selection is no part of an undo step).
  void Unselect() {
    Select({});
    for (int i = 0; i < project->tracks->count; ++i) Track(i)->flags &= ~kTrackFlagGroupSelected;
  }
  // The in-place edit box the strip shows, null when none.
  HWND EditBox() { return FindWindowExW(window, nullptr, L"EDIT", nullptr); }
  void TypeIntoEditBox(const wchar_t* text) {
    HWND edit = EditBox();
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, text);
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
    Pump();
  }
};

// Each command that edits the project opens one undo step; undo restores the
// stored project exactly.
TEST_F(TrackCommandTest, EditsOfTheDispatcherAreOneUndoStepThatUndoRestores) {
  struct Case {
    const char* name;
    std::vector<int> selected;
    int row;
    UINT command;
    std::function<bool()> applied;
  };
  const Case cases[] = {
      {"pan law of the selected audio tracks", {0, 2}, 0, CMD_TRACK_PAN_LAW_FIRST + 1,
       [this] { return Track(0)->audio.panType == 1 && Track(2)->audio.panType == 1; }},
      {"phase invert by its menu id", {}, 2, kCmdTrackInvertPhase,
       [this] { return (Track(2)->audio.monitorPhase & 1) != 0 && !(Track(0)->audio.monitorPhase & 1); }},
      {"record input, left channel", {}, 0, CMD_TRACK_INPUT_CHANNELS_FIRST + 1, [this] { return Track(0)->audio.recordChannelMode == 1; }},
      {"video switch 0 of the selected video tracks", {1, 3}, 3, kCmdVideoSwitch0,
       [this] { return (Track(1)->video.switches & 0x2) && (Track(3)->video.switches & 0x2); }},
      {"video switch 4 of one track", {}, 3, kCmdVideoSwitch4,
       [this] { return (Track(3)->video.switches & 0x10) && !(Track(1)->video.switches & 0x10); }},
      {"compositing child of the track above", {}, 3, kCmdCompositingChild,
       [this] { return Track(3)->video.compositingLevel == 1; }},
      {"group the selected tracks", {1, 2}, 1, kCmdGroupSelected,
       [this] { return TrackGroup_IsHeader(project, 1) && TrackGroup_IsLast(project, 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Unselect();
    const std::string before = Stored();
    const int steps = UndoSteps();
    for (int r : c.selected) Track(r)->flags |= QZTRACK_F_SELECTED;
    EXPECT_EQ(Run(c.command, c.row), 0);
    EXPECT_TRUE(c.applied());
    EXPECT_EQ(UndoSteps(), steps + 1);
    Unselect();
    EXPECT_FALSE(SameStored(Stored(), before));
    Undo();
    Unselect();
    EXPECT_TRUE(SameStored(Stored(), before));
  }
  // The selected tracks take the clicked track's new state: only those that
  // differ change.
  const int steps = UndoSteps();
  Track(3)->video.switches |= 0x10;
  Select({1, 3});
  EXPECT_EQ(Run(kCmdVideoSwitch4, 1), 0) << "the clicked track's switch goes on for both";
  EXPECT_TRUE(Track(1)->video.switches & 0x10);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Select({});
  EXPECT_EQ(Run(kCmdVideoSwitch0, 0), 1) << "an audio track has no video switches";
  // Without the legacy path behaviour an untitled project takes no new tracks.
  g_appPrefs.editing.legacyPathBehavior = 0;
  EXPECT_EQ(Run(kCmdInsertAudioTrack, 1), 1);
  g_appPrefs.editing.legacyPathBehavior = 1;
  EXPECT_EQ(project->tracks->count, 4);
}

// The Edit menu's Undo item names what each video switch of the header did:
// switches 0 to 4 each by their own name, the compositing child switch and
// the motion blur bypass by theirs.
TEST_F(TrackCommandTest, EachVideoSwitchNamesItsOwnUndoStepInTheEditMenu) {
  struct Case {
    UINT command;
    const wchar_t* undoItem;
  };
  const Case cases[] = {
      {kCmdVideoSwitch0, L"Undo Video Track Switch 1 Change"},
      {kCmdVideoSwitch1, L"Undo Video Track Switch 2 Change"},
      {kCmdVideoSwitch2, L"Undo Video Track Switch 3 Change"},
      {kCmdVideoSwitch3, L"Undo Video Track Switch 4 Change"},
      {kCmdVideoSwitch4, L"Undo Video Track Switch 5 Change"},
      {kCmdCompositingChild, L"Undo Compositing Parent/Child Switch"},
      {kPartBypassMotionBlur, L"Undo Bypass Motion Blur"},
  };
  Unselect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const int steps = UndoSteps();
    ASSERT_EQ(Run(c.command, 3), 0);
    ASSERT_EQ(UndoSteps(), steps + 1);
    wchar_t item[160] = {};
    BOOL enabled = FALSE;
    ASSERT_HRESULT_SUCCEEDED(Undo_GetMenuItem(project, kCmdEditUndo, item, 160, &enabled));
    EXPECT_TRUE(enabled);
    // The item may carry the command's shortcut after a tab.
    const std::wstring text(item);
    EXPECT_EQ(text.substr(0, text.find(L'\t')), c.undoItem);
  }
}

// A typed volume or level is one undo step; a text that changes nothing makes none.
TEST_F(TrackCommandTest, TypedVolumesAndLevelsAreOneUndoStepEach) {
  struct Case {
    const char* name;
    int row;
    UINT command;
    int32_t control;
    const wchar_t* text;
    int32_t value;  // slider units afterwards
    bool step;
  };
  const Case cases[] = {
      {"six decibels down", 0, kCmdTrackEditVolume, kControlVolume, L"-6", -60, true},
      {"below the floor is minus infinity", 0, kCmdTrackEditVolume, kControlVolume, L"-60.1", kControlDbFloor, true},
      {"the value it has", 0, kCmdTrackEditVolume, kControlVolume, L"-inf", kControlDbFloor, false},
      {"half the composite level", 1, kCmdTrackEditLevel, kControlCompositeLevel, L"50", 500, true},
      {"above the top", 1, kCmdTrackEditLevel, kControlCompositeLevel, L"250", 1000, true},
  };
  // The value boxes show where the header has room for them.
  TrackView_SetTrackListWidth(ctx, 420);
  TrackView_SetTrackRowHeight(ctx, Track(0), 0, 3 * (state->metrics.lineHeight + 2) + 3, FALSE);
  TrackView_SetTrackRowHeight(ctx, Track(1), 0, 3 * (state->metrics.lineHeight + 2) + 3, FALSE);
  state->flags |= kListRelayout;
  Pump();
  TrackControl_SetCompositeLevel(Track(1), 1000);
  const std::string start = Stored();
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int steps = UndoSteps();
    ASSERT_EQ(Run(c.command, c.row), 0);
    TypeIntoEditBox(c.text);
    EXPECT_EQ(EditBox(), nullptr) << "Enter closes the box";
    EXPECT_EQ(TrackControl_GetSliderValue(c.control, Track(c.row)), c.value);
    EXPECT_EQ(UndoSteps(), steps + (c.step ? 1 : 0));
    made += c.step ? 1 : 0;
  }
  for (int i = 0; i < made; ++i) Undo();
  EXPECT_TRUE(SameStored(Stored(), start));
  // A video track's level is edited by the level command alone.
  EXPECT_EQ(Run(kCmdTrackEditVolume, 1), 1);
  EXPECT_EQ(EditBox(), nullptr);
}

// Mute, solo and the track switches 0x4 and 0x8 are kept outside the undo
// history; mute waits while automation controls read the envelope, except
// mute of the trim value.
TEST_F(TrackCommandTest, SwitchesOutsideTheUndoHistoryChangeOnlyWhatTheyName) {
  const int steps = UndoSteps();
  Select({0, 2});
  // The flag word the menu was prepared with decides: set when it was clear.
  EXPECT_EQ(Run(kCmdTrackSwitch8, 0, 0), 0);
  EXPECT_TRUE(Track(0)->flags & QZTRACK_F_LOCKED);
  EXPECT_TRUE(Track(2)->flags & QZTRACK_F_LOCKED);
  EXPECT_FALSE(Track(1)->flags & QZTRACK_F_LOCKED);
  EXPECT_EQ(Run(kCmdTrackSwitch8, 2, QZTRACK_F_LOCKED), 0);
  EXPECT_FALSE(Track(0)->flags & QZTRACK_F_LOCKED);
  EXPECT_FALSE(Track(2)->flags & QZTRACK_F_LOCKED);
  // Flag 0x4 takes the track out of the numbering.
  Select({});
  EXPECT_EQ(Run(kCmdTrackSwitch4, 1, 0), 0);
  EXPECT_TRUE(Track(1)->flags & QZTRACK_F_UNNUMBERED);
  EXPECT_EQ(Track(2)->displayNumber, 2);
  EXPECT_EQ(Run(kCmdTrackSwitch4, 1, QZTRACK_F_UNNUMBERED), 0);
  EXPECT_EQ(Track(2)->displayNumber, 3);
  // Automation controls in read mode: the mute button and its menu item wait, the trim's mute acts.
  QZTRACK* track = Track(0);
  ASSERT_NE(track->automation, nullptr);
  track->flags |= QZTRACK_F_AUTOMATION_CTRLS;
  track->automation->SetAutomationState(kAutomationRead, FALSE);
  EXPECT_EQ(Run(kCmdMuteToggle, 0), 1);
  EXPECT_FALSE(track->flags & QZTRACK_F_MUTE);
  EXPECT_EQ(Run(kCmdMuteTrimValue, 0), 0);
  EXPECT_TRUE(track->flags & QZTRACK_F_MUTE);
  EXPECT_EQ(UndoSteps(), steps);
}

// The header's automation button switches the track's automation controls
// on and off, and does nothing while the channels' automation controls are
// switched off (metric 10796).
TEST_F(TrackCommandTest, TheAutomationButtonSwitchesTheControlsOnlyWhileTheyAreEnabled) {
  const int32_t saved = g_enginePrefs.automationControlsEnabled;
  ASSERT_LT(Header(0)->automation.left, Header(0)->automation.right) << "the header shows its automation button";
  struct Case {
    const char* name;
    int32_t enabled;
    bool shown;
  };
  const Case cases[] = {{"enabled: on", 1, true}, {"switched off: stays on", 0, true}, {"enabled: off", 1, false},
                        {"switched off: stays off", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_enginePrefs.automationControlsEnabled = c.enabled;
    ClickAt(Centre(Header(0)->automation));
    EXPECT_EQ((Track(0)->flags & QZTRACK_F_AUTOMATION_CTRLS) != 0, c.shown);
  }
  g_enginePrefs.automationControlsEnabled = saved;
}

// The commands of components that are not part of this build answer with
// the error box naming what they wait for and change nothing, from the
// dispatcher and from the main timeline's own command route.
TEST_F(TrackCommandTest, CommandsOfMissingComponentsSayWhatTheyWaitFor) {
  struct Case {
    UINT command;
    int row;
    const wchar_t* words;
  };
  const Case cases[] = {
      {kCmdInsertEmptyEvent, 0, L"import layer"},
      {kCmdInsertTextMedia, 1, L"import layer"},
      {kCmdInsertGeneratedMedia, 1, L"import layer"},
      {kCmdInsertGeneratedMusic, 0, L"music generation host"},
      {kCmdDefaultTrackProperties, 0, L"default track properties"},
  };
  const std::string before = Stored();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ScopedBoxCounter boxes;
    EXPECT_EQ(Run(c.command, c.row), kTrackCommandWaits);
    EXPECT_EQ(boxes.boxes, 1);
    EXPECT_NE(boxes.text.find(c.words), std::wstring::npos);
  }
  {
    ScopedBoxCounter boxes;
    SendMessageW(window, WM_COMMAND, kCmdInsertEmptyEvent, 0);
    EXPECT_EQ(boxes.boxes, 1) << "the event area's route reaches the track list";
    EXPECT_NE(boxes.text.find(L"import layer"), std::wstring::npos);
  }
  EXPECT_TRUE(SameStored(Stored(), before));
  // The header menu offers the default track properties greyed.
  HMENU menu = TrackMenus_Build(ctx, kTrackMenuHeader, Track(0));
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(GetMenuState(menu, kCmdDefaultTrackProperties, MF_BYCOMMAND) & MF_GRAYED);
  TrackMenus_Destroy(menu);
}

// A right click opens the header menu and its choice runs on the track; a
// right-button drag starts nothing and shows no menu.
TEST_F(TrackCommandTest, ARightClickOpensTheHeaderMenuAndARightDragNone) {
  const POINT p = {Header(1)->numberBox.right + 4, Header(1)->numberBox.bottom + 6};
  ASSERT_EQ(PartAt(p), static_cast<uint32_t>(kPartHeader));
  {
    MenuChooser choose(L"s");  // "&Solo"
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, p.x, p.y);
    EXPECT_TRUE(choose.Chose());
  }
  EXPECT_TRUE(Track(1)->flags & QZTRACK_F_SOLO);
  EXPECT_EQ(ctx->focusTrack, 1) << "the right press focused the track";
  {
    MenuChooser choose(L"s");
    Mouse(WM_MOUSEMOVE, p.x, p.y);
    Mouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    Mouse(WM_MOUSEMOVE, p.x + 40, p.y + 30, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, p.x + 40, p.y + 30);
    Pump();
    EXPECT_FALSE(choose.Chose());
  }
  EXPECT_TRUE(Track(1)->flags & QZTRACK_F_SOLO);
}

// While the takes of a recording are added to the project, the commands that
// change the track list or put media on it do nothing (the Delete key, the
// header menu's Duplicate, the edit and insert commands, typing the rate);
// the arm button waits too unless arming while the transport runs is allowed.
TEST_F(TrackCommandTest, TrackListEditsWaitWhileRecordedTakesAreAdded) {
  struct Restore {
    int32_t punchIn = g_appPrefs.allowRecordPunchIn;
    ~Restore() {
      App_SetAddingRecordedTakes(FALSE);
      g_appPrefs.allowRecordPunchIn = punchIn;
    }
  } restore;
  Unselect();
  const POINT header = {Header(0)->minimize.right + 4, Mid(Header(0)->body.top, Header(0)->body.bottom)};
  App_SetAddingRecordedTakes(TRUE);
  const std::string before = Stored();
  const int steps = UndoSteps();
  ClickAt(header);
  KeyToList(VK_DELETE);
  EXPECT_EQ(project->tracks->count, 4) << "Delete";
  {
    MenuChooser choose(L"d");  // "&Duplicate Track"
    Mouse(WM_MOUSEMOVE, header.x, header.y);
    Mouse(WM_RBUTTONDOWN, header.x, header.y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, header.x, header.y);
    EXPECT_TRUE(choose.Chose());
  }
  EXPECT_EQ(project->tracks->count, 4) << "Duplicate";
  const UINT refused[] = {kCmdEditCut,          kCmdEditCopy,        kCmdEditPaste,         kCmdDeleteTracks,
                          kCmdInsertEmptyEvent, kCmdInsertTextMedia, kCmdInsertGeneratedMedia, kCmdDeleteTrack,
                          kCmdDuplicateTracks,  kCmdInsertGeneratedMusic, kCmdEditRate};
  {
    ScopedBoxCounter boxes;
    for (UINT command : refused) EXPECT_EQ(Run(command, 0), 1) << command;
    EXPECT_EQ(boxes.boxes, 0) << "refused quietly";
  }
  Unselect();
  EXPECT_EQ(UndoSteps(), steps);
  EXPECT_TRUE(SameStored(Stored(), before));
  // Arming waits unless punching in is allowed; other buttons work on.
  const ScopedInputPorts inputs(project, 1);  // and for an audio input
  g_appPrefs.allowRecordPunchIn = 0;
  ClickAt(Centre(Header(0)->arm));
  EXPECT_FALSE(Track(0)->flags & QZTRACK_F_ARMED);
  ClickAt(Centre(Header(0)->mute));
  EXPECT_TRUE(Track(0)->flags & QZTRACK_F_MUTE);
  g_appPrefs.allowRecordPunchIn = 1;
  ClickAt(Centre(Header(0)->arm));
  EXPECT_TRUE(Track(0)->flags & QZTRACK_F_ARMED);
  ClickAt(Centre(Header(0)->arm));
  EXPECT_FALSE(Track(0)->flags & QZTRACK_F_ARMED);
  // Once the takes are in, Delete removes the track again.
  App_SetAddingRecordedTakes(FALSE);
  ClickAt(header);
  KeyToList(VK_DELETE);
  EXPECT_EQ(project->tracks->count, 3);
}

}  // namespace
