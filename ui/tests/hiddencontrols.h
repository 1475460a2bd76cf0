// Names the controls of a dialog a user cannot see: posted messages and
// window texts work on hidden controls, so a dialog built without its
// controls shown passes every scripted step while the user faces an empty box.
#pragma once

#include <windows.h>

#include <string>

// The direct children of `dialog` that are not visible, as "class id" words
// joined by spaces; empty when every control shows.
inline std::wstring HiddenControls(HWND dialog) {
  struct Found {
    HWND dialog;
    std::wstring names;
  } found{dialog, {}};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM out) -> BOOL {
        auto* f = reinterpret_cast<Found*>(out);
        if (GetParent(child) != f->dialog || IsWindowVisible(child)) return TRUE;
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (!f->names.empty()) f->names += L' ';
        f->names += name;
        f->names += L' ' + std::to_wstring(GetDlgCtrlID(child));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.names;
}
