// The Trimmer's strip menu as a user picks from it: where an item sits among
// the items the Down key reaches, and the right click on the strip that opens
// the menu, the Down presses and the Return that choose it.
#pragma once

#include <windows.h>

#include "preview/trimmer/trimmercommands.h"

// The item's place among the menu's items for a row (separators left out,
// counted from 1), its state in *state; 0 when the menu has no such item.
inline int TrimmerMenu_StepsTo(TrimmerPane* pane, int row, UINT command, UINT* state = nullptr) {
  HMENU menu = TrimmerCommands_BuildMenu(pane, row);
  int steps = 0, found = 0;
  for (int i = 0; menu && i < GetMenuItemCount(menu) && !found; ++i) {
    MENUITEMINFOW info{sizeof(info), MIIM_FTYPE | MIIM_ID | MIIM_STATE};
    GetMenuItemInfoW(menu, i, TRUE, &info);
    if (info.fType & MFT_SEPARATOR) continue;
    ++steps;
    if (info.wID != command) continue;
    found = steps;
    if (state) *state = info.fState;
  }
  if (menu) DestroyMenu(menu);
  return found;
}

// Posts the right click at the strip's point and the keys that choose the
// item `steps` down; the caller pumps the messages.
inline void TrimmerMenu_PostPick(HWND strip, POINT at, int steps) {
  const LPARAM where = MAKELPARAM(at.x, at.y);
  PostMessageW(strip, WM_MOUSEMOVE, 0, where);
  PostMessageW(strip, WM_RBUTTONDOWN, MK_RBUTTON, where);
  PostMessageW(strip, WM_RBUTTONUP, 0, where);
  for (int i = 0; i < steps; ++i) {
    PostMessageW(strip, WM_KEYDOWN, VK_DOWN, 1);
    PostMessageW(strip, WM_KEYUP, VK_DOWN, LPARAM(0xC0000001u));
  }
  PostMessageW(strip, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(strip, WM_KEYUP, VK_RETURN, LPARAM(0xC0000001u));
}
