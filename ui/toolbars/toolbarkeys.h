// A toolbar in a dialog's tab order, worked from the keyboard as a row of
// buttons: while it has the focus one enabled button is lit, Left and Right
// (Up and Down too) light the enabled one before or after it, and Enter or
// Space presses the lit one (its command goes to the toolbar's parent, as a
// click sends it). The dialog then neither takes Enter for its default
// button nor the arrows for moving between its controls.
#pragma once

#include <windows.h>

// Puts the toolbar in the tab order and gives it the keys; the toolbar keeps
// them until it is destroyed. False when the toolbar could not take them.
bool Toolbar_TakeKeys(HWND toolbar);
