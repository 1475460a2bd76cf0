// The frame's menus: recognised by their first command, and set from the
// program's state each time a popup opens (WM_INITMENUPOPUP to the frame).
#include <gtest/gtest.h>

#include "kernel/vocabulary/commandids.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/mixer/audioproperties.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "model/services/undorecorder.h"
#include "model/lifecycle/tracklifecycle.h"
#include "model/core/track.h"
#include "shell/dispatch/commandtable.h"
#include "shell/frame/framekeys.h"
#include "ui/keymap/shortcuttext.h"
#include "shell/frame/menustate.h"
#include "shell/files/projectfiles.h"
#include "shell/jobs/busyoverlay.h"
#include "shell/tests/framefixture.h"
#include "ui/keymap/keycontexts.h"

namespace {

using framefixture::FrameTest;

// Each case builds a throwaway popup and classifies it by handle alone. The first ordinary command
// decides the class, and later items add nothing to it: {0, 1, CMD_OPTIONS_QUANTIZE_TO_FRAMES}
// passes over two entries and gives MENUCLASS_OPTIONS. A popup with no recognised command, an
// empty one included, gives MENUCLASS_NONE.
TEST(MenuClasses, APopupIsKnownByItsFirstCommandItem) {
  struct Case {
    // 0 and 1 are markers here, so neither can serve as a command id in this table.
    std::vector<UINT> items;  // 0 a separator, 1 a submenu
    int popupClass;
  };
  const Case cases[] = {
      {{CMD_FILE_NEW, CMD_FILE_OPEN}, MENUCLASS_FILE},
      {{0, 1, CMD_OPTIONS_QUANTIZE_TO_FRAMES}, MENUCLASS_OPTIONS},  // separators and submenus are passed over
      {{CMD_OPTIONS_SNAP_TO_RULER_MARKS}, MENUCLASS_GRID_SPACING},
      {{CMD_VIEW_ENVELOPE_TRACK_VOLUME, CMD_VIEW_ENVELOPE_TRACK_PAN}, MENUCLASS_AUDIO_ENVELOPES},
      {{CMD_INSERT_TEXT_MEDIA}, MENUCLASS_INSERT},
      {{CMD_SCRIPT_FIRST + 50}, MENUCLASS_SCRIPT_OTHER},
      {{0, 0}, MENUCLASS_NONE},
      {{12345}, MENUCLASS_NONE},
      {{}, MENUCLASS_NONE},
  };
  for (const Case& c : cases) {
    HMENU popup = CreatePopupMenu();
    for (UINT item : c.items) {
      // For MF_POPUP the id argument carries the submenu's handle, so such an entry has no command
      // id of its own.
      if (item == 0) AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
      else if (item == 1) AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"sub");
      else AppendMenuW(popup, MF_STRING, item, L"item");
    }
    // The loop variable is a reference into the array, so the pointer difference is the case's
    // index.
    EXPECT_EQ(Menu_ClassifyPopup(popup), c.popupClass) << "case " << (&c - cases);
    // DestroyMenu is recursive: the submenus appended above go with their parent.
    DestroyMenu(popup);
  }
}

// Works on the frame's real menu bar without showing a popup: a test finds a menu by a command it
// holds, opens it by message and then reads the item states. States are only as fresh as the last
// Open, so a test opens the menu again after each change it wants to see.
class MenuTest : public FrameTest {
 protected:
  // The top-level popup whose first command is `firstId`.
  HMENU Popup(UINT firstId) {
    HMENU bar = GetMenu(frame);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
      HMENU sub = GetSubMenu(bar, i);
      // Only position 0 is compared. GetMenuItemID gives -1 for a submenu entry, so a popup that
      // starts with one can't be found this way.
      if (GetMenuItemID(sub, 0) == firstId) return sub;
    }
    return nullptr;
  }
  // The submenu of `parent` holding `id`.
  static HMENU SubmenuWith(HMENU parent, UINT id) {
    for (int i = 0; i < GetMenuItemCount(parent); ++i) {
      HMENU sub = GetSubMenu(parent, i);
      // GetSubMenu gives null for a plain item. The lookup by command also searches nested
      // submenus, so the result is the direct child of the parent even when the id lies deeper.
      if (sub && GetMenuState(sub, id, MF_BYCOMMAND) != static_cast<UINT>(-1)) return sub;
    }
    return nullptr;
  }
  // SendMessage returns after the frame has handled the message, so the states can be read
  // straight away. The FALSE in the high word says that this is not the window menu.
  void Open(HMENU popup, int position = 0) {
    SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(position, FALSE));
  }
  // An id the menu doesn't hold yields -1, which has all bits set, so both Grayed and Checked
  // answer true for it. Where an item may be absent, compare GetMenuState with -1 first.
  static bool Grayed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
  static bool Checked(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
};

TEST_F(MenuTest, EveryItemIsEnabledExactlyWhenItsCommandCanRun) {
  g_appPrefs.editing.legacyPathBehavior = 0;  // an untitled project takes no imports
  HMENU bar = GetMenu(frame);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 7);
  int items = 0;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    HMENU popup = GetSubMenu(bar, i);
    ASSERT_NE(Menu_ClassifyPopup(popup), MENUCLASS_NONE) << "popup " << i;
    // The popup has to be opened before its items are read, since the opening sets their states.
    Open(popup, i);
    for (int k = 0; k < GetMenuItemCount(popup); ++k) {
      const UINT id = GetMenuItemID(popup, k);
      // Separators report id 0 and submenus -1. Only the popup's own items are walked, not those
      // inside its submenus.
      if (id == 0 || id == static_cast<UINT>(-1)) continue;
      ++items;
      ASSERT_NE(CommandTable_State(id), COMMAND_UNKNOWN) << "menu item " << id << " is no command";
      // Checked in one direction: a command that can't run must be grayed. An enabled command may
      // be grayed as well, as Rebuild Audio Peaks is while no media is in use.
      if (CommandTable_State(id) != COMMAND_ENABLED) EXPECT_TRUE(Grayed(popup, id)) << id;
    }
  }
  // A lower bound, so that the loop can't pass by having visited hardly any items.
  EXPECT_GT(items, 60);
  // The File popup was last opened inside the loop, and the states read below come from that
  // opening.
  HMENU file = Popup(CMD_FILE_NEW);
  EXPECT_FALSE(Grayed(file, CMD_FILE_OPEN));
  EXPECT_FALSE(Grayed(file, CMD_FILE_SAVE_AS));
  EXPECT_TRUE(Grayed(file, CMD_FILE_RENDER_AS));
  // The Import submenu holds Import Media, which runs: the submenu is
  // enabled, the item itself grayed while the project is untitled.
  for (int k = 0; k < GetMenuItemCount(file); ++k) {
    // The entry is matched by submenu handle and its state read by position, because it has no
    // command id to look it up by.
    if (GetSubMenu(file, k) == SubmenuWith(file, CMD_FILE_IMPORT_MEDIA)) {
      EXPECT_FALSE(GetMenuState(file, k, MF_BYPOSITION) & MF_GRAYED);
    }
  }
  EXPECT_TRUE(Grayed(file, CMD_FILE_IMPORT_MEDIA));
  // Nothing to undo in a fresh project; the timeline's Trim needs a timeline.
  HMENU edit = Popup(CMD_EDIT_UNDO);
  Open(edit, 1);
  EXPECT_TRUE(Grayed(edit, CMD_EDIT_UNDO));
  EXPECT_TRUE(Grayed(edit, CMD_EDIT_TRIM));
}

TEST_F(MenuTest, RebuildAudioPeaksIsGrayedWhileNoMediaIsInUse) {
  HMENU view = Popup(CMD_VIEW_TOOLBAR);
  ASSERT_NE(view, nullptr);
  // With the command itself enabled, the graying below can only come from what the menu checks
  // about the media.
  ASSERT_EQ(CommandTable_State(CMD_VIEW_REBUILD_AUDIO_PEAKS), COMMAND_ENABLED);
  Open(view, 2);
  EXPECT_TRUE(Grayed(view, CMD_VIEW_REBUILD_AUDIO_PEAKS)) << "no media at all";
  // Listed but used by no project: still nothing to rebuild.
  MediaList* list = MediaList_GetGlobal();
  ASSERT_NE(list, nullptr);
  QZMEDIA* media = Media_Create(L"C:\\sounds\\take.wav");
  ASSERT_NE(media, nullptr);
  ASSERT_EQ(list->Add(media), S_OK);
  Open(view, 2);
  EXPECT_TRUE(Grayed(view, CMD_VIEW_REBUILD_AUDIO_PEAKS)) << "a record no one uses";
  // The returned 1 is the use count: the first use is what turns the item on.
  ASSERT_EQ(list->AddUse(media, FALSE), 1);
  Open(view, 2);
  EXPECT_FALSE(Grayed(view, CMD_VIEW_REBUILD_AUDIO_PEAKS)) << "a record in use";
  int left = -1;
  ASSERT_EQ(list->Release(media, FALSE, &left, FALSE), S_OK);
  Open(view, 2);
  EXPECT_TRUE(Grayed(view, CMD_VIEW_REBUILD_AUDIO_PEAKS)) << "its last use given back";
  // Giving back the last use left the record in the list, so it is taken out of the global list
  // here.
  list->RemoveByPath(L"C:\\sounds\\take.wav");
}

TEST_F(MenuTest, TheFileMenuFollowsTheProject) {
  g_appPrefs.editing.legacyPathBehavior = 0;
  HMENU file = Popup(CMD_FILE_NEW);
  Open(file);
  EXPECT_TRUE(Grayed(file, CMD_FILE_CLOSE)) << "an untitled project without changes has nothing to close";
  EXPECT_FALSE(Grayed(file, CMD_FILE_SAVE)) << "new work can always be saved";
  // The flag alone counts as a change: the project is still untitled, yet Close becomes available.
  Project_SetMediaChangedFlag(App_CurrentProject, TRUE);
  Open(file);
  EXPECT_FALSE(Grayed(file, CMD_FILE_CLOSE));
  // With the legacy path behaviour the upload and movie items leave the menu.
  g_appPrefs.editing.legacyPathBehavior = 1;
  Open(file);
  // Compared with -1 because the item must be gone, not gray; Grayed would answer true in both
  // cases.
  EXPECT_EQ(GetMenuState(file, CMD_FILE_MAKE_MOVIE, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuState(file, CMD_FILE_UPLOAD, MF_BYCOMMAND), static_cast<UINT>(-1));
}

TEST_F(MenuTest, OptionsAreCheckedFromThePreferencesAndSnapItemsNeedSnapping) {
  HMENU options = Popup(CMD_OPTIONS_QUANTIZE_TO_FRAMES);
  ASSERT_NE(options, nullptr);
  // Both preferences start on, so turning snapping off is the one change between the two openings,
  // and Snap to Grid can show gray and checked together.
  g_appPrefs.editing.enableSnapping = 1;
  g_appPrefs.editing.snapToGrid = 1;
  Open(options);
  EXPECT_TRUE(Checked(options, CMD_OPTIONS_ENABLE_SNAPPING));
  EXPECT_FALSE(Grayed(options, CMD_OPTIONS_SNAP_TO_GRID));
  Send(CMD_OPTIONS_ENABLE_SNAPPING);  // through the dispatch, as the menu sends it
  Open(options);
  EXPECT_FALSE(Checked(options, CMD_OPTIONS_ENABLE_SNAPPING));
  EXPECT_TRUE(Grayed(options, CMD_OPTIONS_SNAP_TO_GRID));
  EXPECT_TRUE(Checked(options, CMD_OPTIONS_SNAP_TO_GRID)) << "grayed items keep their checks";
  Send(CMD_OPTIONS_BYPASS_ALL_AUDIO_FX);
  Open(options);
  EXPECT_TRUE(Checked(options, CMD_OPTIONS_BYPASS_ALL_AUDIO_FX));
  // The second send switches the bypass back off, so the setting ends as it was before the pair.
  Send(CMD_OPTIONS_BYPASS_ALL_AUDIO_FX);
  Open(options);
  EXPECT_FALSE(Checked(options, CMD_OPTIONS_BYPASS_ALL_AUDIO_FX));
}

// Customize Keyboard has nothing to do while the frame is busy: its item is
// grayed then, and the command opens no dialog.
TEST_F(MenuTest, CustomizeKeyboardIsGrayedWhileTheFrameIsBusy) {
  HMENU options = Popup(CMD_OPTIONS_QUANTIZE_TO_FRAMES);
  ASSERT_NE(options, nullptr);
  ASSERT_NE(GetMenuState(options, CMD_OPTIONS_CUSTOMIZE_KEYBOARD, MF_BYCOMMAND), static_cast<UINT>(-1));
  Open(options);
  EXPECT_FALSE(Grayed(options, CMD_OPTIONS_CUSTOMIZE_KEYBOARD));
  // Up to Frame_EndBusy there are EXPECT checks only: a failing ASSERT would leave the test with
  // the frame still busy.
  Frame_BeginBusy(Frame_GetContext());
  Open(options);
  EXPECT_TRUE(Grayed(options, CMD_OPTIONS_CUSTOMIZE_KEYBOARD));
  // Reset so that the count covers just the command sent next.
  keyboardDialogs = 0;
  EXPECT_EQ(Send(CMD_OPTIONS_CUSTOMIZE_KEYBOARD).result, S_FALSE);
  EXPECT_EQ(keyboardDialogs, 0);
  Frame_EndBusy(Frame_GetContext());
  Open(options);
  EXPECT_FALSE(Grayed(options, CMD_OPTIONS_CUSTOMIZE_KEYBOARD));
}

// The Edit menu's history items as each opening of the menu sets them:
// Undo and Redo name their step and keep their keys after it, Undo All needs
// a step to undo, Clear Edit History any step. Cleared with nothing in it,
// the history's command says it is empty.
TEST_F(MenuTest, TheHistoryItemsNameTheirStepsKeepTheirKeysAndGrayWithoutSteps) {
  constexpr int kFreeTextStep = 1111, kTrackAdded = 11;
  HMENU edit = Popup(CMD_EDIT_UNDO);
  ASSERT_NE(edit, nullptr);
  UndoBuffer_ClearHistory(App_CurrentProject);
  const tQZLIST* lists[kMainMenuKeyListCount];
  KeyMap_MainMenuLists(lists);
  const int listCount = kMainMenuKeyListCount;
  auto keysOf = [&](UINT id) {
    // The buffer starts zeroed for each call, so a command without keys yields an empty string.
    wchar_t keys[64] = {};
    QzApp_GetKeyNamesForCommand(keys, 64, lists, listCount, id);
    return std::wstring(keys);
  };
  // rfind at position 0 is a prefix test, so further keys may follow Ctrl+Z. It also makes sure
  // that the text comparisons below really include a key.
  ASSERT_EQ(keysOf(CMD_EDIT_UNDO).rfind(L"Ctrl+Z", 0), 0u) << "Undo's factory key";
  // Builds the expected item text. With Ctrl+Z as the only key, "Undo add track" becomes "Undo add
  // track\bCtrl+Z"; without keys there is no separator either.
  auto withKeys = [&](const wchar_t* text, UINT id) {
    const std::wstring keys = keysOf(id);
    return keys.empty() ? std::wstring(text) : std::wstring(text) + L'\b' + keys;
  };
  auto textOf = [&](UINT id) {
    wchar_t text[128] = {};
    GetMenuStringW(edit, id, text, 128, MF_BYCOMMAND);
    return std::wstring(text);
  };
  struct State {
    const char* what;
    // The undone steps are taken from those made, so redo can't exceed undo.
    int undo, redo;  // steps made, then steps undone
    const wchar_t* undoText;
    const wchar_t* redoText;
    bool undoAll, clear;
  };
  // In the last case one step is made and undone: nothing is left for Undo All, but the step
  // waiting for Redo still gives Clear Edit History something to clear.
  const State states[] = {
      {"an empty history", 0, 0, L"Can't Undo", L"Can't Redo", false, false},
      {"one step", 1, 0, L"Undo add track", L"Can't Redo", true, true},
      {"the step undone", 1, 1, L"Can't Undo", L"Redo add track", false, true},
  };
  for (const State& c : states) {
    UndoBuffer_ClearHistory(App_CurrentProject);
    for (int i = 0; i < c.undo; ++i) {
      QZTRACK* track = nullptr;
      // The text given here is what the menu shows after "Undo" or "Redo". The track is added and
      // recorded before UndoEnd so that it belongs to this step.
      ASSERT_TRUE(SUCCEEDED(UndoBegin(App_CurrentProject, kFreeTextStep, L"add track")));
      ASSERT_TRUE(SUCCEEDED(Project_AddTrack(&track, App_CurrentProject, QZTRACK_AUDIO, -1, nullptr, FALSE)));
      UndoRecordTrack(App_CurrentProject, track, kTrackAdded, 0);
      UndoMarkModified(App_CurrentProject);
      ASSERT_TRUE(SUCCEEDED(UndoEnd(App_CurrentProject, FALSE)));
    }
    if (c.redo) ASSERT_EQ(Undo_RunSteps(App_CurrentProject, CMD_EDIT_UNDO, c.redo, nullptr), S_OK) << c.what;
    // The second opening changes nothing in the history, so it would reveal keys lost or appended
    // twice when the text is set again.
    for (int opening = 0; opening < 2; ++opening) {  // the keys stay through every opening
      Open(edit, 1);
      EXPECT_EQ(textOf(CMD_EDIT_UNDO), withKeys(c.undoText, CMD_EDIT_UNDO)) << c.what;
      EXPECT_EQ(textOf(CMD_EDIT_REDO), withKeys(c.redoText, CMD_EDIT_REDO)) << c.what;
      // Relies on each case undoing none or all of its steps: with 2 made and 1 undone it would
      // expect a grayed Undo although one step remains.
      EXPECT_EQ(Grayed(edit, CMD_EDIT_UNDO), c.undo == 0 || c.redo > 0) << c.what;
      EXPECT_EQ(Grayed(edit, CMD_EDIT_UNDO_ALL), !c.undoAll) << c.what;
      EXPECT_EQ(Grayed(edit, CMD_EDIT_CLEAR_EDIT_HISTORY), !c.clear) << c.what;
    }
  }
  UndoBuffer_ClearHistory(App_CurrentProject);
  // Emptied so that exactly one message, the one from this command, is counted below.
  questions.clear();
  questionSubjects.clear();
  questionStyles.clear();
  EXPECT_EQ(Send(CMD_EDIT_CLEAR_EDIT_HISTORY).result, 1);
  ASSERT_EQ(questionSubjects.size(), 1u) << "nothing said the history is empty";
  EXPECT_EQ(questionSubjects[0], L"The Edit History for the project is already empty.");
  EXPECT_EQ(questionStyles[0], static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
}

TEST_F(MenuTest, TheGridMenuChecksTheStoredGridOnly) {
  HMENU grid = SubmenuWith(Popup(CMD_OPTIONS_QUANTIZE_TO_FRAMES), CMD_OPTIONS_SNAP_TO_RULER_MARKS);
  ASSERT_NE(grid, nullptr);
  // Each value is sent as a command and then compared with the item ids. From the second round on,
  // the check must also leave the item chosen before.
  for (UINT chosen : {32289u, 32286u, 32296u}) {
    Send(chosen);
    Open(grid);
    for (UINT id = CMD_GRID_FIRST; id <= CMD_GRID_LAST; ++id) {
      // Ids in the range without an item are skipped, because Checked would answer true for them.
      if (GetMenuState(grid, id, MF_BYCOMMAND) == static_cast<UINT>(-1)) continue;
      EXPECT_EQ(Checked(grid, id), id == chosen) << "chosen " << chosen << ", item " << id;
    }
  }
  // Written straight to the preference, not sent as a command: the check of the last chosen item
  // must go, which shows that the menu reads the stored grid.
  g_appPrefs.editing.gridSpacing = 12345;  // no item has this grid
  Open(grid);
  for (UINT id = CMD_GRID_FIRST; id <= CMD_GRID_LAST; ++id) {
    if (GetMenuState(grid, id, MF_BYCOMMAND) != static_cast<UINT>(-1)) EXPECT_FALSE(Checked(grid, id)) << id;
  }
}

TEST_F(MenuTest, TheEditingToolMenuChecksTheTimelinesToolOnly) {
  HMENU tools = SubmenuWith(Popup(CMD_EDIT_UNDO), CMD_EDIT_TOOL_NORMAL);
  ASSERT_NE(tools, nullptr);
  // Chosen from the menu and from the tool keys (next and previous tool).
  const struct {
    UINT command;
    UINT checked;
  } steps[] = {{CMD_EDIT_TOOL_SELECTION, CMD_EDIT_TOOL_SELECTION}, {CMD_EDIT_TOOL_ZOOM, CMD_EDIT_TOOL_ZOOM},
               {CMD_EDIT_TOOL_ENVELOPE, CMD_EDIT_TOOL_ENVELOPE}, {CMD_EDIT_TOOL_NEXT, CMD_EDIT_TOOL_SELECTION},
               {CMD_EDIT_TOOL_NORMAL, CMD_EDIT_TOOL_NORMAL}};
  for (const auto& step : steps) {
    Send(step.command);
    Open(tools);
    for (UINT id = CMD_EDIT_TOOL_FIRST; id <= CMD_EDIT_TOOL_LAST; ++id) {
      EXPECT_EQ(Checked(tools, id), id == step.checked) << "after " << step.command << ", item " << id;
      MENUITEMINFOW info{sizeof(info)};
      info.fMask = MIIM_FTYPE;
      // No id is skipped here, so each id from CMD_EDIT_TOOL_FIRST to CMD_EDIT_TOOL_LAST must have
      // an item.
      ASSERT_TRUE(GetMenuItemInfoW(tools, id, FALSE, &info));
      EXPECT_NE(info.fType & MFT_RADIOCHECK, 0u) << "item " << id << " is no radio item";
    }
  }
}

TEST_F(MenuTest, TheAudioEnvelopeMenuHasOneItemPerBusEachTimeItOpens) {
  HMENU envelopes = SubmenuWith(Popup(CMD_VIEW_TOOLBAR), CMD_VIEW_ENVELOPE_AUDIO_FIRST);
  ASSERT_NE(envelopes, nullptr);
  // Counted before the first opening, so it holds just the items that don't depend on buses.
  const int fixed = GetMenuItemCount(envelopes);
  // Set before App_NewProject, which gives the new project its buses by this preference.
  g_appPrefs.defaultBusCount = 3;
  ASSERT_EQ(App_NewProject(FALSE), S_OK);
  const int buses = Project_GetBusCount(App_CurrentProject);
  ASSERT_EQ(buses, 3);
  // The mask is 1 | 16 = 17. Bit 4 belongs to the item CMD_VIEW_ENVELOPE_BUS_A + 1.
  g_appPrefs.shownEnvelopeMask = 1u << 0 | 1u << 4;  // volume and the second bus
  for (int opening = 0; opening < 2; ++opening) {
    Open(envelopes);
    // Reopening must replace the bus items: with 3 buses the count stays at fixed + 3 and doesn't
    // grow to fixed + 6.
    ASSERT_EQ(GetMenuItemCount(envelopes), fixed + buses) << "opening " << opening;
  }
  EXPECT_TRUE(Checked(envelopes, CMD_VIEW_ENVELOPE_AUDIO_FIRST));
  EXPECT_FALSE(Checked(envelopes, CMD_VIEW_ENVELOPE_AUDIO_FIRST + 1));
  {
    wchar_t text[32];
    GetMenuStringW(envelopes, CMD_VIEW_ENVELOPE_BUS_A, text, 32, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"Bus &A");
    // The first bus item starts a new column, set off by a vertical line.
    EXPECT_TRUE(GetMenuState(envelopes, CMD_VIEW_ENVELOPE_BUS_A, MF_BYCOMMAND) & MF_MENUBARBREAK);
    EXPECT_TRUE(Checked(envelopes, CMD_VIEW_ENVELOPE_BUS_A + 1));
    EXPECT_FALSE(Checked(envelopes, CMD_VIEW_ENVELOPE_BUS_A));
  }
}

}  // namespace
