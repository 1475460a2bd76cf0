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
// The Internal page (the sheet opened with Shift held): its filter keeps the
// matching rows, text typed into a number is refused with a box and the value
// kept, a count above its range is held to it when the edit is left, and OK
// stores the held count; rows of our own metrics typed there (the mixer's
// bus-to-bus switch, the automation display's period) are stored and shown
// by the next run. Apply tells what the changes need: a restart
// preference the restart notice, the reopen preference the reopen notice,
// both only the restart notice; the program neither restarts nor stops.
// A new "Skin ID (0 to 9)" typed there reloads the skin's images at OK: the
// open track's header repaints from a skins file's header picture drawn
// anew meanwhile.
// A thousand random values stored under the preferences' names (of any type,
// numbers of any size, texts longer than their fields): the program starts,
// every page of the sheet opens without a box, and the program ends cleanly.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <random>

#include <string>
#include <vector>

#include "shell/tests/journeys/harness/internalpage.h"
#include "shell/tests/journeys/harness/listviewlines.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/prefs/prefsheetdriver.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/skins/skinfiles.h"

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

// A DWORD of the store or a time (eight bytes), or -1 when it is missing.
long long PrefsJourneyStoredValue(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPrefsJourneyApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  union {
    DWORD number;
    int64_t time;
  } value{};
  DWORD size = sizeof(value), type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS) return -1;
  if (type == REG_DWORD && size == sizeof(DWORD)) return static_cast<long long>(value.number);
  if (type == REG_BINARY && size == sizeof(int64_t)) return value.time;
  return -1;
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
// deleted, the new ones typed.
void TypeRecentFiles(RunningProgram& program, HWND page, const std::wstring& digits) {
  HWND edit = GetDlgItem(page, kRecentEdit);
  RECT r{};
  GetClientRect(edit, &r);
  program.Click(edit, {r.right / 2, r.bottom / 2});
  std::vector<WORD> keys{VK_END, VK_BACK, VK_BACK, VK_BACK};
  for (const wchar_t digit : digits) keys.push_back(static_cast<WORD>(digit));
  TapKeys(keys);
  program.WaitUntil([&] { return WindowText(edit) == digits; });
}

void PrefsJourneyClickButton(RunningProgram& program, HWND sheet, int id) {
  HWND button = GetDlgItem(sheet, id);
  RECT r{};
  GetClientRect(button, &r);
  program.Click(button, {r.right / 2, r.bottom / 2});
}

TEST(PreferencesJourney, OkStoresTheEditsCancelKeepsThemAndARestartShowsThem) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  PrefsJourneyDeleteStored(kOpenLastProject);
  PrefsJourneyDeleteStored(kPrefsJourneyRecentFiles);
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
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
    TypeRecentFiles(program, page, L"3");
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
    ASSERT_TRUE(again.StartIdle(L"")) << again.Failure();
    HWND sheet = PrefsJourneyOpenPreferences(again);
    ASSERT_NE(sheet, nullptr) << "no Preferences sheet; " << again.Failure();
    HWND page = PageOf(sheet);
    EXPECT_EQ(WindowText(GetDlgItem(page, kRecentEdit)), L"3");
    TypeRecentFiles(again, page, L"8");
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

// A recent-files count typed outside 1 to 9 is stored held to the range.
TEST(PreferencesJourney, ARecentFilesCountOutsideItsRangeIsStoredHeldToIt) {
  const KeyTreeSnapshot settings(L"");
  struct Typed {
    const wchar_t* digits;
    long long stored;
  };
  static constexpr Typed kTyped[] = {{L"0", 1}, {L"12", 9}, {L"9", 9}, {L"1", 1}};
  PrefsJourneyDeleteStored(kPrefsJourneyRecentFiles);
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  for (const Typed& typed : kTyped) {
    HWND sheet = PrefsJourneyOpenPreferences(program);
    ASSERT_NE(sheet, nullptr) << "no Preferences sheet; " << program.Failure();
    TypeRecentFiles(program, PageOf(sheet), typed.digits);
    PrefsJourneyClickButton(program, sheet, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
    ASSERT_STEP(program.WaitUntil([&] { return IsWindowEnabled(program.Frame()) != FALSE; }), program);
    program.AllowBoxes(false);
    EXPECT_EQ(PrefsJourneyStoredValue(kPrefsJourneyRecentFiles), typed.stored) << "typed " << Narrow(typed.digits);
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  PrefsJourneyDeleteStored(kPrefsJourneyRecentFiles);
}

TEST(PreferencesJourney, StoredFoldersThatAreGoneComeBackAsFoldersThatExist) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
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
    ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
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

// A stored projects folder that exists but takes no file (the system's
// process table, which no one writes in) comes back from a run of the
// program as the project root, the user's documents, while the legacy path
// behaviour is off.
TEST(PreferencesJourney, AStoredProjectsFolderThatTakesNoFileComesBackAsTheProjectRoot) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  constexpr wchar_t kProjectsFolder[] = L"10869", kLegacyPaths[] = L"11110";
  constexpr wchar_t kTakesNoFile[] = L"Z:\\proc\\";
  wchar_t documents[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents)));
  const std::wstring probe = std::wstring(kTakesNoFile) + L"journey probe";
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (GetFileAttributesW(kTakesNoFile) == INVALID_FILE_ATTRIBUTES || file != INVALID_HANDLE_VALUE)
    GTEST_SKIP() << "no folder here that takes no file";
  struct PutBack {
    const wchar_t* names[2];
    ~PutBack() {
      for (const wchar_t* name : names) DeleteStored(name);
    }
  } putBack{{kProjectsFolder, kLegacyPaths}};
  StoreText(kProjectsFolder, kTakesNoFile);
  StoreNumber(kLegacyPaths, 0);
  {
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredText(kProjectsFolder), std::wstring(documents) + L"\\");
}

std::wstring InternalLower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

TEST(PreferencesJourney, TheInternalPageFiltersRefusesTextInANumberAndStoresTheHeldCount) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  constexpr int kRows = 1082, kFilter = 1087, kValue = 1088;
  const std::wstring kRecentFilesRow = L"Maximum Recent Files in Menu";
  PrefsJourneyDeleteStored(kPrefsJourneyRecentFiles);
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  HWND sheet = nullptr;
  HWND page = OpenInternalPage(program, &sheet);
  ASSERT_NE(page, nullptr);
  HWND rows = GetDlgItem(page, kRows), filter = GetDlgItem(page, kFilter), value = GetDlgItem(page, kValue);
  auto count = [&] { return static_cast<int>(SendMessageW(rows, LVM_GETITEMCOUNT, 0, 0)); };
  const int all = count();
  ASSERT_GT(all, 100);

  // The filter: only rows whose names hold the text (and the separators between them).
  InternalClearEdit(program, filter);
  InternalTypeText(L"recent files");
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(filter) == L"recent files" && count() < all; }), program);
  int recentRow = -1;
  for (int row = 0; row < count(); ++row) {
    const std::wstring name = ListViewCellText(program, rows, row, 0);
    if (name == kRecentFilesRow) recentRow = row;
    if (!name.empty()) EXPECT_NE(InternalLower(name).find(L"recent files"), std::wstring::npos) << Narrow(name);
  }
  ASSERT_GE(recentRow, 0) << "no row for the recent files count";
  RECT rect{};
  rect.left = LVIR_LABEL;
  ASSERT_TRUE(program.AskRect(rows, LVM_GETITEMRECT, static_cast<WPARAM>(recentRow), &rect));
  for (int click = 0; click < 3 && WindowText(value) != L"6"; ++click) {
    program.Click(rows, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    program.WaitUntil([&] { return WindowText(value) == L"6"; }, 5000);
  }
  ASSERT_EQ(WindowText(value), L"6") << "the recent files row was not chosen";

  // Text in a number: refused with a box naming it when the edit is left, the value kept.
  InternalClearEdit(program, value);
  InternalTypeText(L"abc");
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(value) == L"abc"; }), program);
  HWND box = nullptr;
  auto boxShown = [&] {
    box = program.OpenBox();
    return box && box != sheet;
  };
  RECT f{};
  GetClientRect(filter, &f);
  for (int click = 0; click < 3 && !boxShown(); ++click) {
    program.Click(filter, {f.right / 2, f.bottom / 2});
    program.WaitUntil(boxShown, 5000);
  }
  ASSERT_TRUE(boxShown()) << "no box refused the text; " << program.Failure();
  EXPECT_NE(program.BoxText(box).find(L"abc is not a valid value"), std::wstring::npos)
      << Narrow(program.BoxText(box));
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(box) && WindowText(value) == L"6"; }), program)
      << Narrow(WindowText(value));

  // A count above its range: held to 9 when the edit is left, and stored at OK.
  InternalClearEdit(program, value);
  InternalTypeText(L"12");
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(value) == L"12"; }), program);
  InternalFocus(program, filter);
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(value) == L"9"; }), program) << Narrow(WindowText(value));
  EXPECT_EQ(ListViewCellText(program, rows, recentRow, 1), L"9");

  // The filter cleared: every row again.
  InternalClearEdit(program, filter);
  ASSERT_STEP(program.WaitUntil([&] { return count() == all; }), program) << count() << " rows of " << all;
  PrefsJourneyClickButton(program, sheet, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  // The sheet goes before the commit stores the block.
  program.WaitUntil([&] { return PrefsJourneyStoredValue(kPrefsJourneyRecentFiles) == 9; });
  EXPECT_EQ(PrefsJourneyStoredValue(kPrefsJourneyRecentFiles), 9);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  PrefsJourneyDeleteStored(kPrefsJourneyRecentFiles);
}

// A row of our own metrics typed on the Internal page: found by its filter
// and name showing `before`, typed, and stored under its metric.
struct InternalRowEdit {
  const wchar_t* filter;
  const wchar_t* name;
  const wchar_t* metric;
  const wchar_t* before;
  const wchar_t* typed;
  long long stored;
};

// The rows typed on the Internal page and OK clicked: in the store once the
// program ended, and the next run's Internal page shows them.
void ExpectTypedRowsSurviveARestart(const std::vector<InternalRowEdit>& edits) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  constexpr int kFilter = 1087, kValue = 1088;
  struct PutBack {
    const std::vector<InternalRowEdit>& rows;
    ~PutBack() {
      for (const InternalRowEdit& r : rows) PrefsJourneyDeleteStored(r.metric);
    }
  } putBack{edits};
  for (const InternalRowEdit& r : edits) PrefsJourneyDeleteStored(r.metric);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the run that types them" : "the next run");
    RunningProgram program;
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    HWND sheet = nullptr;
    HWND page = OpenInternalPage(program, &sheet);
    ASSERT_NE(page, nullptr);
    HWND value = GetDlgItem(page, kValue);
    for (const InternalRowEdit& r : edits) {
      SCOPED_TRACE(Narrow(r.name));
      const std::wstring shown = run == 0 ? r.before : r.typed;
      ASSERT_GE(InternalChooseRow(program, page, r.filter, r.name, shown), 0)
          << "no row showing " << Narrow(shown) << "; the edit shows " << Narrow(WindowText(value));
      if (run > 0) continue;
      InternalClearEdit(program, value);
      InternalTypeText(r.typed);
      ASSERT_STEP(program.WaitUntil([&] { return WindowText(value) == r.typed; }), program);
      InternalFocus(program, GetDlgItem(page, kFilter));  // the edit is left: the row takes the value
    }
    PrefsJourneyClickButton(program, sheet, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
    for (const InternalRowEdit& r : edits) EXPECT_EQ(PrefsJourneyStoredValue(r.metric), r.stored) << Narrow(r.name);
  }
}

// The mixer's and the transport's rows of our own metrics typed on the
// Internal page: the bus-to-bus switch off, the automation display's period
// at 200 ms and the pause after each recorded plug-in change at 25 ms are
// kept (11369, 11374, 11389) and the next run's Internal page shows them; so
// is the media's "Create Audio Proxy Files" switched off (11431).
TEST(PreferencesJourney, TheMixersBusToBusSwitchAndTheAutomationRowsTypedOnTheInternalPageSurviveARestart) {
  ExpectTypedRowsSurviveARestart({{L"bus to bus", L"Allow Bus to Bus Assignments", L"11369", L"1", L"0", 0},
                                  {L"automation gui", L"Automation GUI update period (ms)", L"11374", L"75", L"200", 200},
                                  {L"automation record", L"Automation record rate limiting (ms)", L"11389", L"-1", L"25", 25},
                                  {L"audio proxy", L"Create Audio Proxy Files", L"11431", L"1", L"0", 0}});
}

// The disk reader's and the read-ahead's rows typed on the Internal page
// (11480 to 11492 in the store): the reader's slots, its playback block size
// and its read switches, the read-ahead's window and strobe survive a restart.
TEST(PreferencesJourney, TheDiskReadersAndTheReadAheadsRowsTypedOnTheInternalPageSurviveARestart) {
  ExpectTypedRowsSurviveARestart(
      {{L"outstanding io", L"Reader Max Outstanding IO's", L"11480", L"32", L"8", 8},
       {L"reader buffer size", L"Reader buffer size (bytes)", L"11481", L"196608", L"65536", 65536},
       {L"overlappedio", L"Reader Disable OverlappedIO", L"11487", L"0", L"1", 1},
       {L"multiple audio reads", L"Allow multiple audio reads per stream", L"11488", L"0", L"1", 1},
       {L"engine read ahead", L"Engine read ahead milliseconds", L"11490", L"1000", L"1500", 1500},
       {L"preroll strobe", L"Audio preroll strobe (mS)", L"11492", L"100", L"50", 50}});
}

// The transport's, the engine's meter and read rows and the time code input's
// rows of our own metrics typed on the Internal page: the transport length's
// "Play past end of project" and "Min project display length" (11371, 11372,
// times in 100 ns), threaded read scheduling, the RMS VU meter mode and the VU
// meter type (11360 to 11362), the time code input's offset, its full-frame
// switch and the quarter frames it locks after (11375 to 11377) are kept and
// the next run's Internal page shows them; so are the kernel mixer's effects
// per graph, meter peak sample size and grouping of effects with the buses
// (11432 to 11434).
TEST(PreferencesJourney, TheTransportEngineAndTimeCodeInputRowsTypedOnTheInternalPageSurviveARestart) {
  ExpectTypedRowsSurviveARestart({{L"play past end", L"Play past end of project", L"11371", L"20000000", L"15000000", 15000000},
                                  {L"min project display", L"Min project display length", L"11372", L"1200000000",
                                   L"600000000", 600000000},
                                  {L"threaded read", L"Use threaded read scheduling", L"11360", L"1", L"0", 0},
                                  {L"rms vu", L"RMS VU Meter Mode", L"11361", L"1", L"0", 0},
                                  {L"vu meter type", L"VU Meter Type", L"11362", L"0", L"1", 1},
                                  {L"mtc input offset", L"MTC Input Offset", L"11375", L"0", L"36000000000", 36000000000LL},
                                  {L"ignore ff", L"MTC Input Ignore FF Msgs", L"11376", L"0", L"1", 1},
                                  {L"quarterframe to lock", L"MTC Input QuarterFrame to Lock", L"11377", L"8", L"16", 16},
                                  {L"fx per graph", L"Max number of FX per Graph", L"11432", L"32", L"64", 64},
                                  {L"peak sample", L"Meter Peak Sample size", L"11433", L"512", L"256", 256},
                                  {L"groupfx", L"GroupFxWithBuses", L"11434", L"0", L"1", 1}});
}

// "Boost track buffer thread priority (requires restart)" turned off on the
// Internal page: OK tells that it takes effect at the next start, and the
// switch is stored (11365, a metric of ours).
TEST(PreferencesJourney, TheBoostSwitchTypedOnTheInternalPageTellsOfTheRestart) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  constexpr int kFilter = 1087, kValue = 1088;
  constexpr wchar_t kBoostMetric[] = L"11365";
  const std::wstring restart = L"One or more of the changed preferences take effect the next time you start the program.";
  struct PutBack {
    ~PutBack() { PrefsJourneyDeleteStored(L"11365"); }
  } putBack;
  PrefsJourneyDeleteStored(kBoostMetric);
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND sheet = nullptr;
  HWND page = OpenInternalPage(program, &sheet);
  ASSERT_NE(page, nullptr);
  HWND value = GetDlgItem(page, kValue);
  ASSERT_GE(InternalChooseRow(program, page, L"boost track", L"Boost track buffer thread priority (requires restart)", L"1"),
            0)
      << "the edit shows " << Narrow(WindowText(value));
  InternalClearEdit(program, value);
  InternalTypeText(L"0");
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(value) == L"0"; }), program);
  InternalFocus(program, GetDlgItem(page, kFilter));  // the edit is left: the row takes the value
  PrefsJourneyClickButton(program, sheet, IDOK);
  HWND box = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    box = program.OpenBox();
    return box && box != sheet && program.BoxText(box).find(restart) != std::wstring::npos;
  }),
              program)
      << "no restart notice; " << (box ? Narrow(program.BoxText(box)) : std::string("no box"));
  program.ClickBoxButton(box, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(box) && !IsWindow(sheet); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(PrefsJourneyStoredValue(kBoostMetric), 0);
}

// The new-bus pan rows typed on the Internal page: each is held to its range
// when the edit is left (the centre level's top is +12 dB, 4.0) and stored at
// OK as the 32 bits of its number, where the next new bus reads them.
TEST(PreferencesJourney, TheNewBusPanRowsTypedOnTheInternalPageAreHeldToTheirRangesAndStored) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  constexpr int kFilter = 1087, kValue = 1088;
  struct Row {
    const wchar_t* name;
    const wchar_t* metric;
    const wchar_t* before;
    const wchar_t* typed;
    const wchar_t* held;
    float stored;
  };
  const Row edits[] = {{L"New Bus Pan X", L"10641", L"0", L"-0.5", L"-0.5", -0.5f},
                       {L"New Bus Pan Y", L"10642", L"0", L"-3", L"-1", -1.0f},
                       {L"New Bus Centre Level", L"10643", L"1", L"9", L"4", 4.0f}};
  const StoreSnapshot snapshot;
  for (const Row& r : edits) DeleteStored(r.metric);
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND sheet = nullptr;
  HWND page = OpenInternalPage(program, &sheet);
  ASSERT_NE(page, nullptr);
  HWND value = GetDlgItem(page, kValue);
  for (const Row& r : edits) {
    SCOPED_TRACE(Narrow(r.name));
    ASSERT_GE(InternalChooseRow(program, page, L"new bus", r.name, r.before), 0)
        << "no row showing " << Narrow(r.before) << "; the edit shows " << Narrow(WindowText(value));
    InternalClearEdit(program, value);
    InternalTypeText(r.typed);
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(value) == r.typed; }), program);
    InternalFocus(program, GetDlgItem(page, kFilter));  // the edit is left: the row takes the value
    ASSERT_STEP(program.WaitUntil([&] { return WindowText(value) == r.held; }), program) << Narrow(WindowText(value));
  }
  PrefsJourneyClickButton(program, sheet, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  for (const Row& r : edits) {
    DWORD bits = 0;
    std::memcpy(&bits, &r.stored, sizeof bits);
    EXPECT_EQ(StoredNumber(r.metric), long(bits)) << Narrow(r.name);
  }
}

TEST(PreferencesJourney, ANewSkinIdTypedOnTheInternalPageRepaintsTheTrackHeadersFromTheReloadedSkin) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  constexpr int kFilter = 1087, kValue = 1088;
  constexpr uint32_t kFirst = 0x30A060, kSecond = 0xA03060;
  constexpr size_t kHeaderPixels = 500;  // some hundreds of pixels of a header's background at the least
  StoreSnapshot snapshot;
  const std::wstring folder = WorkFolder(L"skinid header");
  const std::wstring skins = folder + L"skins.ini", picture = folder + L"header.bmp";
  ASSERT_TRUE(WriteSolidBitmap(picture, 32, 32, kFirst));
  ASSERT_TRUE(WriteBytes(skins, "[Colors]\r\n[Icons]\r\nTrackHeader=header.bmp\r\nSelectedTrackHeader=header.bmp\r\n"));
  StoreNumber(L"11379", 1);  // "Use Skins File"
  StoreText(L"11058", skins.c_str());
  DeleteStored(L"10136");    // "Skin ID (0 to 9)" at its default
  RunningProgram program;
  ASSERT_TRUE(program.Start(L"\"" + MediaFolder() + L"tone.wav\"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND view = program.FindChild(L"UlvoFerrantInc_TrackView");
  ASSERT_NE(view, nullptr) << program.Failure();
  Picture before, after;
  ASSERT_STEP(ReadWindowUntil(program, view, [&](const Picture& p) { return p.Count(kFirst) > kHeaderPixels; }, &before),
              program)
      << before.Count(kFirst) << " pixels of the skin's header";
  ASSERT_TRUE(WriteSolidBitmap(picture, 32, 32, kSecond));

  HWND sheet = nullptr;
  HWND page = OpenInternalPage(program, &sheet);
  ASSERT_NE(page, nullptr);
  HWND value = GetDlgItem(page, kValue);
  ASSERT_GE(InternalChooseRow(program, page, L"skin id", L"Skin ID (0 to 9)", L"1"), 0)
      << "the edit shows " << Narrow(WindowText(value));
  InternalClearEdit(program, value);
  InternalTypeText(L"0");
  ASSERT_STEP(program.WaitUntil([&] { return WindowText(value) == L"0"; }), program);
  InternalFocus(program, GetDlgItem(page, kFilter));  // the edit is left: the row takes the value
  EXPECT_EQ(before.Count(kSecond), 0u);
  PrefsJourneyClickButton(program, sheet, IDOK);
  ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
  ASSERT_STEP(ReadWindowUntil(program, view, [&](const Picture& p) { return p.Count(kFirst) == 0 && p.Count(kSecond) > kHeaderPixels; },
                              &after),
              program)
      << before.Count(kFirst) << " pixels of the first picture before, " << after.Count(kFirst) << " and "
      << after.Count(kSecond) << " of the second after";
  EXPECT_EQ(StoredNumber(L"10136"), 0);
  program.AllowBoxes(false);
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save changes") != std::wstring::npos ? IDNO : 0; });
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(skins.c_str());
  DeleteFileW(picture.c_str());
}

TEST(PreferencesJourney, ApplyTellsOfARestartOrAReopenedProjectAndBothTogetherOnlyOfTheRestart) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  constexpr wchar_t kMediaDatabase[] = L"10828", kPulldownRemoval[] = L"10727";
  constexpr int kRowMediaDatabase = 8, kRowPulldownRemoval = 14, kApply = 0x3021;
  const std::wstring restart = L"One or more of the changed preferences take effect the next time you start the program.";
  const std::wstring reopen = L"One or more of the changed preferences take effect the next time you open the project.";
  struct PutBack {
    ~PutBack() {
      PrefsJourneyDeleteStored(L"10828");
      PrefsJourneyDeleteStored(L"10727");
    }
  } putBack;
  PrefsJourneyDeleteStored(kMediaDatabase);
  PrefsJourneyDeleteStored(kPulldownRemoval);
  struct Case {
    const char* name;
    std::vector<int> rows;
    const std::wstring* notice;
    long long storedMediaDatabase, storedPulldownRemoval;  // -1: not stored (the default)
  };
  // Both switches are on by default: turned off, then on again.
  const Case cases[] = {
      {"the media database, a restart preference", {kRowMediaDatabase}, &restart, 0, -1},
      {"the pulldown removal, the reopen preference", {kRowPulldownRemoval}, &reopen, 0, 0},
      {"both: only the restart notice", {kRowPulldownRemoval, kRowMediaDatabase}, &restart, -1, -1},
  };
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND sheet = PrefsJourneyOpenPreferences(program);
    ASSERT_NE(sheet, nullptr) << "no Preferences sheet; " << program.Failure();
    HWND checks = GetDlgItem(PageOf(sheet), kCheckList);
    auto checked = [&](int row) {
      return ((SendMessageW(checks, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK) >> 12) - 1) != 0;
    };
    InternalFocus(program, checks);
    // Each row chosen with the keys from the first and its switch turned with Space.
    for (int row : c.rows) {
      const bool was = checked(row);
      TapKeys({VK_HOME});
      TapKeys(std::vector<WORD>(static_cast<size_t>(row), VK_DOWN));
      TapKeys({VK_SPACE});
      ASSERT_STEP(program.WaitUntil([&] { return checked(row) != was; }), program) << "row " << row;
    }
    PrefsJourneyClickButton(program, sheet, kApply);
    HWND box = nullptr;
    ASSERT_STEP(program.WaitUntil([&] {
      box = program.OpenBox();
      return box && box != sheet;
    }),
                program);
    const std::wstring text = program.BoxText(box);  // its title, its buttons and its text
    EXPECT_EQ(text.substr(text.rfind(L" | ") + 3), *c.notice) << Narrow(text);
    program.ClickBoxButton(box, IDOK);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(box); }), program);
    // One notice: the sheet is the only box left, and the program runs on.
    ASSERT_STEP(program.WaitUntil([&] { return IsWindowEnabled(GetDlgItem(sheet, kApply)) == FALSE; }), program);
    EXPECT_EQ(program.OpenBox(), sheet) << "a second box";
    PrefsJourneyClickButton(program, sheet, IDCANCEL);
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(sheet); }), program);
    EXPECT_EQ(WaitForSingleObject(program.Process(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the program ended";
    // What Apply made live is stored once the sheet is gone (a switch back at its default leaves the store).
    ASSERT_STEP(program.WaitUntil([&] {
      return PrefsJourneyStoredValue(kMediaDatabase) == c.storedMediaDatabase &&
             PrefsJourneyStoredValue(kPulldownRemoval) == c.storedPulldownRemoval;
    }),
                program)
        << PrefsJourneyStoredValue(kMediaDatabase) << " " << PrefsJourneyStoredValue(kPulldownRemoval);
  }
  program.AllowBoxes(false);
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

// `count` random values under names of the preferences' metric range (the
// block's version word and the switch that resets them all at start-up
// aside): numbers of 32 and 64 bits, short binaries
// and texts up to 400 characters, each of a random type.
void StoreRandomValues(unsigned seed, int count) {
  constexpr DWORD kFirstMetric = 10001, kLastMetric = 11400;
  std::mt19937 rng(seed);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kPrefsJourneyApplicationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  const DWORD types[] = {REG_DWORD, REG_QWORD, REG_BINARY, REG_SZ};
  const uint32_t edges[] = {0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 65536u};
  constexpr DWORD kResetOnStartup = 10067;
  for (int i = 0; i < count; ++i) {
    const DWORD metric = kFirstMetric + rng() % (kLastMetric - kFirstMetric + 1);
    if (metric == kResetOnStartup) continue;
    const std::wstring name = std::to_wstring(metric);
    const DWORD type = types[rng() % 4];
    std::vector<BYTE> data;
    if (type == REG_SZ) {
      std::wstring text(rng() % 401, L' ');
      for (wchar_t& c : text) c = static_cast<wchar_t>(0x20 + rng() % 0x5F);
      data.assign(reinterpret_cast<const BYTE*>(text.c_str()), reinterpret_cast<const BYTE*>(text.c_str() + text.size() + 1));
    } else {
      const size_t size = type == REG_DWORD ? 4 : type == REG_QWORD ? 8 : rng() % 25;
      for (size_t b = 0; b < size; ++b) data.push_back(static_cast<BYTE>(rng()));
      if (type == REG_DWORD && rng() % 2) {
        const uint32_t edge = edges[rng() % 6];
        memcpy(data.data(), &edge, 4);
      }
    }
    RegSetValueExW(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  }
  RegCloseKey(key);
}

// The type of a stored value, or REG_NONE when it is not there.
DWORD StoredType(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPrefsJourneyApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return REG_NONE;
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) type = REG_NONE;
  RegCloseKey(key);
  return type;
}

void StoreRaw(const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPrefsJourneyApplicationKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

TEST(PreferencesJourney, AThousandRandomStoredValuesStartTheProgramAndEveryPageOpens) {
  const KeyTreeSnapshot settings(L"");  // the settings, ports and window settings its runs keep put back as they came
  constexpr int kRandomValues = 1000;
  const StoreSnapshot kept;
  for (unsigned seed : {1u, 2u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    kept.Restore();
    StoreThisVersionsBlock();
    StoreRandomValues(seed, kRandomValues);
    // Beside them, a count above its range, a number stored as text and the
    // welcome screen asked for at start-up (not built: no box for it).
    const DWORD twelve = 12, on = 1;
    StoreRaw(kPrefsJourneyRecentFiles, REG_DWORD, &twelve, sizeof twelve);
    StoreRaw(L"11113", REG_DWORD, &on, sizeof on);
    StoreRaw(L"10059", REG_SZ, L"abc", sizeof L"abc");
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(L""))
        << "seed " << seed << ": " << program.Failure();
    EXPECT_EQ(program.OpenBox(), nullptr) << "seed " << seed << ": a box at start-up: " << Narrow(program.BoxText(program.OpenBox()));
    HWND sheet = OpenPreferences(program, true);
    ASSERT_NE(sheet, nullptr) << "seed " << seed << ": no Preferences sheet; " << program.Failure();
    const int count = TabCount(sheet);
    for (int tab = 0; tab < count; ++tab) {
      ASSERT_TRUE(ClickTab(program, sheet, tab)) << "seed " << seed << ", tab " << tab << "; " << program.Failure();
      HWND box = program.OpenBox();
      ASSERT_TRUE(box == sheet) << "seed " << seed << ", tab " << tab << " opened a box: " << Narrow(program.BoxText(box));
    }
    ASSERT_STEP(CloseSheet(program, sheet, IDCANCEL), program) << "seed " << seed;
    program.AllowBoxes(false);
    EXPECT_EQ(program.Close(), 0u) << "seed " << seed << ": " << program.Failure();
    // What the program kept of them: the count held to its range, the text
    // not taken for the number (the default, which leaves the store).
    EXPECT_EQ(PrefsJourneyStoredValue(kPrefsJourneyRecentFiles), 9) << "seed " << seed;
    EXPECT_NE(StoredType(L"10059"), static_cast<DWORD>(REG_SZ)) << "seed " << seed;
  }
}

}  // namespace
}  // namespace journey
