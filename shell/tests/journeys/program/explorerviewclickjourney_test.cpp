// The Explorer's list after its view is switched, as a user meets it in
// tavro.exe: Alt+1, a folder of eight files typed into the path box, then
// each view chosen from the Views menu in turn (large icons, details, small
// icons, list, details again). In every view a click on a file selects that
// file alone, the first of the list and the last alike.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "kernel/ui/qzexplorerctl.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/explorerfolder.h"
#include "shell/tests/journeys/harness/keyinput.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

#define VIEW_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

constexpr int kViewClickFiles = 8;
constexpr int kViewClickTries = 5;       // a click the frame takes to come forward is given again
constexpr DWORD kViewClickWaitMs = 3000;  // for a click's selection, before the click is given again
constexpr int kViewClickWidth = 320;     // room for a row of a few large icons
constexpr int kViewClickHeight = 64;     // and for a large icon, or a header and three rows
constexpr wchar_t kViewClickDockClass[] = L"Tavro.Class.Doc";

bool ViewClickWrite(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  const bool written = WriteFile(file, "take", 4, &put, nullptr) != FALSE;
  CloseHandle(file);
  return written;
}

std::wstring ViewClickName(int i) { return std::wstring(L"take") + static_cast<wchar_t>(L'a' + i) + L".txt"; }

int SelectedRow(HWND list) {
  if (SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) != 1) return -1;
  return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

// The middle of the row's icon as far as the list shows it (a large icon's
// label may lie below a short list's foot); false when none of it shows.
bool RowIconPoint(RunningProgram& program, HWND list, int row, POINT* at) {
  RECT icon{}, client{}, shown{};
  icon.left = LVIR_ICON;
  if (!GetClientRect(list, &client) || !program.AskRect(list, LVM_GETITEMRECT, WPARAM(row), &icon) ||
      !IntersectRect(&shown, &icon, &client))
    return false;
  *at = POINT{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
  return true;
}

// Clicks the row until it is the one selected row; what was selected
// instead when it never is.
std::string ClickRow(RunningProgram& program, HWND list, int row) {
  int seen = -2;
  for (int attempt = 0; attempt < kViewClickTries; ++attempt) {
    if (SendMessageW(list, LVM_GETEDITCONTROL, 0, 0)) program.PressKeysHere({VK_ESCAPE});
    POINT at{};
    SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(row), FALSE);
    if (!program.WaitUntil([&] { return RowIconPoint(program, list, row, &at); })) {  // laid out: no retry follows
      RECT icon{}, client{};
      icon.left = LVIR_ICON;
      program.AskRect(list, LVM_GETITEMRECT, WPARAM(row), &icon);
      GetClientRect(list, &client);
      return "row " + std::to_string(row) + " at " + std::to_string(icon.left) + "," + std::to_string(icon.top) + "-" +
             std::to_string(icon.right) + "," + std::to_string(icon.bottom) + " does not show in the list's " +
             std::to_string(client.right) + "x" + std::to_string(client.bottom);
    }
    program.Click(list, at);
    if (program.WaitUntil([&] { return (seen = SelectedRow(list)) == row; }, kViewClickWaitMs)) return "";
  }
  return "a click on row " + std::to_string(row) + " selected row " + std::to_string(seen);
}

TEST(ExplorerViewClickJourney, AClickSelectsTheFileUnderItInEveryViewSwitchedTo) {
  const std::wstring work = WorkFolder(L"explorer view click");
  for (int i = 0; i < kViewClickFiles; ++i) ASSERT_TRUE(ViewClickWrite(work + ViewClickName(i)));
  const StoreSnapshot store;  // the Explorer keeps its view and layout at the exit
  RunningProgram program;
  VIEW_STEP(program.Start(L""), program);
  VIEW_STEP(program.WaitForStatus(L"Idle"), program);
  HWND list = ExploreTypedFolder(program, work);
  ASSERT_NE(list, nullptr) << program.Failure();
  HWND explorer = program.FindChild(kQzExplorerClass);
  ASSERT_NE(explorer, nullptr);
  // The frame maximised and the Explorer maximised in its column, as a user
  // makes room for a list of large icons.
  PostMessageW(program.Frame(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  HWND dock = explorer;
  wchar_t kind[64] = {};
  while (dock && !(GetClassNameW(dock, kind, 64) && lstrcmpW(kind, kViewClickDockClass) == 0)) dock = GetParent(dock);
  ASSERT_NE(dock, nullptr) << "the Explorer is in no tool window";
  PostMessageW(dock, WM_SYSCOMMAND, CMD_DOCK_MAXIMIZE_IN_COLUMN, 0);
  RECT room{};
  VIEW_STEP(program.WaitUntil([&] {
    return GetClientRect(list, &room) && room.right >= kViewClickWidth && room.bottom >= kViewClickHeight;
  }), program) << "the Explorer's list stayed " << room.right << "x" << room.bottom;
  VIEW_STEP(program.WaitUntil([&] { return FindListItem(program, list, ViewClickName(kViewClickFiles - 1)) >= 0; }),
            program);

  struct View {
    const char* name;
    UINT command;
    DWORD style;
  } const views[] = {
      {"large icons", kExpCmdViewLargeIcons, LVS_ICON}, {"details", kExpCmdViewDetails, LVS_REPORT},
      {"small icons", kExpCmdViewSmallIcons, LVS_SMALLICON}, {"list", kExpCmdViewList, LVS_LIST},
      {"details again", kExpCmdViewDetails, LVS_REPORT},
  };
  for (const View& view : views) {
    SCOPED_TRACE(view.name);
    PostMessageW(explorer, WM_COMMAND, view.command, 0);
    VIEW_STEP(program.WaitUntil([&] {
      return (static_cast<DWORD>(GetWindowLongPtrW(list, GWL_STYLE)) & LVS_TYPEMASK) == view.style;
    }), program);
    const int first = FindListItem(program, list, ViewClickName(0));
    const int last = FindListItem(program, list, ViewClickName(kViewClickFiles - 1));
    ASSERT_GE(first, 0);
    ASSERT_GE(last, 0);
    for (int row : {last, first}) EXPECT_EQ("", ClickRow(program, list, row));
  }
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
