// The Trimmer window's toolbar customised in tavro.exe and kept through a
// restart: the Trimmer shown (View > Trimmer when it is not), a double click
// after its buttons opens the toolbar's customise dialog, "Show Video
// Monitor" (not on the toolbar at first) is added there and the dialog
// closed; the program closed and started again shows the button, and a click
// on it hides the video monitor: the strip moves up under the header, as
// the menu's command does.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr WPARAM kTrimmerToolbarJourneyViewTrimmer = 32220;  // View > Trimmer
constexpr UINT kShowVideoMonitor = 33077;
constexpr wchar_t kTrimmerToolbarJourneyTrimmerPaneClass[] = L"Tavro.Class.Trimmer";
constexpr wchar_t kTrimmerToolbarJourneyStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kToolbarLayout[] = L"3940";    // the toolbar's stored layout
constexpr wchar_t kVideoMonitorShown[] = L"11013";
constexpr int kToolbarId = 1263;
constexpr int kAvailableList = 201;  // the system customise dialog's list of buttons to add
constexpr int kAddButton = IDOK;
constexpr int kCloseButton = IDCANCEL;
constexpr int kTrimmerToolbarJourneyPollsHeld = 5;

// The size of a binary value of the program's settings key, 0 when it is not there.
DWORD StoredBytes(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Tavro Raz\\10.0\\Application", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  DWORD type = 0, size = 0;
  const LONG read = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_BINARY ? size : 0;
}

// True when the pointer put at the point of the window would reach the window
// itself (not a box, tooltip or floating window above it).
bool Uncovered(HWND window, POINT at) {
  ClientToScreen(window, &at);
  return WindowFromPoint(at) == window;
}

HWND TrimmerToolbarJourneyShowTrimmer(RunningProgram& program) {
  HWND pane = program.FindChild(kTrimmerToolbarJourneyTrimmerPaneClass);
  if (!pane || !IsWindowVisible(pane)) {
    PostMessageW(program.Frame(), WM_COMMAND, kTrimmerToolbarJourneyViewTrimmer, 0);
    program.WaitUntil([&] { return (pane = program.FindChild(kTrimmerToolbarJourneyTrimmerPaneClass)) != nullptr && IsWindowVisible(pane); });
  }
  return pane;
}

HWND ToolbarOf(HWND pane) { return pane ? GetDlgItem(pane, kToolbarId) : nullptr; }

// The strip's top in the pane, once the docking layout has held it for a few polls.
int SettledStripTop(RunningProgram& program, HWND pane) {
  int last = -1, held = 0;
  program.WaitUntil([&] {
    HWND strip = FindWindowExW(pane, nullptr, kTrimmerToolbarJourneyStripClass, nullptr);
    if (!strip) return false;
    RECT r{};
    GetWindowRect(strip, &r);
    MapWindowPoints(nullptr, pane, reinterpret_cast<POINT*>(&r), 2);
    held = r.top == last ? held + 1 : 0;
    last = r.top;
    return held >= kTrimmerToolbarJourneyPollsHeld;
  });
  return last;
}

// The customise dialog of the program, when it shows one.
HWND CustomiseDialog(const RunningProgram& program) {
  HWND box = program.OpenBox();
  return box && GetDlgItem(box, kAvailableList) ? box : nullptr;
}

// The item of the dialog's list that adds the command: each item's data is
// the dialog's record of the button (in the program's memory), whose first
// member is the button as the toolbar takes it.
int AvailableItem(const RunningProgram& program, HWND dialog, UINT command) {
  HWND list = GetDlgItem(dialog, kAvailableList);
  for (int i = 0, n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
    const LRESULT data = SendMessageW(list, LB_GETITEMDATA, i, 0);
    TBBUTTON button{};
    SIZE_T read = 0;
    if (data && data != LB_ERR &&
        ReadProcessMemory(program.Process(), reinterpret_cast<const void*>(data), &button, sizeof(button), &read) &&
        read == sizeof(button) && static_cast<UINT>(button.idCommand) == command && !(button.fsStyle & BTNS_SEP))
      return i;
  }
  return -1;
}

void ClickControl(HWND control, POINT at) {
  const LPARAM where = MAKELPARAM(at.x, at.y);
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, where);
  PostMessageW(control, WM_LBUTTONUP, 0, where);
}

TEST(TrimmerToolbarJourney, AButtonAddedToTheToolbarIsThereAfterARestartAndRunsItsCommand) {
  DeleteStored(kToolbarLayout);
  StoreNumber(kVideoMonitorShown, 1);
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
    HWND pane = TrimmerToolbarJourneyShowTrimmer(program);
    ASSERT_NE(pane, nullptr) << "no Trimmer window; " << program.Failure();
    HWND toolbar = ToolbarOf(pane);
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(SendMessageW(toolbar, TB_COMMANDTOINDEX, kShowVideoMonitor, 0), -1) << "the button is there at first";
    SettledStripTop(program, pane);

    program.AllowBoxes(true);
    RECT client{};
    GetClientRect(toolbar, &client);
    const POINT after{client.right - 3, client.bottom / 2};
    ASSERT_STEP(program.WaitUntil([&] { return Uncovered(toolbar, after); }), program)
        << "another window lies over the toolbar";
    program.DoubleClick(toolbar, after);
    HWND dialog = nullptr;
    ASSERT_STEP(program.WaitUntil([&] { return (dialog = CustomiseDialog(program)) != nullptr; }), program)
        << "no customise dialog after a double click on the toolbar";
    const int item = AvailableItem(program, dialog, kShowVideoMonitor);
    ASSERT_GE(item, 0) << "the dialog does not offer Show Video Monitor";
    // The list scrolled to the item, as the user scrolls to it (the system
    // carries the list box's own rectangle question between processes).
    HWND list = GetDlgItem(dialog, kAvailableList);
    SendMessageW(list, LB_SETTOPINDEX, item, 0);
    RECT r{};
    ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r)), LB_ERR);
    ASSERT_GT(r.bottom, r.top);
    const POINT onItem{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ASSERT_STEP(program.WaitUntil([&] { return Uncovered(list, onItem); }), program) << "the item is covered";
    program.Click(list, onItem);
    ASSERT_STEP(program.WaitUntil([&] {
      return SendMessageW(GetDlgItem(dialog, kAvailableList), LB_GETCURSEL, 0, 0) == item;
    }), program);
    ClickControl(GetDlgItem(dialog, kAddButton), POINT{4, 4});
    ASSERT_STEP(program.WaitUntil([&] { return SendMessageW(toolbar, TB_COMMANDTOINDEX, kShowVideoMonitor, 0) >= 0; }),
                program)
        << "the button is not on the toolbar after Add";
    ClickControl(GetDlgItem(dialog, kCloseButton), POINT{4, 4});
    ASSERT_STEP(program.WaitUntil([&] { return !IsWindow(dialog); }), program);
    program.AllowBoxes(false);
    EXPECT_GT(StoredBytes(kToolbarLayout), 0u) << "the layout was not stored";
    program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  {
    RunningProgram again;
    ASSERT_TRUE(again.StartIdle(L"")) << again.Failure();
    HWND pane = TrimmerToolbarJourneyShowTrimmer(again);
    ASSERT_NE(pane, nullptr) << "no Trimmer window; " << again.Failure();
    HWND toolbar = ToolbarOf(pane);
    ASSERT_NE(toolbar, nullptr);
    ASSERT_GE(SendMessageW(toolbar, TB_COMMANDTOINDEX, kShowVideoMonitor, 0), 0)
        << "the added button is gone after the restart";
    const int withMonitor = SettledStripTop(again, pane);
    RECT button{};
    ASSERT_TRUE(again.AskRect(toolbar, TB_GETRECT, kShowVideoMonitor, &button));
    ASSERT_GT(SendMessageW(toolbar, TB_ISBUTTONCHECKED, kShowVideoMonitor, 0), 0) << "the monitor is shown";
    const POINT on{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ASSERT_STEP(again.WaitUntil([&] { return Uncovered(toolbar, on); }), again) << "another window lies over the button";
    again.Click(toolbar, on);
    ASSERT_STEP(again.WaitUntil([&] { return SendMessageW(toolbar, TB_ISBUTTONCHECKED, kShowVideoMonitor, 0) == 0; }),
                again)
        << "the button did not turn the video monitor off";
    const int without = SettledStripTop(again, pane);
    EXPECT_LT(without, withMonitor) << "the strip did not move up into the monitor's place";
    EXPECT_EQ(again.Close(), 0u) << again.Failure();
  }
  DeleteStored(kToolbarLayout);
  DeleteStored(kVideoMonitorShown);
}

}  // namespace
}  // namespace journey
