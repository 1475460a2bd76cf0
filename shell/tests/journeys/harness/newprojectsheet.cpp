/*
 * Drives the New Project sheet by keys, each step running only if the one before succeeded, with
 * boxes allowed just for that stretch.
 */
#include "shell/tests/journeys/harness/newprojectsheet.h"

#include <windows.h>

namespace journey {

bool NewProjectThroughSheet(RunningProgram& program) {
  program.AllowBoxes(true);
  program.PressKeys({VK_CONTROL, 'N'});
  HWND sheet = nullptr;
  const bool shown = program.WaitUntil([&] { return (sheet = program.OpenBox()) != nullptr; });
  if (shown) program.PressKeysHere({VK_RETURN});
  const bool closed = shown && program.WaitUntil([&] { return !IsWindow(sheet); });
  program.AllowBoxes(false);
  return closed && program.WaitForStatus(L"Idle");
}

}  // namespace journey
