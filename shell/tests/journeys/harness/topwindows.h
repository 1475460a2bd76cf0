// Top-level windows found from a journey: the boxes a window of the
// program's owns, and the windows of the programs it starts.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace journey {

// The first shown top-level window that `wanted` takes (given the window and
// the process it belongs to), or null.
HWND FindShownTopWindow(const std::function<bool(HWND window, DWORD process)>& wanted);
// Every shown top-level window that `wanted` takes, in the order the system
// lists them (the topmost first).
std::vector<HWND> ShownTopWindows(const std::function<bool(HWND window, DWORD process)>& wanted);
// The shown top-level windows of the process's of the window class `name`
// (as "#32768", a popup menu, or "ComboLBox", a combo box's dropped list).
std::vector<HWND> ShownWindowsOfClass(DWORD process, const std::wstring& name);
// A shown top-level window of the process's that `owner` owns (a box or a
// question over it), or null.
HWND ShownWindowOwnedBy(DWORD process, HWND owner);
// A shown top-level window of another process than the program's (and this
// one) whose title holds `words` (an editor or a folder the program started
// on a file), or null.
HWND OtherProgramWindowTitled(DWORD programProcess, const std::wstring& words);

}  // namespace journey
