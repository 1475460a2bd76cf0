// The keys bound to a command as menus and tooltips show them, looked up in the
// binding lists that apply to a window.
#pragma once

#include <windows.h>

#include "ui/keymap/keybinding.h"

// The n-th binding (from 0) of the command in the lists in order; null when fewer.
// Command CMD_TRANSPORT_PLAY (play) shows the keys of CMD_TRANSPORT_PLAY_TOGGLE (play toggle).
const KeyBinding* KeyMap_FindBindingForCommand(const tQZLIST* const* lists, int listCount, UINT command, int n);
// The names of every key bound to the command joined by "; " (each name once);
// the characters written.
int QzApp_GetKeyNamesForCommand(wchar_t* buffer, int size, const tQZLIST* const* lists, int listCount, UINT command);
// 1 when name equals one of the ";"-separated names of text.
int KeyMap_ContainsKeyName(const wchar_t* name, const wchar_t* text);
// Appends " (keys)" to a tooltip text when the command has keys and there is room.
void Text_AppendShortcut(wchar_t* text, int size, UINT command, const tQZLIST* const* lists, int listCount);
// Replaces the part after the 0x08 separator of a menu text by the command's keys.
void MenuText_SetShortcut(wchar_t* text, int size, UINT command, const tQZLIST* const* lists, int listCount);
// Writes the keys of every item of a menu (and of its submenus when recursive).
void Menu_AddShortcutTexts(HMENU menu, const tQZLIST* const* lists, int listCount, BOOL recursive);
