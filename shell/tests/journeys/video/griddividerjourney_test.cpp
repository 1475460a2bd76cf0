// The column divider of the Track Motion window's property grid as the user
// drags it with the mouse: the names' column widening as it follows the
// drag, and Escape before the release putting it back where the drag began.
// What the grid shows is read back from the program's own painting: the
// divider's line is the grid's one full-height line in the button-face
// colour, drawn at the names' right edge.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/vocabulary/commandids.h"
#include "shell/app/framemessages.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/propertygrids.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/skins/skinfiles.h"

namespace journey {
namespace {

constexpr int kGridDividerDrag = 60;     // pixels right of where the divider starts
constexpr int kGridDividerCancel = -50;  // the drag Escape takes back
constexpr int kGridDividerPressY = 8;    // inside the first row
constexpr int kGridDividerLineInset = 2; // the names' line stands this far left of the divider


// The column the picture's divider stands in: the one with the most pixels
// of the separator colour (the rows' bottom lines cross every column alike);
// -1 when no column has more than the others.
int GridDividerColumn(const Picture& picture) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const uint32_t rgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
  std::vector<int> counts(static_cast<size_t>(picture.width), 0);
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    if (picture.pixels[i] == rgb) ++counts[i % static_cast<size_t>(picture.width)];
  const auto most = std::max_element(counts.begin(), counts.end());
  if (most == counts.end() || std::count(counts.begin(), counts.end(), *most) != 1) return -1;
  return static_cast<int>(most - counts.begin());
}

// Reads the grid until its divider stands at the column.
bool GridDividerShownAt(RunningProgram& program, HWND grid, int column, int* shown) {
  Picture picture;
  const bool there = ReadWindowUntil(
      program, grid, [&](const Picture& p) { return GridDividerColumn(p) == column; }, &picture);
  *shown = GridDividerColumn(picture);
  return there;
}

TEST(PropertyGridDividerJourney, TheDividerFollowsTheMouseAndEscapePutsItBack) {
  const KeyTreeSnapshot settings(L"");  // the Track Motion window keeps its settings at the exit
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  StoreSnapshot snapshot;
  const std::wstring work = WorkFolder(L"GridDivider");
  const std::wstring still = work + L"bars.png";
  ASSERT_TRUE(CopyFileW((MediaFolder() + L"bars75.png").c_str(), still.c_str(), FALSE)) << Narrow(still);
  const std::wstring project = work + L"divider.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(still), project));

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project))) << program.Failure();
  HWND grid = OpenTrackMotionGrid(program);
  ASSERT_NE(grid, nullptr) << "no Track Motion window: " << program.Failure();

  Picture first;
  ASSERT_TRUE(SettledWindowPicture(program, grid, false, [](const Picture& p) { return GridDividerColumn(p) > 0; },
                                   &first))
      << "the grid shows no divider";
  const int start = GridDividerColumn(first);
  // A click below the rows gives the grid the keyboard, for the Escape.
  RECT client;
  GetClientRect(grid, &client);
  program.Click(grid, POINT{client.right - 4, client.bottom - 4});

  // The press on the divider itself, the mouse then moved by the drag.
  const int divider = start + kGridDividerLineInset;
  const int dragged = start + kGridDividerDrag;
  program.Drag(grid, POINT{divider, kGridDividerPressY}, POINT{divider + kGridDividerDrag, kGridDividerPressY});
  int shown = -1;
  EXPECT_TRUE(GridDividerShownAt(program, grid, dragged, &shown))
      << "the divider follows the drag from " << start << " to " << dragged << ", shown at " << shown;

  const POINT cancelledAt{divider + kGridDividerDrag + kGridDividerCancel, kGridDividerPressY};
  program.Drag(grid, POINT{divider + kGridDividerDrag, kGridDividerPressY}, cancelledAt, false);
  EXPECT_TRUE(GridDividerShownAt(program, grid, dragged + kGridDividerCancel, &shown))
      << "the divider follows the second drag, shown at " << shown;
  program.PressKeysHere({VK_ESCAPE});
  program.LetGo(grid, cancelledAt);
  EXPECT_TRUE(GridDividerShownAt(program, grid, dragged, &shown))
      << "Escape puts the divider back at " << dragged << ", shown at " << shown;
  EXPECT_TRUE(IsWindowVisible(grid)) << "the window stays open: the Escape was the drag's";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
  DeleteFileW(project.c_str());
  DeleteFileW(still.c_str());
}

}  // namespace
}  // namespace journey
