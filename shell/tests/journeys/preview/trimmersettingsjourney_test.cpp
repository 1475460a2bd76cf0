// The Trimmer window's splitter through a restart of tavro.exe: the Trimmer
// shown (View > Trimmer when it is not), its splitter bar dragged up with the
// mouse; the program closed stores the strip's height in the settings store
// (metric 11026) and, started again, shows the strip as high as it was left.
// And the rows' relative heights chosen with the Trimmer's keys are stored
// (metric 10472) and kept by the next run.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kTrimmerSettingsJourneyApplicationKey[] = L"Software\\Tavro Raz\\10.0\\Application";
constexpr wchar_t kSplitterOffset[] = L"11026";
constexpr WPARAM kViewTrimmer = 32220;  // View > Trimmer
constexpr wchar_t kTrimmerPaneClass[] = L"Tavro.Class.Trimmer";
constexpr wchar_t kStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kSplitterGrab = 3;  // pixels above the strip: on the 6-pixel bar
constexpr int kDragUp = 30;
constexpr int kPollsHeld = 5;

long long TrimmerSettingsJourneyStoredValue(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kTrimmerSettingsJourneyApplicationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD value = 0, size = sizeof(value), type = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long long>(static_cast<int32_t>(value)) : -1;
}

void TrimmerSettingsJourneyDeleteStored(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kTrimmerSettingsJourneyApplicationKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
}

// The pane's strip: its top and height in the pane's client coordinates.
struct StripPlace {
  int top = -1, height = -1;
};
StripPlace PlaceOf(HWND pane) {
  StripPlace place;
  HWND strip = FindWindowExW(pane, nullptr, kStripClass, nullptr);
  if (!strip) return place;
  RECT r{}, client{};
  GetWindowRect(strip, &r);
  MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&r), 2);
  GetClientRect(pane, &client);
  place.top = r.top;
  place.height = client.bottom - r.top;
  return place;
}

// The Trimmer pane, shown with View > Trimmer when the program did not show it.
HWND ShowTrimmer(RunningProgram& program) {
  HWND pane = program.FindChild(kTrimmerPaneClass);
  if (!pane || !IsWindowVisible(pane)) {
    PostMessageW(program.Frame(), WM_COMMAND, kViewTrimmer, 0);
    program.WaitUntil([&] { return (pane = program.FindChild(kTrimmerPaneClass)) != nullptr && IsWindowVisible(pane); });
  }
  // The strip sits under the video monitor once the pane has its size; the
  // docking layout may still move it for a while after the window shows, so
  // the place is taken once it has held for a few polls.
  StripPlace last;
  int heldPolls = 0;
  program.WaitUntil([&] {
    if (!pane) return false;
    const StripPlace now = PlaceOf(pane);
    heldPolls = now.top == last.top && now.height == last.height ? heldPolls + 1 : 0;
    last = now;
    return now.top > kDragUp + 2 * kSplitterGrab && heldPolls >= kPollsHeld;
  });
  return pane;
}

// True when the pointer put at the point of the pane would reach the pane
// itself (not a box, tooltip or floating window above it).
bool PaneIsUnder(HWND pane, POINT at) {
  ClientToScreen(pane, &at);
  return WindowFromPoint(at) == pane;
}

TEST(TrimmerSettingsJourney, TheSplitterIsWhereTheUserLeftItAfterARestart) {
  TrimmerSettingsJourneyDeleteStored(kSplitterOffset);
  int leftHeight = 0;
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
    HWND pane = ShowTrimmer(program);
    ASSERT_NE(pane, nullptr) << "no Trimmer window; " << program.Failure();
    const StripPlace before = PlaceOf(pane);
    ASSERT_GT(before.top, kDragUp + 2 * kSplitterGrab) << "no video monitor above the strip";
    RECT client{};
    GetClientRect(pane, &client);
    const int x = client.right / 2;
    const POINT grab{x, before.top - kSplitterGrab};
    ASSERT_STEP(program.WaitUntil([&] { return PaneIsUnder(pane, grab); }), program)
        << "another window lies over the splitter bar";
    program.Drag(pane, POINT{x, before.top - kSplitterGrab}, POINT{x, before.top - kSplitterGrab - kDragUp});
    ASSERT_STEP(program.WaitUntil([&] { return PlaceOf(pane).height == before.height + kDragUp; }), program)
        << "the strip is " << PlaceOf(pane).height << " high, was " << before.height;
    leftHeight = PlaceOf(pane).height;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  const long long stored = TrimmerSettingsJourneyStoredValue(kSplitterOffset);
  EXPECT_GT(stored, 0) << "the splitter was stored when the program ended";
  {
    RunningProgram again;
    ASSERT_TRUE(again.StartIdle(L"")) << again.Failure();
    HWND pane = ShowTrimmer(again);
    ASSERT_NE(pane, nullptr) << "no Trimmer window; " << again.Failure();
    EXPECT_TRUE(again.WaitUntil([&] { return PlaceOf(pane).height == leftHeight; }))
        << "the strip is " << PlaceOf(pane).height << " high after the restart, was left " << leftHeight;
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  EXPECT_EQ(TrimmerSettingsJourneyStoredValue(kSplitterOffset), stored) << "an unchanged splitter stores the same";
  TrimmerSettingsJourneyDeleteStored(kSplitterOffset);
}

constexpr wchar_t kRelativeHeights[] = L"10472";
constexpr wchar_t kClip[] = L"clip.dv";

// The clip dropped onto the Trimmer, which shows it in its strip with the
// keys given to the strip.
HWND OpenClipInTrimmer(RunningProgram& program, HWND pane) {
  RECT area{};
  GetClientRect(pane, &area);
  if (program.DropFiles(pane, {area.right / 2, area.bottom / 2}, {MediaFolder() + kClip}) != S_OK) return nullptr;
  HWND history = GetDlgItem(pane, 1210);
  HWND strip = FindWindowExW(pane, nullptr, kStripClass, nullptr);
  if (!history || !strip) return nullptr;
  if (!program.WaitUntil([&] { return SendMessageW(history, CB_GETCURSEL, 0, 0) > 0; })) return nullptr;
  RECT r{};
  GetClientRect(strip, &r);
  program.Click(strip, {r.right / 2, r.bottom / 2});
  return program.WaitUntil([&] { return program.FocusWindow() == strip; }) ? strip : nullptr;
}

TEST(TrimmerSettingsJourney, TheRowHeightsTheKeysChoseAreKeptAcrossARestart) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  TrimmerSettingsJourneyDeleteStored(kRelativeHeights);
  {
    RunningProgram program;
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(program.Start(L"")) << program.Failure();
    ASSERT_STEP(program.WaitForStatus(L"Idle"), program);
    HWND pane = ShowTrimmer(program);
    ASSERT_NE(pane, nullptr) << program.Failure();
    HWND strip = OpenClipInTrimmer(program, pane);
    ASSERT_NE(strip, nullptr) << "the clip is not in the Trimmer; " << program.Failure();
    // Ctrl+Shift+Down twice: from the video row taller to the audio row taller.
    program.PressKeysHere({VK_CONTROL, VK_SHIFT, VK_DOWN});
    program.PressKeysHere({VK_CONTROL, VK_SHIFT, VK_DOWN});
    // The keys are taken in order: once the start box's editor (Ctrl+G) is up
    // the two before it have been; Escape closes it.
    program.PressKeysHere({VK_CONTROL, 'G'});
    HWND edit = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (edit = FindWindowExW(strip, nullptr, L"Edit", nullptr)) != nullptr; }),
                program)
        << "no time-box editor";
    program.PressKeysHere({VK_ESCAPE});
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(edit); }), program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(TrimmerSettingsJourneyStoredValue(kRelativeHeights), 2) << "the audio row taller is stored when the program ends";
  {
    RunningProgram again;
    again.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    ASSERT_TRUE(again.Start(L"")) << again.Failure();
    ASSERT_STEP(again.WaitForStatus(L"Idle"), again);
    HWND pane = ShowTrimmer(again);
    ASSERT_NE(pane, nullptr) << again.Failure();
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  EXPECT_EQ(TrimmerSettingsJourneyStoredValue(kRelativeHeights), 2) << "the next run started with the kept heights and kept them";
  TrimmerSettingsJourneyDeleteStored(kRelativeHeights);
}

}  // namespace
}  // namespace journey
