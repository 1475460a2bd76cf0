// The surround panner's next and previous target keys on a bus bring that
// bus's timeline row into view: a project with a 5.1 master and three buses
// that feed it is opened with View > Audio Bus Tracks on and the rows' pane
// at its least height (the master's row at the top); a double click on the
// first bus's pan square in the mixer opens the panner on bus A. Page Down
// in the panner goes to bus B, whose row comes up to the top of the rows,
// and again to bus C, whose row comes up in its turn; a third Page Down
// wraps past the master (not a bus that feeds itself) to bus A, whose row
// comes back down into view, and Page Up wraps back to bus C's row.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/audio/mixerfaders.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/surroundbusproject.h"
#include "shell/tests/journeys/harness/surroundpannerwindow.h"
#include "shell/tests/journeys/scripts/scriptruns.h"
#include "timeline/view/layout/trackviewtypes.h"

namespace journey {
namespace pannerbusstep {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kStepStripClass[] = L"UlvoFerrantInc_TrackView";
constexpr wchar_t kStepBusRowsShown[] = L"10663";  // View > Audio Bus Tracks
constexpr wchar_t kStepOpenLastProject[] = L"10004";
constexpr int kStepBuses = 3;
constexpr int kStepRows = kStepBuses + 1;     // the master's row and the buses'
constexpr LONG kStepFirstBusIconItem = 16;    // the bus rows' item of the master row's bus icon
constexpr LONG kStepLeastIconWidth = 4;       // narrower, the icon is not laid out yet
constexpr DWORD kStepFadersSettleMs = 1500;

// The panner's keys in turn, from bus A, and the row each brings to the top
// (row 0 the master's, then buses A, B and C).
struct StepKey {
  const char* what;
  WPARAM key;
  int topRow;
};
const StepKey kStepKeys[] = {
    {"Page Down to bus B", VK_NEXT, 2},
    {"Page Down to bus C", VK_NEXT, 3},
    {"Page Down past the master to bus A", VK_NEXT, 1},
    {"Page Up past the master back to bus C", VK_PRIOR, 3},
};

// The pan area of the program's shown panner, or null.
HWND StepPannerPanArea(const RunningProgram& program) { return SurroundPannerPanArea(ShownSurroundPanner(program)); }

// The middle of the first bus's pan square in the mixer's pane: the buses'
// faders start lowest (the master has no pan row above its fader), the first
// bus's is the leftmost of them.
POINT StepFirstBusPanSquare(const std::vector<HWND>& faders, HWND* pane) {
  HWND first = faders.front();
  RECT firstRect{};
  GetWindowRect(first, &firstRect);
  for (HWND fader : faders) {
    RECT r{};
    GetWindowRect(fader, &r);
    if (r.top > firstRect.top || (r.top == firstRect.top && r.left < firstRect.left)) {
      firstRect = r;
      first = fader;
    }
  }
  return MixerPanSquare(first, pane);
}

bool StepIconTop(RunningProgram& program, HWND strip, int row, LONG* top) {
  RECT box{kStepFirstBusIconItem + row, 0, 0, 0};
  if (!program.AskRect(strip, kMsgPaneItemRect, kPaneBusRows, &box) || box.right - box.left < kStepLeastIconWidth)
    return false;
  *top = box.top;
  return true;
}

// The row whose bus icon stands where the master's stood unscrolled (the
// row at the top of the bus rows), or -1.
int StepTopRow(RunningProgram& program, HWND strip, LONG unscrolledTop) {
  for (int row = 0; row < kStepRows; ++row) {
    LONG top = 0;
    if (StepIconTop(program, strip, row, &top) && top == unscrolledTop) return row;
  }
  return -1;
}

// A key of the panner's as its pan area, which has the panner's keys, gets it.
void StepPannerKey(HWND pan, WPARAM key) {
  SendMessageW(pan, WM_KEYDOWN, key, 1);
  SendMessageW(pan, WM_KEYUP, key, LPARAM(0xC0000001u));
}

TEST(PannerBusStepJourney, ThePannersTargetKeysBringTheNextBussRowIntoView) {
  const std::wstring work = WorkFolder(L"panner bus step");
  const std::wstring made = work + L"made.tav", surround = work + L"surround.tav";
  const StoreSnapshot snapshot;
  StoreNumber(kStepBusRowsShown, 1);
  StoreNumber(kStepOpenLastProject, 0);
  ASSERT_NO_FATAL_FAILURE(MakeProjectFromCommandLine(L"", made));
  const std::vector<HRESULT> steps = MakeSurroundBusProject(made, surround, kStepBuses);
  for (size_t i = 0; i < steps.size(); ++i)
    ASSERT_TRUE(SUCCEEDED(steps[i])) << "a 5.1 master and three buses, saved: step " << i << ", 0x" << std::hex
                                     << steps[i];

  RunningProgram program;
  program.AnswerBoxes([](const std::wstring& text) { return text.find(L"Save") != std::wstring::npos ? IDNO : 0; });
  ASSERT_TRUE(program.StartIdle(Quoted(surround))) << program.Failure();
  HWND strip = program.FindChild(kStepStripClass);
  ASSERT_NE(strip, nullptr);
  LONG unscrolledTop = 0, lastTop = 0;
  ASSERT_STEP(program.WaitUntil([&] {
    return StepIconTop(program, strip, 0, &unscrolledTop) && StepIconTop(program, strip, kStepRows - 1, &lastTop);
  }), program) << "the master's and the last bus's rows are not laid out";
  ASSERT_EQ(StepTopRow(program, strip, unscrolledTop), 0) << "the master's row is at the top";

  const bool mixerWasOpen = !MixerFaders(program).empty();
  if (!mixerWasOpen) program.PressKeys({VK_MENU, '3'});
  const std::vector<HWND> faders = SettledMixerFaders(program, kStepFadersSettleMs);
  ASSERT_GT(faders.size(), 1u) << "the mixer shows no bus strips";
  HWND pane = nullptr;
  const POINT square = StepFirstBusPanSquare(faders, &pane);
  ASSERT_NE(pane, nullptr);
  program.DoubleClick(pane, square);
  HWND pan = nullptr;
  ASSERT_STEP(program.WaitUntil([&] { return (pan = StepPannerPanArea(program)) != nullptr; }), program)
      << "the panner shows no pan area for bus A";

  for (const StepKey& step : kStepKeys) {
    ASSERT_STEP(program.WaitUntil([&] { return (pan = StepPannerPanArea(program)) != nullptr; }), program)
        << "the panner closed before " << step.what;
    StepPannerKey(pan, step.key);
    EXPECT_TRUE(program.WaitUntil([&] { return StepTopRow(program, strip, unscrolledTop) == step.topRow; }))
        << step.what << " did not bring row " << step.topRow << " up; the row at the top is "
        << StepTopRow(program, strip, unscrolledTop);
  }

  // The View menu's items close the panner and the mixer again: the
  // journeys after this one start with the windows this one found.
  PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_SURROUND_PANNER, 0);
  EXPECT_TRUE(program.WaitUntil([&] { return StepPannerPanArea(program) == nullptr; })) << program.Failure();
  if (!mixerWasOpen) {
    PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_MIXER, 0);
    EXPECT_TRUE(program.WaitUntil([&] { return MixerFaders(program).empty(); })) << program.Failure();
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace pannerbusstep
}  // namespace journey
