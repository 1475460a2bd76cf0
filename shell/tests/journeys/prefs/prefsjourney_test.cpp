// Options > Preferences end to end: the menu opened with Alt+O and its last
// item chosen with the keys, a switch of the General page's check list
// clicked with the mouse and the recent-files count typed, OK; the values
// are read back from the registry while the program runs and after it
// ended, and the program started again shows them. A second session's edit
// ended with Cancel leaves the registry as it was. The frame takes no input
// while the sheet is open and takes it again once the sheet closed. Stored
// folders that are gone come back as folders that exist: the General page
// shows the program's own temporary files folder and its free space, and the
// store keeps the replacements; an audio editor that is gone is forgotten.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "shell/tests/journeys/keyinput.h"
#include "shell/tests/journeys/runningprogram.h"
#include "shell/tests/journeys/settingsstore.h"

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

TEST(PreferencesJourney, StoredFoldersThatAreGoneComeBackAsFoldersThatExist) {
  constexpr wchar_t kTempFolder[] = L"10061", kLastProjectFolder[] = L"11035", kProjectsFolder[] = L"10869";
  constexpr wchar_t kSoundEditor[] = L"11191";
  constexpr int kTempFolderEdit = 1316, kTempFolderSpace = 1454;
  wchar_t local[MAX_PATH] = {}, documents[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, local)));
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents)));
  const std::wstring ownTemp = std::wstring(local) + L"\\Tavro Raz\\10.0";
  // The store is put back however the journey ends: the journeys after it meet no gone folders.
  struct PutBack {
    const wchar_t* names[4];
    ~PutBack() {
      for (const wchar_t* name : names) DeleteStored(name);
    }
  } putBack{{kTempFolder, kLastProjectFolder, kProjectsFolder, kSoundEditor}};
  StoreText(kTempFolder, L"C:\\gone temporary files");
  StoreText(kLastProjectFolder, L"C:\\gone projects\\last");
  StoreText(kProjectsFolder, L"");
  StoreText(kSoundEditor, L"C:\\gone audio editor\\TONMELD90.EXE");
  StoreNumber(L"10000", 408);  // this version's block: the stored values are loaded, not reset
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Init Complete"), program);
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    HWND sheet = PrefsJourneyOpenPreferences(program);
    ASSERT_NE(sheet, nullptr) << "no Preferences sheet; " << program.Failure();
    HWND page = PageOf(sheet);
    EXPECT_EQ(WindowText(GetDlgItem(page, kTempFolderEdit)), ownTemp);
    EXPECT_FALSE(WindowText(GetDlgItem(page, kTempFolderSpace)).empty()) << "no free space shown for the folder";
    PrefsJourneyClickButton(program, sheet, IDCANCEL);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredText(kTempFolder), ownTemp);
  EXPECT_EQ(StoredText(kLastProjectFolder), documents);
  EXPECT_EQ(StoredText(kProjectsFolder), documents);
  EXPECT_EQ(StoredText(kSoundEditor), L"") << "an audio editor that is gone (and none registered) is forgotten";
  EXPECT_NE(GetFileAttributesW(ownTemp.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

}  // namespace
}  // namespace journey
