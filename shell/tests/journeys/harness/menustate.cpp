/*
 * Reads a running program's menu state and window count from outside its process, through system
 * queries that need only its frame and process handles.
 */
#include "shell/tests/journeys/harness/menustate.h"

namespace journey {

namespace {

struct VisibleWindows {
  DWORD process;
  int count = 0;
};

BOOL CALLBACK CountVisible(HWND window, LPARAM data) {
  auto* visible = reinterpret_cast<VisibleWindows*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == visible->process && IsWindowVisible(window)) ++visible->count;
  // FALSE here would end the enumeration and leave later windows uncounted.
  return TRUE;
}

}  // namespace

GUITHREADINFO FrameThreadInfo(RunningProgram& program) {
  GUITHREADINFO info{};
  // The call fails unless cbSize is set first; info then stays zeroed, so InMenu reads false.
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(program.Frame(), nullptr), &info);
  return info;
}

bool InMenu(RunningProgram& program) { return (FrameThreadInfo(program).flags & GUI_INMENUMODE) != 0; }

int VisibleTopLevelWindows(RunningProgram& program) {
  VisibleWindows visible{GetProcessId(program.Process())};
  EnumWindows(&CountVisible, reinterpret_cast<LPARAM>(&visible));
  return visible.count;
}

}  // namespace journey
