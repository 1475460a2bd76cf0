// Options > Preferences end to end: the menu opened with Alt+O and its last
// item chosen with the keys, a switch of the General page's check list
// clicked with the mouse and the recent-files count typed, OK; the values
// are read back from the registry while the program runs and after it
// ended, and the program started again shows them. A second session's edit
// ended with Cancel leaves the registry as it was. The frame takes no input
// while the sheet is open and takes it again once the sheet closed.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/keyinput.h"
#include "shell/tests/journeys/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

// The program's settings store (the user's "Application" key) and the values
// of the two preferences the journey edits: open the last project at
// start-up, the recent-files count.
constexpr wchar_t kPrefsJourneyApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr wchar_t kOpenLastProject[] = L"10004";
constexpr wchar_t kPrefsJourneyRecentFiles[] = L"10070";
constexpr wchar_t kSheetTitle[] = L"Preferences";
constexpr int kCheckList = 1082, kRecentEdit = 1450;

// A DWORD of the store, or -1 when it is missing.
long long PrefsJourneyStoredValue(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPrefsJourneyApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD value = 0, size = sizeof(value), type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long long>(value) : -1;
}

void PrefsJourneyDeleteStored(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPrefsJourneyApplicationKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

HWND PageOf(HWND sheet) { return FindWindowExW(sheet, nullptr, L"#32770", nullptr); }

// Options > Preferences with the keys: Alt+O, Up to the menu's last item, Enter.
HWND PrefsJourneyOpenPreferences(RunningProgram& program) {
  program.AllowBoxes(true);  // the sheet is a dialog of the program's
  program.PressKeys({VK_MENU, 'O'});
  TapKeys({VK_UP, VK_RETURN});
  HWND sheet = nullptr;
  program.WaitUntil([&] {
    sheet = program.FindOwnWindow(kSheetTitle);
    return sheet && IsWindowVisible(sheet) && PageOf(sheet) && GetDlgItem(PageOf(sheet), kRecentEdit);
  });
  return sheet;
}

// Replaces the recent-files count: a click into the edit, the old digits
// deleted, the new one typed.
void TypeRecentFiles(RunningProgram& program, HWND page, WORD digit) {
  HWND edit = GetDlgItem(page, kRecentEdit);
  RECT r{};
  GetClientRect(edit, &r);
  program.Click(edit, {r.right / 2, r.bottom / 2});
  TapKeys({VK_END, VK_BACK, VK_BACK, VK_BACK, digit});
  program.WaitUntil([&] { return WindowText(edit) == std::wstring(1, static_cast<wchar_t>(digit)); });
}

void PrefsJourneyClickButton(RunningProgram& program, HWND sheet, int id) {
  HWND button = GetDlgItem(sheet, id);
  RECT r{};
  GetClientRect(button, &r);
  program.Click(button, {r.right / 2, r.bottom / 2});
}

TEST(PreferencesJourney, OkStoresTheEditsCancelKeepsThemAndARestartShowsThem) {
  PrefsJourneyDeleteStored(kOpenLastProject);
  PrefsJourneyDeleteStored(kPrefsJourneyRecentFiles);
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    HWND sheet = PrefsJourneyOpenPreferences(program);
    ASSERT_NE(sheet, nullptr) << "no Preferences sheet; " << program.Failure();
    HWND page = PageOf(sheet);
    EXPECT_EQ(WindowText(GetDlgItem(page, kRecentEdit)), L"6");
    // The sheet runs in the program's modal loop: the frame takes no input meanwhile.
    EXPECT_FALSE(IsWindowEnabled(program.Frame())) << "the frame took input under the sheet";
    // The first switch of the list (open the last project at start-up, on
    // by default): its check box is at the row's left edge; a click a busy
    // program did not take is made again.
    HWND checks = GetDlgItem(page, kCheckList);
    auto firstChecked = [&] {
      return ((SendMessageW(checks, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK) >> 12) - 1) != 0;
    };
    for (int click = 0; click < 3 && firstChecked(); ++click) {
      program.Click(checks, {10, 8});
      program.WaitUntil([&] { return !firstChecked(); }, 5000);
    }
    ASSERT_FALSE(firstChecked()) << "the first switch was not cleared";
    TypeRecentFiles(program, page, '3');
    PrefsJourneyClickButton(program, sheet, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
    ASSERT_STEP(program.WaitUntil([&] { return IsWindowEnabled(program.Frame()) != FALSE; }), program);
    // OK stored the block at once.
    EXPECT_EQ(PrefsJourneyStoredValue(kOpenLastProject), 0);
    EXPECT_EQ(PrefsJourneyStoredValue(kPrefsJourneyRecentFiles), 3);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(PrefsJourneyStoredValue(kOpenLastProject), 0);
  EXPECT_EQ(PrefsJourneyStoredValue(kPrefsJourneyRecentFiles), 3);
  {
    RunningProgram again;
    ASSERT_TRUE(again.Start(L"")) << again.Failure();
    ASSERT_STEP(again.WaitForStatus(L"Init Complete"), again);
    ASSERT_STEP(again.WaitForStatus(L"Idle"), again);
    HWND sheet = PrefsJourneyOpenPreferences(again);
    ASSERT_NE(sheet, nullptr) << "no Preferences sheet; " << again.Failure();
    HWND page = PageOf(sheet);
    EXPECT_EQ(WindowText(GetDlgItem(page, kRecentEdit)), L"3");
    TypeRecentFiles(again, page, '8');
    PrefsJourneyClickButton(again, sheet, IDCANCEL);
    ASSERT_STEP(again.WaitUntil([&] { return !IsWindow(sheet); }), again);
    EXPECT_EQ(PrefsJourneyStoredValue(kPrefsJourneyRecentFiles), 3);
    again.AllowBoxes(false);
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  EXPECT_EQ(PrefsJourneyStoredValue(kPrefsJourneyRecentFiles), 3);
  PrefsJourneyDeleteStored(kOpenLastProject);
  PrefsJourneyDeleteStored(kPrefsJourneyRecentFiles);
}

}  // namespace
}  // namespace journey
