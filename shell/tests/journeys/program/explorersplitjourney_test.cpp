// The Explorer's splitter dragged with the mouse in tavro.exe: the folder
// tree (Alt+1 brings the Explorer forward) becomes narrower by what the
// mouse moved and the list beside it wider; the program closed and started
// again opens the Explorer with the tree at the width dragged.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "kernel/ui/qzexplorerctl.h"
#include "shell/tests/journeys/harness/runningprogram.h"
#include "shell/tests/journeys/harness/settingsstore.h"

namespace journey {
namespace {

constexpr wchar_t kExplorerSplitJourneyState[] = L"1102";  // the Explorer's stored state record
constexpr int kExplorerSplitJourneyMove = 30;
constexpr int kExplorerSplitJourneyPollsHeld = 5;

struct ExplorerParts {
  HWND explorer = nullptr, tree = nullptr, list = nullptr;
};

RECT ExplorerSplitJourneyRect(HWND child, HWND in) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Alt+1, then the Explorer's tree and list once the docking layout has held
// the tree's place for a few polls.
bool ShowExplorer(RunningProgram& program, ExplorerParts* parts) {
  program.PressKeys({VK_MENU, '1'});
  if (!program.WaitUntil([&] {
        parts->explorer = program.FindChild(kQzExplorerClass);
        if (!parts->explorer || !IsWindowVisible(parts->explorer)) return false;
        parts->tree = reinterpret_cast<HWND>(SendMessageW(parts->explorer, QZEXP_GETCHILD, kExpChildTree, 0));
        parts->list = reinterpret_cast<HWND>(SendMessageW(parts->explorer, QZEXP_GETCHILD, kExpChildList, 0));
        return parts->tree && parts->list && IsWindowVisible(parts->tree);
      }))
    return false;
  RECT last{};
  int held = 0;
  return program.WaitUntil([&] {
    const RECT now = ExplorerSplitJourneyRect(parts->tree, parts->explorer);
    held = EqualRect(&now, &last) ? held + 1 : 0;
    last = now;
    Sleep(50);
    return held >= kExplorerSplitJourneyPollsHeld;
  });
}

TEST(ExplorerSplitJourney, TheTreeSplitterDraggedNarrowsTheTreeAndTheWidthIsKeptForTheNextRun) {
  const KeyTreeSnapshot settings(L"");  // the settings, lists and window settings its runs keep put back as they came
  DeleteStored(kExplorerSplitJourneyState);
  int dragged = 0;
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
    ExplorerParts parts;
    ASSERT_TRUE(ShowExplorer(program, &parts)) << "Alt+1 shows no Explorer with its tree; " << program.Failure();
    const RECT tree = ExplorerSplitJourneyRect(parts.tree, parts.explorer);
    const RECT list = ExplorerSplitJourneyRect(parts.list, parts.explorer);
    ASSERT_LT(tree.right, list.left) << "no gap between the tree and the list";
    ASSERT_GT(tree.right - tree.left, 2 * kExplorerSplitJourneyMove) << "a tree too narrow to drag";
    const POINT gap{(tree.right + list.left) / 2, (tree.top + tree.bottom) / 2};
    program.Drag(parts.explorer, gap, POINT{gap.x - kExplorerSplitJourneyMove, gap.y});
    dragged = tree.right - tree.left - kExplorerSplitJourneyMove;
    ASSERT_TRUE(program.WaitUntil([&] {
      const RECT now = ExplorerSplitJourneyRect(parts.tree, parts.explorer);
      return now.right - now.left == dragged;
    })) << "the tree is " << ExplorerSplitJourneyRect(parts.tree, parts.explorer).right - tree.left
        << " wide after the drag, not " << dragged;
    // The list is laid out after the tree: its edge is waited for, not read once.
    const LONG listLeft = list.left - kExplorerSplitJourneyMove;
    EXPECT_TRUE(program.WaitUntil([&] { return ExplorerSplitJourneyRect(parts.list, parts.explorer).left == listLeft; }))
        << "the list takes the room: its left edge is at " << ExplorerSplitJourneyRect(parts.list, parts.explorer).left
        << ", not " << listLeft;
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  {
    RunningProgram program;
    ASSERT_TRUE(program.StartIdle(L"")) << program.Failure();
    ExplorerParts parts;
    ASSERT_TRUE(ShowExplorer(program, &parts)) << program.Failure();
    const auto width = [&] {
      const RECT tree = ExplorerSplitJourneyRect(parts.tree, parts.explorer);
      return tree.right - tree.left;
    };
    EXPECT_TRUE(program.WaitUntil([&] { return width() == dragged; }))
        << "the next run's tree is " << width() << " wide, not " << dragged;
    EXPECT_EQ(program.Close(), 0u) << program.Failure();
  }
  DeleteStored(kExplorerSplitJourneyState);
}

}  // namespace
}  // namespace journey
