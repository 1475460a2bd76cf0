// The Plug-In Manager that View > Plug-In Manager shows: two new folders made
// from the list's right-click menu in Audio > FX Packages take "New Folder"
// and "New Folder (2)"; renaming the first to the second's name (in another
// case) is refused, renaming it to its own name in capitals is a rename, and
// the folders are there as the user left them when the program starts again.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/ui/qzexplorerctl.h"
#include "kernel/vocabulary/commandids.h"
#include "shell/tests/journeys/harness/listviewlines.h"
#include "shell/tests/journeys/harness/pluginchooser.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"
#include "shell/tests/journeys/harness/topwindows.h"

namespace journey {
namespace {

bool HasLine(const std::vector<std::wstring>& lines, const wchar_t* text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// The list view of the explorer control inside the Plug-In Manager's tool
// window (a window of that title above it), docked or floating; null when none shows.
HWND FindManagerList(RunningProgram& program) {
  HWND found = nullptr;
  auto visit = [](HWND window, LPARAM data) -> BOOL {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) != kQzExplorerClass || !IsWindowVisible(window)) return TRUE;
    for (HWND up = GetParent(window); up; up = GetParent(up)) {
      wchar_t title[64] = {};
      GetWindowTextW(up, title, 64);
      if (std::wstring(title).find(L"Plug-In Manager") == std::wstring::npos) continue;
      *reinterpret_cast<HWND*>(data) = reinterpret_cast<HWND>(SendMessageW(window, QZEXP_GETCHILD, kExpChildList, 0));
      return *reinterpret_cast<HWND*>(data) == nullptr;
    }
    return TRUE;
  };
  EnumChildWindows(program.Frame(), visit, reinterpret_cast<LPARAM>(&found));
  if (found) return found;
  const DWORD process = GetProcessId(program.Process());
  FindShownTopWindow([&](HWND top, DWORD owner) {
    if (owner != process) return false;
    EnumChildWindows(top, visit, reinterpret_cast<LPARAM>(&found));
    return found != nullptr;
  });
  return found;
}

// The Plug-In Manager (View > Plug-In Manager) with Audio > FX Packages
// opened by double clicks, wherever it opened: the list once it shows the
// folder's own lines (neither the top's nor Audio's).
HWND OpenPackagesFolder(RunningProgram& program) {
  HWND list = nullptr;
  PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_PLUG_IN_MANAGER, 0);
  if (!program.WaitUntil([&] { return (list = FindManagerList(program)) != nullptr; })) return nullptr;
  const bool inside = program.WaitUntil([&] {
    const std::vector<std::wstring> lines = ListViewLines(program, list);
    const wchar_t* next = HasLine(lines, L"FX Packages") ? L"FX Packages" : HasLine(lines, L"Audio") ? L"Audio" : nullptr;
    if (!next) return !HasLine(lines, L"All") && !HasLine(lines, L"Video");
    POINT at{};
    if (ListItemCentre(program, list, FindListItem(program, list, next), &at)) program.DoubleClick(list, at);
    // A label edit the clicks began (a slow double click on a busy machine) is cancelled.
    if (HWND edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0)))
      PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    return false;
  });
  return inside ? list : nullptr;
}

int CountLines(RunningProgram& program, HWND list, const std::wstring& text) {
  const std::vector<std::wstring> lines = ListViewLines(program, list);
  return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

// The list's background clicked and right-clicked (below its last line) and New Folder
// picked by its letter; the name the control then offers for editing is kept.
void MakeFolder(RunningProgram& program, HWND list, const std::wstring& made) {
  RECT client{};
  GetClientRect(list, &client);
  const POINT background{client.right - 12, client.bottom - 12};
  // A click there first leaves no item selected: the menu of a selected item is the item's own.
  ASSERT_TRUE(program.WaitUntil([&] {
    if (SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0) == 0) return true;
    program.Click(list, background);
    return false;
  }));
  ASSERT_TRUE(OpenRightClickMenu(program, list, background));
  program.PressKeysHere({'N'});
  ASSERT_TRUE(program.WaitUntil([&] { return CountLines(program, list, made) == 1; }))
      << "no folder \"" << Narrow(made) << "\" was made" << program.Failure();
  ASSERT_TRUE(program.WaitUntil([&] {
    HWND edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0));
    if (edit) PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    return edit == nullptr;
  }));
}

// The item clicked (unless selected already), F2, the name typed into the label's box and Enter; true
// once the box has gone.
bool RenameItem(RunningProgram& program, HWND list, const std::wstring& from, const std::wstring& to) {
  HWND edit = nullptr;
  if (!program.WaitUntil([&] {
        edit = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETEDITCONTROL, 0, 0));
        if (edit) return true;
        // The list may be read again after an edit (its selection gone): the item is found each time.
        const int item = FindListItem(program, list, from);
        POINT at{};
        if (item < 0 || !ListItemCentre(program, list, item, &at)) return false;
        // A click on the item already selected would start a second edit of its own a moment later.
        if (!(SendMessageW(list, LVM_GETITEMSTATE, WPARAM(item), LVIS_SELECTED) & LVIS_SELECTED))
          program.Click(list, at);
        else
          PostMessageW(list, WM_KEYDOWN, VK_F2, 0);
        return false;
      })) {
    ADD_FAILURE() << "F2 on \"" << Narrow(from) << "\" opened no label box";
    return false;
  }
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(to.c_str()));
  PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  return program.WaitUntil([&] { return !SendMessageW(list, LVM_GETEDITCONTROL, 0, 0); });
}

TEST(PlugInManagerFoldersJourney, AFolderTakesNoSiblingsNameAndTheFoldersAreThereAtTheNextStart) {
  const KeyTreeSnapshot tree(kStoredPlugInTreeKey);  // the user's arrangement put back after
  tree.Clear();
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
    HWND list = OpenPackagesFolder(program);
    ASSERT_NE(list, nullptr) << "View > Plug-In Manager showed no FX Packages folder" << program.Failure();
    ASSERT_NO_FATAL_FAILURE(MakeFolder(program, list, L"New Folder"));
    ASSERT_NO_FATAL_FAILURE(MakeFolder(program, list, L"New Folder (2)"));

    ASSERT_TRUE(RenameItem(program, list, L"New Folder", L"new folder (2)")) << program.Failure();
    EXPECT_EQ(CountLines(program, list, L"New Folder"), 1) << "the refused name took the folder's place";
    EXPECT_EQ(CountLines(program, list, L"New Folder (2)"), 1);
    EXPECT_EQ(CountLines(program, list, L"new folder (2)"), 0) << "two folders of one name";

    ASSERT_TRUE(RenameItem(program, list, L"New Folder", L"NEW FOLDER")) << program.Failure();
    EXPECT_TRUE(program.WaitUntil([&] { return CountLines(program, list, L"NEW FOLDER") == 1; }))
        << "its own name in capitals was not taken";
    // Closed again, so that the next start's View > Plug-In Manager opens it.
    PostMessageW(program.Frame(), WM_COMMAND, CMD_VIEW_PLUG_IN_MANAGER, 0);
    EXPECT_TRUE(program.WaitUntil([&] { return FindManagerList(program) == nullptr; })) << "the second View did not close it";
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  RunningProgram again;
  ASSERT_TRUE(again.StartIdle(L"")) << again.Failure();
  HWND list = OpenPackagesFolder(again);
  ASSERT_NE(list, nullptr) << "View > Plug-In Manager showed no FX Packages folder" << again.Failure();
  EXPECT_TRUE(again.WaitUntil([&] { return CountLines(again, list, L"NEW FOLDER") == 1; }))
      << "the renamed folder is gone at the next start";
  EXPECT_EQ(CountLines(again, list, L"New Folder (2)"), 1);
  EXPECT_EQ(CountLines(again, list, L"New Folder"), 0);
  EXPECT_EQ(again.Close(), 0u) << again.Failure();
}

}  // namespace
}  // namespace journey
