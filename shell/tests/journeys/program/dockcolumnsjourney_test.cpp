// The columns of the main dock area under the mouse: the splitter between
// the first two columns dragged far to either side leaves the column it
// squeezes at its minimum width; the maximise button in a docked window's
// gripper gives every other column its minimum width and a second click
// brings the columns back; a press on the button let go outside it changes
// nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace dock_columns_journey {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr wchar_t kToolWindowClass[] = L"Tavro.Class.Doc";
constexpr wchar_t kDockAreaClass[] = L"Tavro.Class.DockArea";
constexpr LONG kColumnMinWidth = 14;        // no splitter drag or maximise makes a column narrower
constexpr LONG kSplitterWidth = 7;          // the strip between two columns
constexpr POINT kMaximizeButton{7, 21};     // in a docked window's gripper, window coordinates
constexpr LONG kOutsideTheButton = 60;      // pixels right of the button, inside the window's client

// A column as the area shows it: the span of its visible window, in the
// area's client coordinates, and that window.
struct Column {
  LONG left = 0;
  LONG right = 0;
  HWND window = nullptr;
  LONG Width() const { return right - left; }
};

struct AreaWindows {
  HWND area = nullptr;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectVisibleDocked(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<AreaWindows*>(data);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (GetParent(window) == found->area && lstrcmpW(name, kToolWindowClass) == 0 && IsWindowVisible(window))
    found->windows.push_back(window);
  return TRUE;
}

// The area's columns left to right (one visible window each: the active tab).
std::vector<Column> ColumnsOf(HWND area) {
  AreaWindows found{area, {}};
  EnumChildWindows(area, CollectVisibleDocked, reinterpret_cast<LPARAM>(&found));
  std::map<LONG, Column> byLeft;
  for (HWND w : found.windows) {
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, area, reinterpret_cast<POINT*>(&r), 2);
    byLeft[r.left] = Column{r.left, r.right, w};
  }
  std::vector<Column> columns;
  for (const auto& [left, column] : byLeft) columns.push_back(column);
  return columns;
}

std::vector<LONG> Widths(const std::vector<Column>& columns) {
  std::vector<LONG> widths;
  for (const Column& c : columns) widths.push_back(c.Width());
  return widths;
}

std::string Describe(const std::vector<Column>& columns) {
  std::ostringstream out;
  for (const Column& c : columns) out << "[" << c.left << "," << c.right << ") ";
  return out.str();
}

struct AreaSearch {
  HWND best = nullptr;
  size_t columns = 0;
};

BOOL CALLBACK FindWidestArea(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<AreaSearch*>(data);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (lstrcmpW(name, kDockAreaClass) != 0 || !IsWindowVisible(window)) return TRUE;
  const size_t count = ColumnsOf(window).size();
  if (count > search->columns) *search = AreaSearch{window, count};
  return TRUE;
}

// The dock area with the most columns (the first run's main area).
HWND MainDockArea(HWND frame) {
  AreaSearch search;
  EnumChildWindows(frame, FindWidestArea, reinterpret_cast<LPARAM>(&search));
  return search.columns >= 2 ? search.best : nullptr;
}

// A point of the area's client at the splitter left of column `n`, halfway down.
POINT SplitterLeftOf(const std::vector<Column>& columns, size_t n, HWND area) {
  RECT client{};
  GetClientRect(area, &client);
  return POINT{(columns[n - 1].right + columns[n].left) / 2, (client.top + client.bottom) / 2};
}

// The maximise button of a docked window, in the area's client coordinates.
POINT MaximizeButtonOf(HWND window, HWND area) {
  RECT r{};
  GetWindowRect(window, &r);
  POINT at{r.left + kMaximizeButton.x, r.top + kMaximizeButton.y};
  ScreenToClient(area, &at);
  return at;
}

TEST(DockColumnsJourney, SplitterDragsKeepTheMinimumWidthAndTheGripperMaximisesAndRestoresAColumn) {
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  SetForegroundWindow(program.Frame());
  HWND area = nullptr;
  ASSERT_TRUE(program.WaitUntil([&] { return (area = MainDockArea(program.Frame())) != nullptr; }))
      << "no dock area with two columns";
  const std::vector<Column> start = ColumnsOf(area);
  ASSERT_GE(start.size(), 2u) << Describe(start);
  RECT client{};
  GetClientRect(area, &client);

  // The splitter left of the second column, dragged past the area's left
  // edge and then past its right: the first and then the second column
  // stop at their minimum width, and their neighbour takes the rest.
  struct SplitterCase {
    const char* name;
    LONG towardX;
    size_t squeezed;
  };
  const SplitterCase kSplitterCases[] = {
      {"past the left edge", client.left - 40, 0},
      {"past the right edge", client.right + 40, 1},
  };
  for (const SplitterCase& c : kSplitterCases) {
    SCOPED_TRACE(c.name);
    const std::vector<Column> before = ColumnsOf(area);
    const POINT from = SplitterLeftOf(before, 1, area);
    program.Drag(area, from, POINT{c.towardX, from.y});
    ASSERT_TRUE(program.WaitUntil([&] { return ColumnsOf(area)[c.squeezed].Width() == kColumnMinWidth; }))
        << "columns after the drag: " << Describe(ColumnsOf(area)) << " before: " << Describe(before);
    const std::vector<Column> after = ColumnsOf(area);
    ASSERT_EQ(after.size(), before.size()) << Describe(after);
    EXPECT_EQ(after[1].left - after[0].right, kSplitterWidth) << Describe(after);
    EXPECT_EQ(after[0].left, before[0].left) << Describe(after);
    EXPECT_EQ(after[1].right, before[1].right) << Describe(after);
  }

  // The first column's maximise button.
  const std::vector<Column> restored = ColumnsOf(area);
  HWND first = restored[0].window;
  program.Click(area, MaximizeButtonOf(first, area));
  ASSERT_TRUE(program.WaitUntil([&] {
    const std::vector<Column> now = ColumnsOf(area);
    return now.size() == restored.size() &&
           std::all_of(now.begin() + 1, now.end(), [](const Column& c) { return c.Width() == kColumnMinWidth; });
  })) << "after the maximise button: " << Describe(ColumnsOf(area)) << " before: " << Describe(restored);
  const std::vector<Column> maximized = ColumnsOf(area);
  EXPECT_EQ(maximized.back().right, restored.back().right) << Describe(maximized);
  EXPECT_GT(maximized[0].Width(), restored[0].Width()) << Describe(maximized);

  // Pressed and let go outside the button: the columns stay maximised (the
  // drag's steps each reach the program before the next; had the release
  // restored them, the click below would maximise them again).
  const POINT button = MaximizeButtonOf(first, area);
  program.Drag(area, button, POINT{button.x + kOutsideTheButton, button.y});
  EXPECT_EQ(Widths(ColumnsOf(area)), Widths(maximized)) << Describe(ColumnsOf(area));

  // The button again (now the restore glyph): the columns come back.
  program.Click(area, MaximizeButtonOf(first, area));
  ASSERT_TRUE(program.WaitUntil([&] { return Widths(ColumnsOf(area)) == Widths(restored); }))
      << "after the restore button: " << Describe(ColumnsOf(area)) << " before the maximise: " << Describe(restored);
}

}  // namespace dock_columns_journey
}  // namespace journey
