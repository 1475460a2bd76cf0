// The Explorer's right-click menu tells the frame's status bar what its
// items do, in tavro.exe: the user shows an empty folder in the Explorer
// (Alt+1) and right-clicks its list; walking the folder menu with Down shows
// each item's help as it is highlighted (New Folder's and Refresh's among
// them), never another window's text for the same command number (the
// Explorer's Refresh is the plug-in tree's, its Delete the error log's
// Clear); Escape closes the menu and the status bar clears.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "shell/tests/journeys/harness/explorerfolder.h"
#include "shell/tests/journeys/harness/rightclickmenu.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr wchar_t kExplorerMenuNewFolderHelp[] = L"Makes a new folder in the folder shown.";
constexpr wchar_t kExplorerMenuRefreshHelp[] = L"Reads the folder shown again.";
// The help of every item the folder menu holds.
const std::set<std::wstring> kExplorerFolderMenuHelps = {
    kExplorerMenuNewFolderHelp,
    kExplorerMenuRefreshHelp,
    L"Opens the selected files in the system's player.",
    L"Opens the folder in the system's file browser.",
    L"Adds the folder to the Explorer's favorites.",
    L"Shows or hides the folder tree.",
    L"Shows or hides the regions of the selected file.",
    L"Shows or hides the summary of the selected file.",
    L"Shows the files' details in the list.",
    L"Lists all files, not only media files.",
};
constexpr int kExplorerMenuSteps = 4;          // Downs: past New Folder and Refresh
constexpr DWORD kExplorerMenuStepMs = 5000;    // for the help of the item a Down highlights

std::string ExplorerMenuNarrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(ExplorerMenuHelpJourney, TheFolderMenusItemsShowTheirHelpInTheStatusBar) {
  const StoreSnapshot putBack;  // the Explorer keeps the folder it showed
  const std::wstring work = WorkFolder(L"ExplorerMenuHelp");
  const std::wstring shown = work + L"empty";
  ASSERT_TRUE(CreateDirectoryW(shown.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);

  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L""))
      << program.Failure();
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  HWND list = ExploreTypedFolder(program, shown);
  ASSERT_NE(list, nullptr) << "Alt+1 showed no Explorer with its path box and list; " << program.Failure();
  RECT client{};
  GetClientRect(list, &client);
  const POINT inside{client.right / 2, client.bottom / 2};
  ASSERT_TRUE(OpenRightClickMenu(program, list, inside));

  std::set<std::wstring> seen;
  for (int i = 0; i < kExplorerMenuSteps; ++i) {
    const std::wstring before = WindowText(bar);
    program.PressKeysHere({VK_DOWN});
    std::wstring text;
    program.WaitUntil([&] { return (text = WindowText(bar)) != before; }, kExplorerMenuStepMs);
    if (!text.empty()) seen.insert(text);
  }
  EXPECT_TRUE(seen.count(kExplorerMenuNewFolderHelp)) << "New Folder's help never showed";
  EXPECT_TRUE(seen.count(kExplorerMenuRefreshHelp)) << "Refresh's help never showed";
  for (const std::wstring& text : seen)
    EXPECT_TRUE(kExplorerFolderMenuHelps.count(text)) << "the status bar showed \"" << ExplorerMenuNarrow(text) << "\"";

  program.PressKeysHere({VK_ESCAPE});
  ASSERT_TRUE(program.WaitUntil([] { return !PopupMenuUp(); })) << "the menu stays";
  std::wstring left;
  EXPECT_TRUE(program.WaitUntil([&] { return (left = WindowText(bar)).empty(); }))
      << "the status bar keeps \"" << ExplorerMenuNarrow(left) << "\" after the menu closed";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
