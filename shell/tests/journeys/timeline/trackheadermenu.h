// The first track's header menu as the user opens it in a journey: right
// clicks down the track list until the track's menu opens, then the mnemonic
// of the item wanted.
#pragma once

#include <windows.h>

#include <functional>

#include "shell/tests/journeys/harness/runningprogram.h"

namespace journey {

// A popup menu of the program is open; how many are open (a submenu counts).
bool MenuOpen();
int OpenMenuCount();
// Right clicks down the strip's track list, `x` into it from `*y` on, until
// the menu that opens takes the item's mnemonic and `done` holds: false when
// no place down the list's upper half gave that. The place found is kept in
// `*y` for the next time; another menu (the list's own, below the tracks) is
// closed and the search goes on down.
bool ChooseFromTrackMenu(RunningProgram& program, HWND strip, int x, WORD mnemonic,
                         const std::function<bool()>& done, int* y);
// Closes whatever menus are open.
void CloseMenus(RunningProgram& program);

}  // namespace journey
