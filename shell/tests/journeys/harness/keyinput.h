// Keys as a user types them in a journey: through the system's input queue,
// to whatever window has the keyboard.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace journey {

INPUT KeyInput(WORD key, bool up);
// A character typed as itself, whatever key the layout has for it.
INPUT CharInput(wchar_t c, bool up);
// Each key pressed and let go in turn; `held` (a modifier, 0 for none) is
// pressed before the first and let go after the last.
void TapKeys(const std::vector<WORD>& keys, WORD held = 0);
// What the edit field with the keyboard holds selected (End, then
// Shift+Home) and the text typed over it.
void TypeOverField(const std::wstring& text);

}  // namespace journey
