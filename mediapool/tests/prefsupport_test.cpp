// The preference pages' support routines on dialogs of the pages' controls:
// the recent-files count held to 1..9, full-screen modes on one display, the
// RAM preview cap of a memory size, and the projects folder falling back to
// writable folders.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>

#include "persistence/tests/undo_fixture.h"
#include "mediapool/prefs/prefsupport.h"
#include "ui/dialogtemplatebuilder.h"

namespace {

// Answering TRUE to WM_INITDIALOG lets the dialog manager set the first focus; FALSE for the rest
// leaves them to its default handling.
INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Owns one modeless dialog for the length of a test: the constructor creates it from a template
// built in memory and the destructor destroys it, so a copy would destroy the same window twice.
// No message loop runs; the tests reach the controls by sending messages and calling the support
// routines directly. If creation fails, the handle is null.
struct PageDialog {
  DialogTemplateBuilder builder{WS_POPUP | WS_CAPTION, 200, 120, L"Page"};
  HWND dialog = nullptr;
  PageDialog() {
    builder.Add(L"Button", L"Recent", kPrefsRecentFilesBox, BS_AUTOCHECKBOX, 5, 5, 60, 10);
    builder.Add(L"Edit", L"", kPrefsRecentFilesEdit, WS_BORDER, 5, 20, 30, 12);
    builder.Add(UPDOWN_CLASSW, L"", kPrefsRecentFilesSpin, 0, 36, 20, 10, 12);
    builder.Add(L"ComboBox", L"", kPrefsFullScreenDevices, CBS_DROPDOWNLIST, 5, 40, 80, 50);
    builder.Add(L"ComboBox", L"", kPrefsFullScreenResolutions, CBS_DROPDOWNLIST, 90, 40, 80, 50);
    builder.Add(L"Button", L"Full", kPrefsFullScreenBox, BS_AUTOCHECKBOX, 5, 60, 40, 10);
    builder.Add(L"Button", L"Playback", kPrefsFullScreenPlayback, BS_AUTORADIOBUTTON, 5, 72, 40, 10);
    builder.Add(L"Button", L"Always", kPrefsFullScreenAlways, BS_AUTORADIOBUTTON, 50, 72, 40, 10);
    builder.Add(L"Button", L"Depth", kPrefsFullScreenCurrentDepth, BS_AUTOCHECKBOX, 95, 72, 40, 10);
    dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), builder.Template(), nullptr, Quiet, 0);
  }
  ~PageDialog() { DestroyWindow(dialog); }
};

TEST(PrefsSupport, RecentFilesAreHeldToOneToNine) {
  PageDialog page;
  ASSERT_NE(page.dialog, nullptr);
  PrefsPageSettings s;
  Prefs_InitRecentFilesControls(&s, page.dialog);
  EXPECT_EQ(GetDlgItemInt(page.dialog, kPrefsRecentFilesEdit, nullptr, FALSE), 6u);
  struct Case {
    const wchar_t* typed;
    int stored;
  };
  // One settings object goes through all four rows, so 4 has to replace the 9 stored before it.
  // "-3" has to land on the low end: taken as a huge unsigned number it would be held to 9 instead
  // of 1.
  for (const Case& c : {Case{L"0", 1}, Case{L"-3", 1}, Case{L"12", 9}, Case{L"4", 4}}) {
    SetDlgItemTextW(page.dialog, kPrefsRecentFilesEdit, c.typed);
    Prefs_ApplyRecentFiles(page.dialog, &s);
    EXPECT_EQ(s.maxRecentFiles, c.stored) << testing::PrintToString(std::wstring(c.typed));
  }
  // The end of a spinner scroll takes the typed number, held to the range.
  SetDlgItemTextW(page.dialog, kPrefsRecentFilesEdit, L"15");
  // The loop left 4 in the settings, so the 9 checked next can only come from this call reading
  // "15" out of the edit.
  Prefs_OnRecentFilesSpin(&s, SB_ENDSCROLL, GetDlgItem(page.dialog, kPrefsRecentFilesSpin), page.dialog);
  EXPECT_EQ(s.maxRecentFiles, 9);
  EXPECT_EQ(s.changed, 1);
}

// The Editing page's spinners take their edits, ranges and default
// positions, and its three lists their three rows, twice in a row too; a
// spinner without its edit is left alone.
TEST(PrefsSupport, EditingControlsTakeTheirRangesDefaultsAndRows) {
  DialogTemplateBuilder builder{WS_POPUP | WS_CAPTION, 200, 160, L"Editing"};
  struct Spinner {
    WORD spinner, edit;
    int maximum, position;
  };
  // Each row gives the spinner, its edit, the top of its range and its starting position; the
  // bottom is 0 for all three.
  const Spinner spinners[] = {{kPrefsStillSpin, kPrefsStillEdit, 60000, 5000},
                              {kPrefsOverlapSpin, kPrefsOverlapEdit, 60000, 1000},
                              {kPrefsEnvelopeFadeSpin, kPrefsEnvelopeFadeEdit, 5000, 50}};
  short y = 5;
  for (const Spinner& sp : spinners) {
    builder.Add(L"Edit", L"", sp.edit, WS_BORDER, 5, y, 30, 12);
    builder.Add(UPDOWN_CLASSW, L"", sp.spinner, 0, 36, y, 10, 12);
    y = static_cast<short>(y + 15);
  }
  // After three rows of 15 units from 5, y is 50 here; the lists follow at 65, 80 and 95.
  builder.Add(UPDOWN_CLASSW, L"", kPrefsCdGapSpin, 0, 36, y, 10, 12);  // its edit is missing
  for (WORD list : {kPrefsOverlapAlignList, kPrefsEnvelopeFadeAlignList, kPrefsShuttleSpeedList}) {
    y = static_cast<short>(y + 15);
    builder.Add(L"ComboBox", L"", list, CBS_DROPDOWNLIST, 5, y, 80, 50);
  }
  HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), builder.Template(), nullptr, Quiet, 0);
  ASSERT_NE(dialog, nullptr);
  Prefs_InitEditingControls(dialog);
  Prefs_InitEditingControls(dialog);
  for (const Spinner& sp : spinners) {
    HWND spinner = GetDlgItem(dialog, sp.spinner);
    // Both start at -1, a value no row expects, so a spinner that fails to fill them in cannot
    // pass as having a low end of 0.
    int low = -1, high = -1;
    SendMessageW(spinner, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 0) << sp.spinner;
    EXPECT_EQ(high, sp.maximum) << sp.spinner;
    EXPECT_EQ(SendMessageW(spinner, UDM_GETPOS32, 0, 0), sp.position) << sp.spinner;
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spinner, UDM_GETBUDDY, 0, 0)), GetDlgItem(dialog, sp.edit)) << sp.spinner;
  }
  // For the spinner without an edit only the high end is checked: anything but 4500 counts as left
  // alone.
  int low = -1, high = -1;
  SendDlgItemMessageW(dialog, kPrefsCdGapSpin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_NE(high, 4500) << "a spinner without its edit was set up";
  // The setup ran twice, so a routine that added its rows without emptying the list first would
  // show 6 here.
  for (WORD list : {kPrefsOverlapAlignList, kPrefsEnvelopeFadeAlignList, kPrefsShuttleSpeedList})
    EXPECT_EQ(SendDlgItemMessageW(dialog, list, CB_GETCOUNT, 0, 0), 3) << list;
  // The only early return after creation is the one for a null dialog, so this line is reached
  // whenever there is a window to destroy.
  DestroyWindow(dialog);
}

TEST(PrefsSupport, OneDisplayMeansFullScreenDuringPlaybackOnly) {
  PageDialog page;
  SendDlgItemMessageW(page.dialog, kPrefsFullScreenDevices, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Display 1"));
  // The returned index is used for both the item data and the selection, so the size and depth
  // belong to the row that is selected.
  const LRESULT at = SendDlgItemMessageW(page.dialog, kPrefsFullScreenResolutions, CB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(L"1280 x 720"));
  SendDlgItemMessageW(page.dialog, kPrefsFullScreenResolutions, CB_SETITEMDATA, at, Prefs_ResolutionData(1280, 720, 32));
  SendDlgItemMessageW(page.dialog, kPrefsFullScreenResolutions, CB_SETCURSEL, at, 0);
  PrefsPageSettings s;
  // The settings start out at odds with the controls: mode 2 with a single display listed, and 16
  // bits against a selected row of 32. The update has to bring the mode down to 1, check the
  // playback button, disable the other one, and take width, height and depth from the selected
  // row's data.
  s.fullScreenDisplay = 1;
  s.fullScreenMode = 2;
  s.fullScreenBits = 16;
  Prefs_UpdateFullScreenControls(&s, page.dialog);
  EXPECT_EQ(s.fullScreenMode, 1);
  EXPECT_EQ(IsDlgButtonChecked(page.dialog, kPrefsFullScreenPlayback), BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page.dialog, kPrefsFullScreenAlways)));
  EXPECT_EQ(s.fullScreenWidth, 1280u);
  EXPECT_EQ(s.fullScreenHeight, 720u);
  EXPECT_EQ(s.fullScreenBits, 32u);
  EXPECT_EQ(Prefs_FindComboItem(page.dialog, kPrefsFullScreenResolutions, Prefs_ResolutionData(1280, 720, 32)), 0);
  // No row carries 7 as its data, and a failed search gives -1, which cannot be mistaken for the
  // first row's index 0.
  EXPECT_EQ(Prefs_FindComboItem(page.dialog, kPrefsFullScreenResolutions, 7), -1);
}

TEST(PrefsSupport, RamPreviewCapAndWritableProjectsFolder) {
  struct Case {
    uint32_t memory, cap;
  };
  // 1024 and 300 give a quarter of the memory, 256 and 75. The quarter of 2048 is 512, held to
  // 350; the quarter of 128 is 32, raised to 64. 512 gives 64 and not its quarter of 128, so a
  // plain quarter held to 64..350 would fail this table.
  for (const Case& c : {Case{512, 64}, Case{1024, 256}, Case{2048, 350}, Case{8192, 350}, Case{300, 75}, Case{128, 64}})
    EXPECT_EQ(Prefs_RamPreviewCapFor(c.memory), c.cap) << c.memory;
  // This cap takes no memory size from the test, so only its limits can be checked.
  const uint32_t cap = Prefs_DefaultMaxRamPreview();
  EXPECT_GE(cap, 64u);
  EXPECT_LE(cap, 350u);

  ScratchFolder program(L"tavro-prefs-");
  PrefsPageSettings s;
  // The test needs this folder to be absent; if it existed and were writable, the path would stay
  // as it is and the fallback would go untested.
  wchar_t path[MAX_PATH] = L"Q:\\no\\such\\folder";
  Prefs_ValidateProjectsFolder(path, MAX_PATH, s, nullptr, program.Path().c_str());
  EXPECT_EQ(std::wstring(path), program.Path() + L"\\");
  // Without the legacy behaviour the default project folder comes first.
  s.legacyPathBehavior = 0;
  // The test does not create this folder itself. With null for the program folder, it is the only
  // fallback offered to the call below.
  const std::wstring made = program.Path() + L"\\Projects";
  // The call before left a usable folder in the buffer, so a missing one has to be put back or no
  // fallback would be needed.
  lstrcpynW(path, L"Q:\\gone", MAX_PATH);
  Prefs_ValidateProjectsFolder(path, MAX_PATH, s, made.c_str(), nullptr);
  EXPECT_EQ(std::wstring(path), made + L"\\");
  RemoveDirectoryW(made.c_str());
  // A writable folder stays.
  lstrcpynW(path, program.Path().c_str(), MAX_PATH);
  // With both fallbacks null the path has to survive on its own merit, and it comes back exactly
  // as given: the trailing backslash is expected only on a folder that was substituted.
  Prefs_ValidateProjectsFolder(path, MAX_PATH, s, nullptr, nullptr);
  EXPECT_EQ(std::wstring(path), program.Path());
  Prefs_IsJapaneseLocaleInstalled();  // answers from the system's list without failing
}

}  // namespace
