// How far the timeline's bus rows scroll, as the stored "Bus Track Ruler
// Height" (metric 10657) has it: with View > Audio Bus Tracks on and three
// buses inserted below the master, the rows' pane is left at its least
// height and the wheel is turned toward the user with Ctrl held over the
// rows (a row a notch). The rows scroll as if their area were that
// preference's height tall whenever the pane is shorter: with the factory 70
// pixels the last bus row comes up to the top of the rows; with a stored 240
// the rows stop with the second bus row there (the last row stays below, in
// the page), and a notch back brings the first bus row up.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace busrulerheight {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kRulerStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kRulerBusRowsShown[] = L"10663";  // View > Audio Bus Tracks
constexpr wchar_t kRulerOpenLastProject[] = L"10004";
constexpr wchar_t kRulerHeightPref[] = L"10657";    // "Bus Track Ruler Height"
constexpr LONG kRulerSplitterItem = 2;       // the bus rows' item of the splitter above them
constexpr LONG kRulerFirstBusIconItem = 16;  // the bus rows' item of the master row's bus icon
constexpr int kRulerBusesInserted = 3;
constexpr int kRulerRows = kRulerBusesInserted + 1;  // the master's row and the buses'
constexpr int kRulerNotchesDown = 5;  // more than there are rows
constexpr int kRulerIntoThePane = 8;  // below the splitter's band, over the rows
constexpr LONG kRulerLeastIconWidth = 4;  // narrower, the icon is not laid out yet

struct RulerCase {
  const char* name;
  long stored;         // the stored preference; -1 none (the factory 70)
  int topAfterDown;    // the row at the top once turned toward the user
  int topAfterOneUp;   // and after one notch back
};

// A mouse input at the window's client point (moving the pointer there).
INPUT RulerMouseAt(HWND window, POINT at, DWORD flags) {
  ClientToScreen(window, &at);
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = std::max(1, GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1);
  const int height = std::max(1, GetSystemMetrics(SM_CYVIRTUALSCREEN) - 1);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = MulDiv(at.x - left, 65535, width);
  in.mi.dy = MulDiv(at.y - top, 65535, height);
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  return in;
}

// The wheel turned at `at` of the window with Ctrl held, `notches` in one
// turn (positive toward the user), through the system's input queue.
void RulerTurnWithCtrl(RunningProgram& program, HWND window, POINT at, int notches) {
  INPUT wheel = RulerMouseAt(window, at, MOUSEEVENTF_WHEEL);
  wheel.mi.mouseData = static_cast<DWORD>(-notches * WHEEL_DELTA);
  std::vector<INPUT> input = {RulerMouseAt(window, at, 0), KeyInput(VK_CONTROL, false), wheel,
                              KeyInput(VK_CONTROL, true)};
  SetForegroundWindow(program.Frame());
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
  WaitForInputIdle(program.Process(), 1000);
}

// The top of the bus icon of the row (0 the master's), in the strip's
// coordinates; false while it is not laid out.
bool RulerIconTop(RunningProgram& program, HWND strip, int row, LONG* top) {
  RECT box{kRulerFirstBusIconItem + row, 0, 0, 0};
  if (!program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &box) || box.right - box.left < kRulerLeastIconWidth)
    return false;
  *top = box.top;
  return true;
}

// The row whose icon stands where the master's stood unscrolled (the row at
// the top of the bus rows), or -1.
int RulerTopRow(RunningProgram& program, HWND strip, LONG unscrolledTop) {
  for (int row = 0; row < kRulerRows; ++row) {
    LONG top = 0;
    if (RulerIconTop(program, strip, row, &top) && top == unscrolledTop) return row;
  }
  return -1;
}

std::string RulerTops(RunningProgram& program, HWND strip) {
  std::string text;
  for (int row = 0; row < kRulerRows; ++row) {
    LONG top = 0;
    text += " " + (RulerIconTop(program, strip, row, &top) ? std::to_string(top) : std::string("-"));
  }
  return text;
}

class BusRulerHeightJourney : public ::testing::TestWithParam<RulerCase> {};

TEST_P(BusRulerHeightJourney, TheStoredHeightIsThePageTheBusRowsScrollBy) {
  const RulerCase& c = GetParam();
  const StoreSnapshot snapshot;
  StoreNumber(kRulerBusRowsShown, 1);
  StoreNumber(kRulerOpenLastProject, 0);
  if (c.stored >= 0) StoreNumber(kRulerHeightPref, static_cast<DWORD>(c.stored));
  else DeleteStored(kRulerHeightPref);
  const std::wstring work = WorkFolder(L"bus ruler height");
  const std::wstring made = work + L"made.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(made))) << program.Failure();
  HWND strip = program.FindChild(kRulerStripClass);
  ASSERT_NE(strip, nullptr);
  SetForegroundWindow(program.Frame());
  // Insert > Audio Bus, three times.
  for (int i = 0; i < kRulerBusesInserted; ++i) PostMessageW(program.Frame(), WM_COMMAND, CMD_INSERT_AUDIO_BUS, 0);
  LONG unscrolledTop = 0, lastTop = 0;
  ASSERT_STEP(program.WaitUntil([&] {
    return RulerIconTop(program, strip, 0, &unscrolledTop) && RulerIconTop(program, strip, kRulerRows - 1, &lastTop);
  }), program) << "the master's and the last bus's rows are not laid out";
  RECT splitter{kRulerSplitterItem, 0, 0, 0};
  ASSERT_TRUE(program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &splitter)) << "no splitter above the bus rows";
  const POINT over{(splitter.left + splitter.right) / 2, splitter.bottom + kRulerIntoThePane};

  RulerTurnWithCtrl(program, strip, over, kRulerNotchesDown);
  EXPECT_TRUE(program.WaitUntil([&] { return RulerTopRow(program, strip, unscrolledTop) == c.topAfterDown; }))
      << "the row at the top is not " << c.topAfterDown << "; the icons' tops:" << RulerTops(program, strip)
      << " (unscrolled " << unscrolledTop << ")";
  RulerTurnWithCtrl(program, strip, over, -1);
  EXPECT_TRUE(program.WaitUntil([&] { return RulerTopRow(program, strip, unscrolledTop) == c.topAfterOneUp; }))
      << "after a notch back the row at the top is not " << c.topAfterOneUp << "; the icons' tops:"
      << RulerTops(program, strip) << " (unscrolled " << unscrolledTop << ")";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

const RulerCase kRulerCases[] = {
    {"Factory", -1, 3, 2},
    {"Stored240", 240, 2, 1},
};

INSTANTIATE_TEST_SUITE_P(Heights, BusRulerHeightJourney, ::testing::ValuesIn(kRulerCases),
                         [](const ::testing::TestParamInfo<RulerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace busrulerheight
}  // namespace journey
