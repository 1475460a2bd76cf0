/*
 * Finds controls in a window and reads combo box items through window messages.
 */
#include "shell/tests/journeys/dialogcontrols.h"

#include <cwchar>

namespace journey {

// Searches nested descendants too, stops at the first match and gives null if there is none.
HWND FindControl(HWND window, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (GetDlgCtrlID(child) != s->id) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring ComboItem(HWND combo, int item) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, item, 0);
  // Covers CB_ERR, which is negative, as well as an empty item.
  if (length <= 0) return L"";
  std::wstring text(size_t(length) + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data()));
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

}  // namespace journey
