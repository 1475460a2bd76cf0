// The Edit Details grid's right-click menu tells the frame's status bar what
// its items do, in tavro.exe: View > Edit Details opens the window (floating),
// a click on the grid's corner selects the whole grid, and a right click
// there opens the window's menu; walking it with Down shows each item's help
// as it is highlighted (Paste, the one item a whole grid past its rows
// offers, among them), never another text; Escape closes the menu and the
// status bar clears.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "shell/tests/journeys/harness/detailswindow.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

constexpr wchar_t kDetailsMenuPasteHelp[] = L"Pastes the clipboard's rows or cells at the current cell.";
// The help of every item the window's menu holds.
const std::set<std::wstring> kDetailsMenuHelps = {
    L"Edits the current cell.",
    L"Removes the selected rows and puts them on the clipboard.",
    L"Copies the selected cells to the clipboard.",
    kDetailsMenuPasteHelp,
    L"Deletes the selected rows.",
    L"Chooses which of the event's takes plays.",
};
constexpr int kDetailsMenuItems = 6;
constexpr DWORD kDetailsMenuStepMs = 5000;  // for the help of the item a Down highlights
constexpr POINT kDetailsMenuCorner{4, 4};  // the grid's top-left corner: the whole grid

std::string DetailsMenuNarrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(DetailsMenuHelpJourney, TheGridsMenuItemsShowTheirHelpInTheStatusBar) {
  RunningProgram program;
  ASSERT_TRUE(program.StartIdle(L""))
      << program.Failure();
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  HWND grid = OpenDetailsGrid(program);
  ASSERT_NE(grid, nullptr) << "no Edit Details window; " << program.Failure();
  ASSERT_NE(GetAncestor(grid, GA_ROOT), program.Frame()) << "the window opens floating";
  program.Click(grid, kDetailsMenuCorner);
  ASSERT_TRUE(program.WaitUntil([&] { return program.FocusWindow() == grid; })) << program.Failure();
  program.RightClick(grid, kDetailsMenuCorner);
  ASSERT_TRUE(program.WaitUntil([] { return PopupMenuUp(); })) << "the right click opened no menu; " << program.Failure();

  // Down until Paste is highlighted; each item passed on the way shows its own help.
  std::set<std::wstring> seen;
  for (int i = 0; i < kDetailsMenuItems && !seen.count(kDetailsMenuPasteHelp); ++i) {
    const std::wstring before = WindowText(bar);
    program.PressKeysHere({VK_DOWN});
    std::wstring shown;
    program.WaitUntil([&] { return (shown = WindowText(bar)) != before; }, kDetailsMenuStepMs);
    if (!shown.empty()) seen.insert(shown);
  }
  EXPECT_TRUE(seen.count(kDetailsMenuPasteHelp)) << "Paste's help never showed";
  for (const std::wstring& text : seen)
    EXPECT_TRUE(kDetailsMenuHelps.count(text)) << "the status bar showed \"" << DetailsMenuNarrow(text) << "\"";

  program.PressKeysHere({VK_ESCAPE});
  ASSERT_TRUE(program.WaitUntil([] { return !PopupMenuUp(); })) << "the menu stays";
  std::wstring shown;
  EXPECT_TRUE(program.WaitUntil([&] { return (shown = WindowText(bar)).empty(); }))
      << "the status bar keeps \"" << DetailsMenuNarrow(shown) << "\" after the menu closed";
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
