// The status bar's help for the menu item under the keyboard or the mouse:
// the frame's WM_MENUSELECT (menus of the frame and of the tool windows,
// which pass theirs on, and the keyboard dialog's selected command).
#pragma once

#include <windows.h>

#include <string>

struct FrameContext;

// The help text of an item: empty for a popup, a system-menu item, item 0 or
// a closed menu (no menu and flags 0xFFFF); a menu that is null otherwise is a
// command named without a menu (the keyboard dialog's), whose help it is.
std::wstring Frame_MenuHelpText(HMENU menu, UINT item, UINT flags);

// Shows that text in the status bar; nothing while the busy overlay is up.
void Frame_ShowMenuHelp(FrameContext* context, HMENU menu, UINT item, UINT flags);
