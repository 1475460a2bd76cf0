/*
 * Opens a context menu by real mouse input, after waiting until the window itself lies under the
 * point.
 */
#include "shell/tests/journeys/harness/rightclickmenu.h"

namespace journey {

testing::AssertionResult OpenRightClickMenu(RunningProgram& program, HWND window, POINT at) {
  POINT onScreen = at;
  ClientToScreen(window, &onScreen);
  SetForegroundWindow(program.Frame());
  if (!program.WaitUntil([&] { return WindowFromPoint(onScreen) == window; }))
    return testing::AssertionFailure() << "another window lies over the point clicked; " << program.Failure();
  // The menu is looked for before each click, so one that opened late is kept. An inner wait that
  // runs out makes the outer one click again.
  if (!program.WaitUntil([&] {
        if (PopupMenuUp()) return true;
        program.RightClick(window, at);
        return program.WaitUntil(PopupMenuUp, kRightClickMenuAgainMs);
      }))
    return testing::AssertionFailure() << "no menu opened on the right click; " << program.Failure();
  return testing::AssertionSuccess();
}

}  // namespace journey
