#include "shell/frame/modalloop.h"

#include "kernel/text/qzlang.h"
#include "kernel/ui/qzuifont.h"
#include "shell/frame/frame.h"
#include "shell/frame/mainloop.h"
#include "shell/app/programstate.h"

namespace {

constexpr wchar_t kModalResultProperty[] = L"Tavro.ModalResult";
constexpr wchar_t kDropDownListClass[] = L"ComboLBox";
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr UINT kSystemTimerMessage = 0x118;
constexpr int kBelowGap = 2;
constexpr int kEditExtraHeight = 4;
constexpr int kInsetLeft = 2;
constexpr int kInsetTop = 1;

HWND g_modalWindow = nullptr;
int g_modalResult = kModalResultUnset;

bool IsButtonPress(UINT message) {
  return message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN || message == WM_LBUTTONDOWN ||
         message == WM_RBUTTONDOWN;
}

bool HasClass(HWND window, const wchar_t* name) {
  wchar_t text[32];
  return window && GetClassNameW(window, text, 32) && lstrcmpiW(text, name) == 0;
}

bool IsWindowOrChild(HWND window, HWND other) { return other && (other == window || IsChild(window, other)); }

int StoredResult(HWND window) {
  HANDLE stored = GetPropW(window, kModalResultProperty);
  return stored ? static_cast<int>(reinterpret_cast<INT_PTR>(stored)) - 1 : 0;
}

RECT InsetRect(const RECT* rect) {
  RECT moved = *rect;
  moved.left -= kInsetLeft;
  moved.top -= kInsetTop;
  return moved;
}

// How an in-place edit ended.
struct EditEnd {
  bool accepted;
  int key;
};

// The edit control's loop; `arrows` lets Up and Down end it.
int RunEdit(HWND parent, int controlId, const RECT* rect, int fontId, wchar_t* text, int maxChars, DWORD extraStyle,
            int limit, bool arrows, EditEnd* end) {
  end->accepted = true;
  end->key = 0;
  if (!parent || !rect || !text || maxChars <= 0) return E_INVALIDARG;
  HFONT font = QzGetUIFont(fontId);
  int fontHeight = 16;
  if (HDC dc = GetDC(parent)) {
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics)) fontHeight = metrics.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(parent, dc);
  }
  const int height = fontHeight + kEditExtraHeight;
  const int top = rect->top + (rect->bottom - rect->top - height) / 2;
  HWND edit = CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"EDIT", text, WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | extraStyle,
                              rect->left, top, rect->right - rect->left, height, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
  if (!edit) return E_OUTOFMEMORY;
  if (font) SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(limit > 0 ? limit : 1), 0);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  ShowWindow(edit, SW_SHOW);
  SetFocus(edit);

  while (GetFocus() == edit) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      App_WaitForInput();
      continue;
    }
    // These end the edit and stay queued for whoever comes next.
    if (msg.message == WM_QUIT || msg.message == WM_CANCELMODE || msg.message == WM_MBUTTONDOWN ||
        msg.message == WM_MOUSEWHEEL || (msg.message == WM_SYSKEYDOWN && msg.wParam != VK_BACK) ||
        (IsButtonPress(msg.message) && msg.hwnd != edit)) {
      break;
    }
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    if (msg.hwnd == edit && msg.message == WM_KEYDOWN) {
      const int key = static_cast<int>(msg.wParam);
      if (key == VK_RETURN || key == VK_TAB || (arrows && (key == VK_UP || key == VK_DOWN))) {
        end->key = key;
        break;
      }
      if (key == VK_ESCAPE) {
        end->key = key;
        end->accepted = false;
        break;
      }
    }
    App_TranslateDispatch(&msg);
  }
  if (end->accepted && IsWindow(edit)) GetWindowTextW(edit, text, maxChars);
  if (IsWindow(edit)) DestroyWindow(edit);
  return S_OK;
}

}  // namespace

HWND App_GetModalWindow() { return g_modalWindow; }

int App_RunModalLoop(HWND window, BOOL popup, BOOL customDialog, const RECT* cancelRect, BOOL* cancelPressed,
                     HWND focusAfter) {
  if (g_modalWindow || !window || !IsWindow(window)) return -1;
  g_modalWindow = window;
  App_SetFlag(APPF_POPUP_MODAL, popup != FALSE);
  g_modalResult = kModalResultUnset;
  if (cancelPressed) *cancelPressed = FALSE;
  RemovePropW(window, kModalResultProperty);

  FrameContext* frame = Frame_GetContext();
  bool disabledFrame = false;
  if (!popup && frame && frame->frame && IsWindowEnabled(frame->frame) && frame->frame != window) {
    Frame_EnableWindows(frame, FALSE);
    disabledFrame = true;
  }
  if (!IsWindowVisible(window)) ShowWindow(window, SW_SHOW);
  if (HWND capture = GetCapture()) {
    SendMessageW(capture, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }

  int result = 0;
  for (;;) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      App_WaitForInput();
    } else if (msg.message == WM_QUIT) {
      break;  // stays queued for the main loop
    } else {
      bool ended = false;
      bool consumed = false;
      if (popup && !IsWindowOrChild(window, msg.hwnd)) {
        if (IsButtonPress(msg.message)) {
          if (cancelRect && PtInRect(cancelRect, msg.pt)) {
            PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
            if (cancelPressed) *cancelPressed = TRUE;
            SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
            consumed = true;
          } else if (!HasClass(msg.hwnd, kDropDownListClass)) {
            ended = true;
          }
        } else if ((msg.message == WM_SYSKEYDOWN && msg.wParam != VK_BACK) || msg.message == WM_CANCELMODE) {
          ended = true;
        }
      }
      if (ended) {
        result = 1;
        break;
      }
      if (!consumed) {
        PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        App_EmulateMouseLeave(&msg);
        const bool taken = customDialog
                               ? SendMessageW(window, kModalMsgIsDialogMessage, 0, reinterpret_cast<LPARAM>(&msg)) != 0
                               : IsDialogMessageW(window, &msg) != FALSE;
        if (!taken) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      }
    }
    if (!IsWindow(window)) break;
    if (!IsWindowVisible(window) || (customDialog && SendMessageW(window, kModalMsgKeepRunning, 0, 0) == 0)) {
      result = StoredResult(window);
      break;
    }
    if (popup) {
      if (!IsWindowOrChild(window, GetFocus())) {
        result = 1;
        break;
      }
      App_OnIdle();
    }
  }
  if (g_modalResult != kModalResultUnset) result = g_modalResult;

  App_SetFlag(APPF_POPUP_MODAL, false);
  g_modalWindow = nullptr;
  g_modalResult = kModalResultUnset;
  if (disabledFrame) Frame_EnableWindows(frame, TRUE);
  if (IsWindow(window)) {
    RemovePropW(window, kModalResultProperty);
    DestroyWindow(window);
  }
  if (focusAfter && IsWindow(focusAfter)) SetFocus(focusAfter);
  return result;
}

void App_CloseDialogOrHide(HWND window, int result) {
  g_modalResult = result;
  if (!window) return;
  SetPropW(window, kModalResultProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(result) + 1));
  if (HasClass(window, kDialogClass)) {
    EndDialog(window, result);
    return;
  }
  if (App_HasFlag(APPF_FRAME_DISABLED)) Frame_EnableWindows(Frame_GetContext(), TRUE);
  ShowWindow(window, SW_HIDE);
}

int App_RunModalDialog(UINT dialogId, DLGPROC proc, LPARAM parameter, BOOL popup, const RECT* below,
                       BOOL* cancelPressed) {
  if (g_modalWindow) return -1;
  HQZLANG language = QzLang_GetCurrent();
  HMODULE resources = language ? QzLang_GetModule(language) : nullptr;
  if (!resources) resources = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
  HWND dialog = CreateDialogParamW(resources, MAKEINTRESOURCEW(dialogId), Frame_GetWindow(), proc, parameter);
  if (!dialog) return -1;
  if (below) {
    SetWindowPos(dialog, nullptr, below->left, below->bottom + kBelowGap, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  HWND focus = GetFocus();
  ShowWindow(dialog, SW_SHOW);
  return App_RunModalLoop(dialog, popup, FALSE, below, cancelPressed, focus);
}

LRESULT App_OnEnterIdle(HWND, WPARAM kind, HWND window) {
  if (kind == MSGF_DIALOGBOX && window && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return 0;
  App_CheckHover();
  App_OnIdle();
  while (App_HasIdleTimer()) {
    if (App_WaitIdleTimer()) continue;
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) continue;
    if (msg.message != WM_TIMER && msg.message != kSystemTimerMessage) break;
    PeekMessageW(&msg, nullptr, msg.message, msg.message, PM_REMOVE);
    DispatchMessageW(&msg);
  }
  return 0;
}

int InPlaceEdit_Run(HWND parent, int controlId, const RECT* rect, int fontId, wchar_t* text, int maxChars,
                    DWORD extraStyle) {
  EditEnd end{};
  const HRESULT hr = RunEdit(parent, controlId, rect, fontId, text, maxChars, extraStyle, maxChars, false, &end);
  if (FAILED(hr)) return hr;
  return end.accepted ? INPLACE_ACCEPTED : INPLACE_CANCELLED;
}

int InPlaceEdit_RunInset(HWND parent, int controlId, const RECT* rect, int fontId, wchar_t* text, int maxChars) {
  if (!rect) return E_INVALIDARG;
  const RECT moved = InsetRect(rect);
  return InPlaceEdit_Run(parent, controlId, &moved, fontId, text, maxChars, 0);
}

int InPlaceEdit_RunEx(HWND parent, int controlId, const RECT* rect, int fontId, wchar_t* text, int maxChars,
                      DWORD extraStyle, int* key) {
  const bool arrows = key && *key != 0;
  EditEnd end{};
  const HRESULT hr = RunEdit(parent, controlId, rect, fontId, text, maxChars, extraStyle, maxChars - 1, arrows, &end);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  if (key) *key = end.key;
  if (FAILED(hr)) return hr;
  return end.accepted ? 0 : 1;
}

int InPlaceEdit_RunExInset(HWND parent, int controlId, const RECT* rect, int fontId, wchar_t* text, int maxChars,
                           DWORD extraStyle, int* key) {
  if (!rect) return E_INVALIDARG;
  const RECT moved = InsetRect(rect);
  return InPlaceEdit_RunEx(parent, controlId, &moved, fontId, text, maxChars, extraStyle, key);
}

BOOL InPlaceEdit_RunTabInset(HWND parent, int controlId, const RECT* rect, int fontId, wchar_t* text, int maxChars,
                             DWORD extraStyle) {
  int key = 0;
  InPlaceEdit_RunExInset(parent, controlId, rect, fontId, text, maxChars, extraStyle, &key);
  return key == VK_TAB;
}
