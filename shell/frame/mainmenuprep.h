// The main menu made ready before the frame sets it: the About item names the
// program, the Publish Setup item (nothing built behind it) leaves the menu,
// both Insert Track items are enabled, and no separator is left doubled or
// at a popup's end.
#pragma once

#include <windows.h>

void Frame_PrepareMainMenu(HMENU menu);
