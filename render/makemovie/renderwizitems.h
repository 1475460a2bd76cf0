// The small control calls the wizard's pages and the data CD dialog make of
// their items: shown, enabled, checked, and an item's text.
#pragma once

#include <windows.h>

#include <string>

namespace renderwiz {

inline void Show(HWND page, int id, bool on) { ShowWindow(GetDlgItem(page, id), on ? SW_SHOW : SW_HIDE); }
inline void Enable(HWND page, int id, bool on) { EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE); }
inline void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
inline bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
// At most MAX_PATH - 1 characters, which every text item of the pages holds.
inline std::wstring DialogText(HWND page, int id) {
  wchar_t text[MAX_PATH] = L"";
  GetDlgItemTextW(page, id, text, MAX_PATH);
  return text;
}

}  // namespace renderwiz
