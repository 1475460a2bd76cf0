/*
 * Asks the thread that owns the frame who holds the capture, since GetCapture answers only for the
 * calling thread.
 */
#include "shell/tests/journeys/harness/helpmode.h"

#include <windows.h>

namespace journey {

bool HelpModeCaptured(RunningProgram& program) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(program.Frame(), nullptr), &info) &&
         info.hwndCapture == program.Frame();
}

}  // namespace journey
