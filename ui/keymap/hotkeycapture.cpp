/*
 * Registers a window class whose control records one key press with its modifiers. CaptureProc
 * keeps a CaptureState per window in the window's extra bytes, from WM_NCCREATE until
 * WM_NCDESTROY. A key press goes to OnKey, which lets the parent veto it by WM_NOTIFY, then stores
 * it, repaints and reports the change by WM_COMMAND. QZHKM_SETKEY and QZHKM_GETKEY reach the same
 * state without notifying. The class must be registered before a control is created.
 */
#include "ui/keymap/hotkeycapture.h"

#include <new>
#include <string>

#include "ui/keymap/keymapfile.h"

namespace {

constexpr UINT kBackspace = VK_BACK;

struct CaptureState {
  KeyBinding key{};
  UINT heldModifiers = 0;  // modifier keys pressed while the control had the keys
};

CaptureState* StateOf(HWND window) { return reinterpret_cast<CaptureState*>(GetWindowLongPtrW(window, 0)); }

UINT ModifierOfKey(WPARAM key) {
  switch (key) {
    case VK_SHIFT:
      return FHK_SHIFT;
    case VK_CONTROL:
      return FHK_CTRL;
    case VK_MENU:
      return FHK_ALT;
  }
  return 0;
}

// Joins the modifiers seen by this control with the system's key state, so either source is enough
// to count one as down.
UINT CurrentModifiers(const CaptureState& state) {
  UINT modifiers = state.heldModifiers;
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= FHK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= FHK_CTRL;
  if (GetKeyState(VK_MENU) < 0) modifiers |= FHK_ALT;
  return modifiers;
}

void NotifyChanged(HWND window) {
  SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), QZHKN_CHANGED),
               reinterpret_cast<LPARAM>(window));
}

void OnKey(HWND window, CaptureState& state, WPARAM key) {
  // A modifier on its own is never a binding; it is only remembered for the next key.
  if (const UINT modifier = ModifierOfKey(key)) {
    state.heldModifiers |= modifier;
    return;
  }
  const UINT modifiers = CurrentModifiers(state);
  // Only a bare Backspace empties the control; Ctrl+Backspace goes on below and is captured like
  // another key.
  if (key == kBackspace && modifiers == 0) {
    state.key = {};
    InvalidateRect(window, nullptr, TRUE);
    NotifyChanged(window);
    return;
  }
  NMHOTKEYTYPED typed{};
  typed.header.hwndFrom = window;
  typed.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
  typed.header.code = QZHKN_KEYTYPED;
  typed.key = static_cast<UINT>(key);
  typed.modifiers = modifiers;
  // Accepted unless the parent clears the bit, so a parent that ignores the message takes every
  // key.
  typed.flags = QZHK_ACCEPT;
  SendMessageW(GetParent(window), WM_NOTIFY, typed.header.idFrom, reinterpret_cast<LPARAM>(&typed));
  if (!(typed.flags & QZHK_ACCEPT)) return;
  state.key = {};
  state.key.key = static_cast<uint16_t>(key);
  state.key.flags = static_cast<uint16_t>(modifiers & FHK_MODIFIERS);
  InvalidateRect(window, nullptr, TRUE);
  NotifyChanged(window);
}

void Paint(HWND window, const CaptureState& state) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(IsWindowEnabled(window) ? COLOR_WINDOW : COLOR_BTNFACE));
  const std::wstring text = KeyMap_FormatBinding(state.key);
  // The font belongs to the parent, so it is only deselected afterwards and not deleted.
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(GetParent(window), WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  RECT inner = client;
  InflateRect(&inner, -3, 0);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
  EndPaint(window, &paint);
}

LRESULT CALLBACK CaptureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_NCCREATE, hence the checks below.
  CaptureState* state = StateOf(window);
  switch (message) {
    case WM_NCCREATE: {
      auto* created = new (std::nothrow) CaptureState;
      // FALSE makes the window creation fail.
      if (!created) return FALSE;
      SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(created));
      break;
    }
    case WM_NCDESTROY:
      delete state;
      SetWindowLongPtrW(window, 0, 0);
      break;
    case WM_GETDLGCODE:
      // Without this a dialog would use Tab, Enter, Esc and the arrows itself and they could not
      // be captured.
      return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (state) OnKey(window, *state, wParam);
      // Not passed on, so Alt combinations such as Alt+F4 are captured rather than carried out.
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (state) state->heldModifiers &= ~ModifierOfKey(wParam);
      return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
      return 0;
    case WM_KILLFOCUS:
      // The key-up goes to the window that has the focus next, so a modifier would otherwise stay
      // held here.
      if (state) state->heldModifiers = 0;
      break;
    case WM_LBUTTONDOWN:
      SetFocus(window);
      return 0;
    case QZHKM_SETKEY:
      if (state) {
        state->key = lParam ? *reinterpret_cast<const KeyBinding*>(lParam) : KeyBinding{};
        // The control holds a key only; the command of the caller's binding is dropped.
        state->key.command = 0;
        InvalidateRect(window, nullptr, TRUE);
      }
      return 0;
    case QZHKM_GETKEY:
      if (state && lParam) *reinterpret_cast<KeyBinding*>(lParam) = state->key;
      return 0;
    case WM_PAINT:
      if (state) {
        Paint(window, *state);
        return 0;
      }
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HRESULT Hotkey2Class_Initialize(HINSTANCE instance) {
  WNDCLASSW existing;
  if (GetClassInfoW(instance, kHotkeyCaptureClass, &existing)) return S_OK;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &CaptureProc;
  // Room for the CaptureState pointer at offset 0.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  wc.lpszClassName = kHotkeyCaptureClass;
  return RegisterClassW(&wc) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

void Hotkey2Class_Terminate(HINSTANCE instance) { UnregisterClassW(kHotkeyCaptureClass, instance); }
