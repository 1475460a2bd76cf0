// The File menu with the keys, as a user who does not reach for the mouse
// meets it: Alt+F then an item's underlined letter carries the item out at
// once (each letter names one item of the popup): D opens Extract Audio from
// CD, whose window Escape closes again, and X ends the program.
#include <gtest/gtest.h>

#include <windows.h>

#include "shell/tests/journeys/harness/menustate.h"
#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {
namespace menu_letters_journey {

#define ASSERT_STEP(step, program) ASSERT_TRUE(step) << (program).Failure()

TEST(MenuLettersJourney, AnItemsLetterInTheFileMenuCarriesItOutAtOnce) {
  RunningProgram program;
  program.AllowBoxes(true);  // the extract window may be a box of the program's
  ASSERT_STEP(program.StartIdle(L""), program);
  SetForegroundWindow(program.Frame());
  // The pointer rests in the client area: a menu follows a pointer left over the menu bar.
  RECT client{};
  GetClientRect(program.Frame(), &client);
  program.MoveMouse(program.Frame(), POINT{client.right / 2, client.bottom / 2});
  const int windowsBefore = VisibleTopLevelWindows(program);

  program.PressKeys({VK_MENU, 'F'});
  ASSERT_STEP(program.WaitUntil([&] { return InMenu(program); }), program) << "the File menu did not open";
  program.PressKeys({'D'});
  EXPECT_TRUE(program.WaitUntil([&] { return !InMenu(program) && VisibleTopLevelWindows(program) > windowsBefore; }))
      << "D did not open Extract Audio from CD";
  program.PressKeysHere({VK_ESCAPE});  // to the extract window, in front
  ASSERT_STEP(program.WaitUntil([&] { return VisibleTopLevelWindows(program) == windowsBefore; }), program)
      << "Escape did not close the extract window";

  program.PressKeys({VK_MENU, 'F'});
  ASSERT_STEP(program.WaitUntil([&] { return InMenu(program); }), program) << "the File menu did not open";
  program.PressKeys({'X'});
  EXPECT_EQ(program.WaitForExit(), 0u) << "X did not end the program: " << program.Failure();
}

}  // namespace menu_letters_journey
}  // namespace journey
