// The status bar's help for the menu item the keyboard is on in tavro.exe:
// Alt+F opens the File menu on New, whose help the status bar shows; Down
// moves to Open and the help follows; closing the menu clears it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

::testing::AssertionResult MenuHelpShows(RunningProgram& program, HWND bar, const std::wstring& text) {
  if (program.WaitUntil([&] { return WindowText(bar) == text; })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the status bar shows \"" << Narrow(WindowText(bar)) << "\", not \""
                                       << Narrow(text) << "\"";
}

TEST(MenuHelpJourney, TheStatusBarShowsTheHelpOfTheItemTheKeysAreOn) {
  RunningProgram program;
  ASSERT_STEP(program.StartIdle(L""), program);
  HWND bar = program.FindChild(L"QzStatusBar");
  ASSERT_NE(bar, nullptr);
  program.PressKeys({VK_MENU, 'F'});
  ASSERT_STEP(program.WaitUntil([] { return PopupMenuUp(); }), program) << "Alt+F opened no menu";
  EXPECT_TRUE(MenuHelpShows(program, bar, L"Creates a new project."));
  program.PressKeysHere({VK_DOWN});
  EXPECT_TRUE(MenuHelpShows(program, bar, L"Opens an existing project."));
  program.PressKeysHere({VK_ESCAPE});
  program.PressKeysHere({VK_ESCAPE});
  ASSERT_STEP(program.WaitUntil([] { return !PopupMenuUp(); }), program) << "the menu stays";
  EXPECT_TRUE(MenuHelpShows(program, bar, L""));
  EXPECT_EQ(program.Close(), 0u) << program.Failure();
}

}  // namespace
}  // namespace journey
