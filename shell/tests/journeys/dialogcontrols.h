// Finding and reading the controls of the program's dialogs from a journey.
#pragma once

#include <windows.h>

#include <string>

namespace journey {

// The first child (at any depth) of `window` with the control id, or null.
HWND FindControl(HWND window, int id);
// The text of a combo box's item, empty when there is none.
std::wstring ComboItem(HWND combo, int item);

}  // namespace journey
