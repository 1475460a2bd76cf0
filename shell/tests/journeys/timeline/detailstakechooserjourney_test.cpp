// Choose Active Take in the Edit Details grid, in tavro.exe: a project of
// one event (one take) opened, View > Edit Details on its Events view, a
// right click on the event's row; the menu's Choose Active Take opens the
// take chooser (its list "(None)" then the take, the active take
// preselected), and Escape closes it; a right click there again at once
// (a double click to the system) opens it again. The window's key, Shift+T, opens it
// again; Home to "(None)" and Enter leave the event without an active take
// in the saved project, and Ctrl+Z brings its take back.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "model/core/event.h"
#include "model/core/project.h"
#include "model/core/track.h"
#include "model/lifecycle/projectlifecycle.h"
#include "persistence/projectsave.h"
#include "shell/tests/journeys/harness/dialogcontrols.h"
#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/projectmaker.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "timeline/edit/details/editdetailsgrid.h"
#include "timeline/edit/openers/takechooser.h"

namespace journey {
namespace {

constexpr wchar_t kTakeChooserDetailsClass[] = L"Tavro.Class.EditDetails";
constexpr int kTakeChooserViewBox = 1210;
constexpr wchar_t kTakeChooserTitle[] = L"Take Chooser";
// The first row's second cell (past the row header), in grid coordinates.
constexpr POINT kTakeChooserFirstRow{kGridRowHeaderWidth + 30, kGridHeaderHeight + kGridRowHeight / 2};


// The saved project's events, each as whether it has an active take; false
// until the file opens.
bool TakeChooserSavedActive(const std::wstring& path, std::vector<bool>* active) {
  QZPROJECT* project = nullptr;
  if (FAILED(Project_OpenFromPath(path.c_str(), &project, FALSE)) || !project) return false;
  active->clear();
  for (int t = 0; project->tracks && t < project->tracks->count; ++t) {
    const QZTRACK* track = *QzList_Item<QZTRACK*>(project->tracks, t);
    for (int e = 0; track->events && e < track->events->count; ++e)
      active->push_back((*QzList_Item<QZEVENT*>(track->events, e))->activeTake != nullptr);
  }
  Project_Destroy(project, TRUE, FALSE);
  return true;
}

// The right click on the first row and the menu's Choose Active Take; the
// chooser once it shows, or null.
HWND TakeChooserOpen(RunningProgram& program, HWND grid) {
  program.RightClick(grid, kTakeChooserFirstRow);
  if (!program.WaitUntil([] { return PopupMenuUp(); })) return nullptr;
  // Up from the top: the last item, Choose Active Take.
  program.PressKeysHere({VK_UP});
  program.PressKeysHere({VK_RETURN});
  HWND chooser = nullptr;
  program.WaitUntil([&] { return (chooser = program.FindOwnWindow(kTakeChooserTitle)) && IsWindowVisible(chooser); });
  return chooser;
}

std::vector<std::wstring> TakeChooserListItems(HWND list) {
  std::vector<std::wstring> items;
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[300] = {};
    if (SendMessageW(list, LB_GETTEXTLEN, i, 0) < 300) SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

TEST(DetailsTakeChooserJourney, ChooseActiveTakeFromTheGridsMenuSetsTheSavedEventsTake) {
  if (MediaFolder().empty()) GTEST_SKIP() << "TAVRO_JOURNEY_MEDIA names no media folder";
  const std::wstring project = WorkFolder(L"DetailsTakeChooser") + L"tone.tav";
  ASSERT_NO_FATAL_FAILURE(MakeProjectOf(Quoted(MediaFolder() + L"tone.wav"), project));
  std::vector<bool> active;
  ASSERT_TRUE(TakeChooserSavedActive(project, &active));
  ASSERT_EQ(active, std::vector<bool>{true});

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(Quoted(project)))
      << program.Failure();
  HWND grid = OpenDetailsGrid(program);
  ASSERT_NE(grid, nullptr) << "no Edit Details window; " << program.Failure();
  HWND details = FindProgramWindow(program, kTakeChooserDetailsClass);
  HWND viewBox = details ? FindControl(details, kTakeChooserViewBox) : nullptr;
  ASSERT_NE(viewBox, nullptr);
  if (WindowText(viewBox) != L"Events") ASSERT_TRUE(ChooseListItemWithKeys(program, viewBox, L"Events"));
  program.AllowBoxes(true);  // the chooser is a dialog of its own

  HWND chooser = TakeChooserOpen(program, grid);
  ASSERT_NE(chooser, nullptr) << "Choose Active Take opened no chooser; " << program.Failure();
  HWND list = FindControl(chooser, kTakeChooserList);
  ASSERT_NE(list, nullptr);
  const std::vector<std::wstring> items = TakeChooserListItems(list);
  ASSERT_EQ(items.size(), 2u) << "the chooser lists (None) and the one take";
  EXPECT_EQ(items[0], L"(None)");
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1) << "the active take is not preselected";
  program.PressKeysHere({VK_ESCAPE});
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser) || !IsWindowVisible(chooser); }));
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == grid; })) << "the grid lost the keyboard";
  // At once a right click there again (the system's double-click time not
  // yet over): the menu and the chooser again.
  chooser = TakeChooserOpen(program, grid);
  ASSERT_NE(chooser, nullptr) << "a second right click opened no chooser; " << program.Failure();
  program.PressKeysHere({VK_ESCAPE});
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser) || !IsWindowVisible(chooser); }));
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == grid; })) << "the grid lost the keyboard";

  // The window's key for the command, Shift+T: the chooser below the current cell.
  program.PressKeysHere({VK_SHIFT, 'T'});
  ASSERT_TRUE(program.WaitUntil([&] { return (chooser = program.FindOwnWindow(kTakeChooserTitle)) && IsWindowVisible(chooser); }))
      << "Shift+T opened no chooser; " << program.Failure();
  list = FindControl(chooser, kTakeChooserList);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == list; })) << "the list has no keyboard";
  program.PressKeysHere({VK_HOME});
  ASSERT_TRUE(program.WaitUntil([&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == 0; }));
  program.PressKeysHere({VK_RETURN});
  ASSERT_TRUE(program.WaitUntil([&] { return !IsWindow(chooser) || !IsWindowVisible(chooser); }));
  program.AllowBoxes(false);
  ASSERT_EQ(program.FocusWindow(), grid) << program.Failure();

  std::wstring box;
  EXPECT_TRUE(SaveUntilHolds(
      program, project, true,
      [&] { return TakeChooserSavedActive(project, &active) && active == std::vector<bool>{false}; }, &box))
      << "the saved event keeps its take; box: " << Narrow(box) << "; " << program.Failure();
  program.PressKeysHere({VK_CONTROL, 'Z'});
  EXPECT_TRUE(SaveUntilHolds(
      program, project, true,
      [&] { return TakeChooserSavedActive(project, &active) && active == std::vector<bool>{true}; }, &box))
      << "Ctrl+Z left the event without its take; box: " << Narrow(box) << "; " << program.Failure();
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
