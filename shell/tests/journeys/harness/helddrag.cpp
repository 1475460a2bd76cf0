/*
 * Sends the held keys down in order, drags, and lets them go in reverse, each set in one SendInput
 * so that no other input falls between its keys. The frame is brought forward first because sent
 * keys go to the foreground window.
 */
#include "shell/tests/journeys/harness/helddrag.h"

#include "shell/tests/journeys/harness/keyinput.h"

namespace journey {

void DragHolding(RunningProgram& program, HWND window, const std::vector<WORD>& held, POINT from, POINT to) {
  SetForegroundWindow(program.Frame());
  std::vector<INPUT> down, up;
  for (WORD key : held) down.push_back(KeyInput(key, false));
  for (auto it = held.rbegin(); it != held.rend(); ++it) up.push_back(KeyInput(*it, true));
  SendInput(static_cast<UINT>(down.size()), down.data(), sizeof(INPUT));
  program.Drag(window, from, to);
  SendInput(static_cast<UINT>(up.size()), up.data(), sizeof(INPUT));
  program.PressKeys({VK_ESCAPE});
}

}  // namespace journey
