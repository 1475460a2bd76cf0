// A combo box's drop-down list made as wide as its widest item, measured in
// the combo's own font, so that a long item shows whole when it drops down.
#pragma once

#include <windows.h>

// Widens the drop-down list to its widest item (with a character's room
// beside it); never narrower than the combo itself, nor wider than the
// screen it is on. Returns the width set, 0 when `combo` is no window.
int QzComboBox_FitDropDownWidth(HWND combo);
