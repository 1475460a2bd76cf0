#include "ui/toolbars/toolbarkeys.h"

#include <commctrl.h>

#include "ui/subclass.h"

namespace {

constexpr UINT_PTR kToolbarKeysSubclassId = 0x544B;  // "TK"
constexpr int kNoButton = -1;

bool Pressable(HWND toolbar, int index) {
  TBBUTTON button{};
  if (!SendMessageW(toolbar, TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&button))) return false;
  return !(button.fsStyle & BTNS_SEP) && (button.fsState & TBSTATE_ENABLED) && !(button.fsState & TBSTATE_HIDDEN);
}

// The pressable button `step` places from `from` (-1: from before the first
// or after the last), staying at `from` when there is none that way.
int NextPressable(HWND toolbar, int from, int step) {
  const int count = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  int at = from == kNoButton ? (step > 0 ? -1 : count) : from;
  for (at += step; at >= 0 && at < count; at += step)
    if (Pressable(toolbar, at)) return at;
  return from;
}

int Lit(HWND toolbar) { return static_cast<int>(SendMessageW(toolbar, TB_GETHOTITEM, 0, 0)); }

void Light(HWND toolbar, int index) { SendMessageW(toolbar, TB_SETHOTITEM, WPARAM(index), 0); }

void Press(HWND toolbar, int index) {
  TBBUTTON button{};
  if (index == kNoButton || !Pressable(toolbar, index) ||
      !SendMessageW(toolbar, TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&button)))
    return;
  SendMessageW(GetParent(toolbar), WM_COMMAND, MAKEWPARAM(button.idCommand, BN_CLICKED),
               reinterpret_cast<LPARAM>(toolbar));
}

bool IsPressKey(WPARAM key) { return key == VK_RETURN || key == VK_SPACE; }

LRESULT CALLBACK ToolbarKeysProc(HWND toolbar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  switch (message) {
    case WM_GETDLGCODE: {
      const MSG* msg = reinterpret_cast<const MSG*>(lParam);
      LRESULT code = DLGC_WANTARROWS;
      if (msg && msg->message == WM_KEYDOWN && IsPressKey(msg->wParam)) code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETFOCUS:
      if (!Pressable(toolbar, Lit(toolbar))) Light(toolbar, NextPressable(toolbar, kNoButton, 1));
      break;
    case WM_KILLFOCUS:
      Light(toolbar, kNoButton);
      break;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT:
        case VK_UP:
          Light(toolbar, NextPressable(toolbar, Lit(toolbar), -1));
          return 0;
        case VK_RIGHT:
        case VK_DOWN:
          Light(toolbar, NextPressable(toolbar, Lit(toolbar), 1));
          return 0;
        case VK_RETURN:
        case VK_SPACE:
          Press(toolbar, Lit(toolbar));
          return 0;
        default:
          break;
      }
      break;
    case WM_CHAR:
      if (IsPressKey(wParam)) return 0;  // pressed on the key's going down
      break;
    case WM_NCDESTROY:
      Window_RemoveSubclass(toolbar, &ToolbarKeysProc, id);
      break;
    default:
      break;
  }
  return Window_DefSubclassProc(toolbar, message, wParam, lParam);
}

}  // namespace

bool Toolbar_TakeKeys(HWND toolbar) {
  if (!toolbar) return false;
  SetWindowLongW(toolbar, GWL_STYLE, GetWindowLongW(toolbar, GWL_STYLE) | WS_TABSTOP);
  return Window_SetSubclass(toolbar, &ToolbarKeysProc, kToolbarKeysSubclassId, 0) != FALSE;
}
