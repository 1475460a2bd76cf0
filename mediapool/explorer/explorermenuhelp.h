// The help of the Explorer's menu items, shown in the frame's status bar
// while an item is highlighted. The items' command numbers are shared with
// other windows' commands (the error log's Clear is the Explorer's Delete),
// so each item has a help text of its own, under a string id of the
// Explorer's, and the pane hands the frame that id in place of the item's.
#pragma once

#include <windows.h>

// The string id of the item's help, or 0 for an item with none.
UINT ExplorerMenu_HelpId(UINT item);

// Passes a menu's WM_MENUSELECT from `window` to the top of its windows (the
// frame, or the floating tool window that hands it on) with the item's help
// id in place of the item; a closing menu is passed as it is.
void ExplorerMenu_PassSelection(HWND window, WPARAM wParam, LPARAM lParam);
