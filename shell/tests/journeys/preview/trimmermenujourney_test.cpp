// The Trimmer's context menu: a WAV file dropped on the Trimmer and the
// strip right-clicked gives the menu, whose Media Properties opens the
// media's properties sheet naming the file; cancelled, the file stays in
// the Trimmer. Its Auto-Save Markers switch is the General page's "save
// trimmer regions and markers with the media file" (on for a new user):
// picked from the same menu it goes off, and is stored off for the next start.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr WPARAM kTrimmerMenuViewTrimmer = 32220;  // View > Trimmer
constexpr wchar_t kTrimmerMenuPaneClass[] = L"Tavro.Class.Trimmer";
constexpr wchar_t kTrimmerMenuStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kTrimmerMenuHistoryCombo = 1210;
constexpr int kMediaPageFileName = 1550;  // the media page's file name
constexpr wchar_t kTrimmerMenuApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr wchar_t kAutoSaveMarkersValue[] = L"10315";

bool TrimmerMenuUp() {
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu && IsWindowVisible(menu);
}

// The program's shown properties sheet, or null.
HWND PropertiesSheet(const RunningProgram& program) {
  struct Look {
    DWORD process;
    HWND found;
  } look{GetProcessId(program.Process()), nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* l = reinterpret_cast<Look*>(param);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t cls[16] = {}, title[64] = {};
        GetClassNameW(window, cls, 16);
        GetWindowTextW(window, title, 64);
        if (process == l->process && IsWindowVisible(window) && wcscmp(cls, L"#32770") == 0 &&
            wcsstr(title, L"Properties")) {
          l->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&look));
  return look.found;
}

std::wstring TextOf(HWND window) {
  wchar_t text[260] = {};
  if (window) GetWindowTextW(window, text, 260);
  return text;
}

// The stored auto-save switch: its value, or -1 when none is stored.
int StoredAutoSave() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kTrimmerMenuApplicationKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return -1;
  DWORD value = 0, size = sizeof(value), type = 0;
  const LONG read = RegQueryValueExW(key, kAutoSaveMarkersValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS ? static_cast<int>(value) : -1;
}

void ForgetAutoSave() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kTrimmerMenuApplicationKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, kAutoSaveMarkersValue);
  RegCloseKey(key);
}

struct AutoSaveForgotten {
  AutoSaveForgotten() { ForgetAutoSave(); }
  ~AutoSaveForgotten() { ForgetAutoSave(); }
};

// The Trimmer shown with the WAV file dropped on it; its strip, or null.
HWND TrimmerWithFile(RunningProgram& program, const std::wstring& file) {
  HWND pane = program.FindChild(kTrimmerMenuPaneClass);
  if (!pane || !IsWindowVisible(pane)) {
    PostMessageW(program.Frame(), WM_COMMAND, kTrimmerMenuViewTrimmer, 0);
    if (!program.WaitUntil([&] {
          return (pane = program.FindChild(kTrimmerMenuPaneClass)) != nullptr && IsWindowVisible(pane);
        }))
      return nullptr;
  }
  RECT area{};
  GetClientRect(pane, &area);
  if (program.DropFiles(pane, {area.right / 2, area.bottom / 2}, {file}) != S_OK) return nullptr;
  HWND history = GetDlgItem(pane, kTrimmerMenuHistoryCombo);
  HWND strip = FindWindowExW(pane, nullptr, kTrimmerMenuStripClass, nullptr);
  if (!strip || !program.WaitUntil([&] { return SendMessageW(history, CB_GETCURSEL, 0, 0) > 0; })) return nullptr;
  return strip;
}

// The strip's menu, right-clicked in the middle of its rows, then the item's key.
bool PickFromMenu(RunningProgram& program, HWND strip, WORD key) {
  RECT r{};
  GetClientRect(strip, &r);
  const POINT at{r.right / 2, r.bottom / 2};
  if (!program.WaitUntil([&] {
        if (TrimmerMenuUp()) return true;
        program.RightClick(strip, at);
        return program.WaitUntil(TrimmerMenuUp, 3000);
      }))
    return false;
  TapKeys({key});
  return true;
}

TEST(TrimmerMenuJourney, MediaPropertiesOfTheStripsMenuShowsTheFilesSheet) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring work = WorkFolder(L"TrimmerMenu");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.Start(L"")) << program.Failure();
  ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
  HWND strip = TrimmerWithFile(program, tone);
  ASSERT_NE(strip, nullptr) << "the WAV file is not in the Trimmer; " << program.Failure();

  ASSERT_STEP(PickFromMenu(program, strip, 'R'), program) << "no menu on the Trimmer's strip";  // Media P&roperties...
  HWND sheet = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (sheet = PropertiesSheet(program)) != nullptr; }), program)
      << "Media Properties opened no properties sheet";
  HWND name = nullptr;
  ASSERT_STEP(program.WaitUntil([&] {
    name = FindControl(sheet, kMediaPageFileName);
    return name && TextOf(name).find(L"tone") != std::wstring::npos;
  }),
              program)
      << "the sheet does not name the Trimmer's file: \"" << (name ? "" : "(no name box)") << "\"";
  PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
  ASSERT_STEP(program.WaitUntil([&] { return PropertiesSheet(program) == nullptr; }), program)
      << "the sheet stayed after Cancel";
  HWND pane = program.FindChild(kTrimmerMenuPaneClass);
  EXPECT_GT(SendMessageW(GetDlgItem(pane, kTrimmerMenuHistoryCombo), CB_GETCURSEL, 0, 0), 0)
      << "the file left the Trimmer";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

TEST(TrimmerMenuJourney, AutoSaveMarkersPickedOffFromTheMenuIsStoredOffForTheNextStart) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const AutoSaveForgotten forgotten;
  const std::wstring work = WorkFolder(L"TrimmerMenuAutoSave");
  const std::wstring tone = work + L"tone.wav";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"tone.wav").c_str(), tone.c_str(), FALSE));
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    HWND strip = TrimmerWithFile(program, tone);
    ASSERT_NE(strip, nullptr) << "the WAV file is not in the Trimmer; " << program.Failure();
    ASSERT_STEP(PickFromMenu(program, strip, 'A'), program) << "no menu on the Trimmer's strip";  // &Auto-Save Markers
    ASSERT_STEP(program.WaitUntil([] { return !TrimmerMenuUp(); }), program) << "the menu stayed up";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredAutoSave(), 0) << "Auto-Save Markers picked off from the menu was not kept";
}

}  // namespace
}  // namespace journey
