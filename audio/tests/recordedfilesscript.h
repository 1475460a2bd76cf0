// Driving the modal recorded files dialog as a user does: a script of steps
// played one per tick of a thread timer inside the dialog's own loop, with
// mouse clicks on its list items, button clicks, typed names, and the boxes it
// asks answered.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/recordedfilesdialog.h"
#include "kernel/ui/qzerrorbox.h"

namespace recordedfiles {

// Answers the boxes the dialog asks and counts them.
struct Boxes final : IQzErrorBox {
  int Show(HWND owner, const wchar_t*, const wchar_t* text, UINT style) override {
    shown.push_back(text ? text : L"");
    owners.push_back(owner);
    return (style & MB_YESNO) ? answer : IDOK;
  }
  int answer = IDYES;
  std::vector<std::wstring> shown;
  std::vector<HWND> owners;
};

// The steps a test plays into the modal dialog, one per timer tick of its loop.
inline std::vector<std::function<void(HWND)>> g_script;
inline size_t g_next = 0;
inline HWND g_dialog = nullptr;

inline void ResetScript(std::vector<std::function<void(HWND)>> script) {
  g_script = std::move(script);
  g_next = 0;
  g_dialog = nullptr;
}

inline void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_dialog) {
    HWND found = FindWindowW(L"#32770", nullptr);
    if (found && GetDlgItem(found, kRecordedFilesList)) g_dialog = found;
  }
  if (!g_dialog) return;
  if (g_next >= g_script.size()) {
    KillTimer(nullptr, id);
    return;
  }
  g_script[g_next++](g_dialog);
}
// Plays the script into the next recorded files dialog that shows.
inline UINT_PTR StartScript() { return SetTimer(nullptr, 0, 10, Tick); }

inline HWND List(HWND dialog) { return GetDlgItem(dialog, kRecordedFilesList); }

// A mouse click on a list item (with Ctrl held: `control`).
inline void ClickItem(HWND dialog, int index, bool control) {
  HWND list = List(dialog);
  RECT r = {};
  r.left = LVIR_LABEL;
  SendMessageW(list, LVM_GETITEMRECT, index, LPARAM(&r));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  const WPARAM keys = control ? MK_CONTROL : 0;
  PostMessageW(list, WM_LBUTTONUP, keys, at);
  SendMessageW(list, WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
}

inline void Press(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Rename through the button, the label's edit typed into and Return.
inline void TypeName(HWND dialog, const std::wstring& name) {
  Press(dialog, kRecordedFilesRename);
  HWND edit = ListView_GetEditControl(List(dialog));
  ASSERT_NE(nullptr, edit) << "Rename opens the label's edit";
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_CLEAR, 0, 0);
  for (wchar_t c : name) SendMessageW(edit, WM_CHAR, c, 1);
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 1);
  SendMessageW(edit, WM_KEYUP, VK_RETURN, 1);
}

inline std::vector<std::wstring> Items(HWND dialog) {
  std::vector<std::wstring> names;
  HWND list = List(dialog);
  for (int i = 0; i < ListView_GetItemCount(list); ++i) {
    wchar_t text[MAX_PATH] = {};
    ListView_GetItemText(list, i, 0, text, MAX_PATH);
    names.push_back(text);
  }
  return names;
}

}  // namespace recordedfiles
