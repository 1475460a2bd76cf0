/*
 * Drives popup menus by click and keyboard, waiting for the menu to appear before typing and to
 * vanish afterwards. ClickUntilMenuUp may click repeatedly, while ChooseMenuRowDown clicks once.
 */
#include "shell/tests/journeys/harness/clickedmenu.h"

#include "shell/tests/journeys/harness/keyinput.h"

namespace journey {
namespace {

constexpr LONG kDropDownArrowInset = 3;  // the arrow's pixels left of the button's right edge

}  // namespace

bool ClickUntilMenuUp(RunningProgram& program, const std::function<void()>& click) {
  return program.WaitUntil([&] {
    // Checked before each click, so a menu that came up late is not clicked again.
    if (PopupMenuUp()) return true;
    click();
    return program.WaitUntil(PopupMenuUp, kMenuClickAgainMs);
  });
}

bool ChooseFromClickedMenu(RunningProgram& program, const std::function<void()>& click, const std::vector<WORD>& keys) {
  if (!ClickUntilMenuUp(program, click)) return false;
  TapKeys(keys);
  return program.WaitUntil([] { return !PopupMenuUp(); });
}

::testing::AssertionResult ChooseMenuRowDown(RunningProgram& program, const std::function<void()>& click, int downs,
                                             DWORD waitMs) {
  click();
  if (!program.WaitUntil(PopupMenuUp, waitMs))
    return ::testing::AssertionFailure() << "the click opened no menu; " << program.Failure();
  // For downs = 2 the keys are Down, Down, Enter.
  std::vector<WORD> keys(size_t(downs), VK_DOWN);
  keys.push_back(VK_RETURN);
  for (WORD key : keys) program.PressKeysHere({key});
  if (!program.WaitUntil([] { return !PopupMenuUp(); }, waitMs))
    return ::testing::AssertionFailure() << "the menu stayed open; " << program.Failure();
  return ::testing::AssertionSuccess();
}

// A button with right 40, top 0 and bottom 22 gives the point (37, 11).
POINT DropDownArrow(const RECT& button) {
  return POINT{button.right - kDropDownArrowInset, (button.top + button.bottom) / 2};
}

}  // namespace journey
