// The keys of the Track Motion window's property grid as the user types
// them over its section rows: Down from no selection takes the first shown
// row, Space opens and closes the selected section, Right opens it and Left
// closes it, Down passes over a closed section's rows, Up goes back a row.
// What the keys did is read from what the window keeps when it closes: the
// sections left open (preference 10808, one bit per section id). And the
// wheel of a touchpad, which turns by part notches: two half notches scroll
// the grid as one notch does, where before each was dropped as no notch.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/propertygrids.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

constexpr wchar_t kOpenSectionsPreference[] = L"10808";
constexpr DWORD kNoSectionOpen = 0;
// The section ids of the grid's first two shown rows.
constexpr int kPositionSection = 2;
constexpr int kOrientationSection = 3;
constexpr DWORD kEverySectionOpen = 0x3FE;  // sections 1 to 9: more rows than the window shows
constexpr short kHalfNotch = -WHEEL_DELTA / 2;  // backwards: the rows move up
constexpr UINT kWheelSendMs = 10000;

// A project of the bars still opened by tavro.exe at Idle with the Track
// Motion window's grid open, the grid's sections stored open as `sections`
// before the start (`program_` is the program then). The project and its
// still go once the test is done.
class TrackMotionGridOfAStill : public ::testing::Test {
 protected:
  void OpenGrid(DWORD sections, const std::wstring& name, HWND* grid) {
    *grid = nullptr;
    StoreNumber(kOpenSectionsPreference, sections);
    const std::wstring work = WorkFolder(L"Grid" + name);
    still_ = work + L"bars.png";
    project_ = work + L"grid.tav";
    ASSERT_NO_FATAL_FAILURE(MakeProjectOfMediaCopy(L"bars75.png", still_, project_));
    // Made after the project's maker, whose program is one of its own.
    RunningProgram& program = program_.emplace();
    ASSERT_TRUE(program.StartIdle(Quoted(project_))) << program.Failure();
    *grid = OpenTrackMotionGrid(program);
    ASSERT_NE(*grid, nullptr) << "no Track Motion window: " << program.Failure();
  }

  void TearDown() override {
    if (!project_.empty()) DeleteFileW(project_.c_str());
    if (!still_.empty()) DeleteFileW(still_.c_str());
  }

 private:
  const KeyTreeSnapshot settings_{L""};  // the Track Motion window keeps its settings at the exit
  StoreSnapshot snapshot_;
  std::wstring still_, project_;

 protected:
  std::optional<RunningProgram> program_;  // last: it ends before the settings are put back
};

class PropertyGridKeysJourney : public TrackMotionGridOfAStill {};
class PropertyGridWheelJourney : public TrackMotionGridOfAStill {};

TEST_F(PropertyGridKeysJourney, SectionRowsOpenAndCloseByTheKeysAndStaySoAfterTheExit) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  HWND grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenGrid(kNoSectionOpen, L"Keys", &grid));
  RunningProgram& program = *program_;
  // A click below the rows gives the grid the keyboard with no row selected.
  RECT client;
  GetClientRect(grid, &client);
  program.Click(grid, POINT{client.right / 2, client.bottom - 4});
  const WORD keys[] = {
      VK_DOWN,   // Position, the first row shown
      VK_SPACE,  // Position opens
      VK_SPACE,  // and closes again
      VK_RIGHT,  // opens
      VK_LEFT,   // closes
      VK_DOWN,   // Orientation: the closed section's rows are passed over
      VK_RIGHT,  // Orientation opens
      VK_UP,     // back to Position
      VK_RIGHT,  // Position opens
  };
  for (WORD key : keys) program.PressKeysHere({key});
  // Alt+F4 closes the window after the keys before it have been handled; it
  // keeps its open sections as it goes.
  program.PressKeysHere({VK_MENU, VK_F4});
  EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(grid); })) << "the Track Motion window stays open";
  const DWORD expected = 1u << kPositionSection | 1u << kOrientationSection;
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  EXPECT_EQ(StoredNumber(kOpenSectionsPreference), static_cast<long>(expected))
      << "Position and Orientation open, every other section closed";
}

// The wheel as a touchpad's driver hands it to the grid, synchronously.
bool TurnWheel(HWND grid, short delta) {
  RECT r;
  GetWindowRect(grid, &r);
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(grid, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                             MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2), SMTO_NORMAL, kWheelSendMs,
                             &ignored) != 0;
}

TEST_F(PropertyGridWheelJourney, TwoHalfNotchesOfTheWheelScrollTheRows) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  HWND grid = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenGrid(kEverySectionOpen, L"Wheel", &grid));
  RunningProgram& program = *program_;
  Picture before;
  ASSERT_TRUE(SettledWindowPicture(program, grid, false, [](const Picture&) { return true; }, &before));

  ASSERT_TRUE(TurnWheel(grid, kHalfNotch));
  Picture half;
  ASSERT_TRUE(SettledWindowPicture(program, grid, false, [](const Picture&) { return true; }, &half));
  EXPECT_TRUE(half == before) << "half a notch scrolls nothing: " << Differences(before, half);
  ASSERT_TRUE(TurnWheel(grid, kHalfNotch));
  Picture scrolled;
  EXPECT_TRUE(ReadWindowUntil(program, grid, [&](const Picture& p) { return !(p == before); }, &scrolled))
      << "the second half notch scrolls the rows";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
