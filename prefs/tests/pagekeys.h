// Keys a user presses on the pages of the Preferences sheet in the tests.
#pragma once

#include <windows.h>

// An item of a drop-down list picked with the keys: the list takes the
// focus, Home, then Down as often as the item's place.
inline void ChooseWithKeys(HWND page, int id, int index) {
  HWND box = GetDlgItem(page, id);
  SetFocus(box);
  PostMessageW(box, WM_KEYDOWN, VK_HOME, 1);
  for (int i = 0; i < index; ++i) PostMessageW(box, WM_KEYDOWN, VK_DOWN, 1);
}
