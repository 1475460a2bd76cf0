// The track list's column as the user sizes it, through restarts of
// tavro.exe: the splitter dragged to the right widens the list, the program
// keeps the width when it closes, and started again it lays the list out that
// wide: the splitter is where the user left it, and a double click on it
// minimises the list, which the next run keeps too with the normal width.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr wchar_t kTrackListWidth[] = L"10079";
constexpr wchar_t kTrackListMinimized[] = L"10531";
// The windows' stored placements: a frame placed by an earlier journey lays
// the strip out elsewhere than a first run does.
constexpr wchar_t kTrackListJourneyStoredPlacements[] = L"101";
// "Open the last project at start-up": a project an earlier journey saved
// would open with its own tracks and layout.
constexpr wchar_t kTrackListJourneyOpenLastProject[] = L"10004";
// The project the program opens at start-up: an earlier journey's (one with
// an H.264 clip shows its proxy notice) would stand between the user and the strip.
constexpr wchar_t kTrackListJourneyLastProject[] = L"10006";
constexpr wchar_t kTrackListJourneyTrackViewClass[] = L"UlvoFerrantInc_TrackView";
constexpr int kFirstRunWidth = 250;
constexpr int kSplitterInset = 3;  // the splitter's middle, left of the column's right edge
constexpr int kColumnExtra = 5;    // the column is the list's width and its splitter
constexpr int kWidened = 110;
constexpr int kNarrowed = 40;

// This journey starts from a first run's layout, and the journeys after it
// meet the first-run column again.
struct ForgetTheColumn {
  ForgetTheColumn() {
    Forget();
    StoreNumber(kTrackListJourneyOpenLastProject, 0);
  }
  ~ForgetTheColumn() {
    Forget();
    DeleteStored(kTrackListJourneyOpenLastProject);
  }
  static void Forget() {
    DeleteStored(kTrackListWidth);
    DeleteStored(kTrackListMinimized);
    DeleteStored(kTrackListJourneyStoredPlacements);
    DeleteStored(kTrackListJourneyLastProject);
  }
};

HWND StartToIdle(RunningProgram& program) {
  EXPECT_TRUE(program.StartIdle(L"")) << program.Failure();
  return program.FindChild(kTrackListJourneyTrackViewClass);
}

// Waits until the program has taken in the mouse input sent so far: the
// user opens the Open dialog (Ctrl+O, input after the clicks, taken in after
// them) and cancels it. A close that came sooner would go ahead of the clicks.
void TakenIn(RunningProgram& program) {
  program.AllowBoxes(true);
  program.PressKeys({VK_CONTROL, 'O'});
  HWND dialog = nullptr;
  EXPECT_TRUE(program.WaitUntil([&] { return (dialog = program.OpenBox()) != nullptr; })) << program.Failure();
  if (dialog) {
    program.ClickBoxButton(dialog, IDCANCEL);
    EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) << program.Failure();
  }
  program.AllowBoxes(false);
}

TEST(TrackListJourney, TheColumnsWidthAndMinimisedStateSurviveRestarts) {
  const ForgetTheColumn forget;
  RECT client{};
  {
    RunningProgram program;
    HWND strip = StartToIdle(program);
    ASSERT_NE(strip, nullptr);
    GetClientRect(strip, &client);
    const int splitter = kFirstRunWidth + kColumnExtra - kSplitterInset;
    const int y = client.bottom / 2;
    program.Drag(strip, POINT{splitter, y}, POINT{splitter + kWidened, y});
    TakenIn(program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kTrackListWidth), kFirstRunWidth + kWidened) << "the widened column was not kept";
  EXPECT_NE(StoredNumber(kTrackListMinimized), 1);
  {
    // Started again, the splitter lies where the user left it: dragged from
    // there a little back to the left, then double-clicked, which minimises the list.
    RunningProgram program;
    HWND strip = StartToIdle(program);
    ASSERT_NE(strip, nullptr);
    const int splitter = kFirstRunWidth + kWidened + kColumnExtra - kSplitterInset;
    const int y = client.bottom / 2;
    program.Drag(strip, POINT{splitter, y}, POINT{splitter - kNarrowed, y});
    program.DoubleClick(strip, POINT{splitter - kNarrowed, y});
    TakenIn(program);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kTrackListMinimized), 1) << "the double click on the splitter did not minimise the list";
  EXPECT_EQ(StoredNumber(kTrackListWidth), kFirstRunWidth + kWidened - kNarrowed)
      << "the second run did not lay the column out as wide as the first left it";
  {
    // A third run starts minimised and keeps it.
    RunningProgram program;
    ASSERT_NE(StartToIdle(program), nullptr);
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  EXPECT_EQ(StoredNumber(kTrackListMinimized), 1);
  EXPECT_EQ(StoredNumber(kTrackListWidth), kFirstRunWidth + kWidened - kNarrowed) << "minimising forgot the normal width";
}

}  // namespace
}  // namespace journey
