#include "ui/progressmeterdialog.h"

#include <commctrl.h>

#include <new>
#include <vector>

namespace {

constexpr int kDialogWidth = 360;
constexpr int kDialogHeight = 130;
constexpr int kMargin = 10;
constexpr int kLabelHeight = 20;
constexpr int kBarHeight = 18;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr wchar_t kCancelText[] = L"Cancel";

}  // namespace

struct ProgressMeterDialog {
  HWND window = nullptr;
  HWND bar = nullptr;
  int range = 0;
  bool cancelled = false;
  std::vector<HWND> disabled;  // the thread's windows it holds disabled while it is up
};

namespace {

LRESULT CALLBACK ProgressMeterProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  auto* dialog = reinterpret_cast<ProgressMeterDialog*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(w, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
      break;
    case WM_COMMAND:
      if (LOWORD(wp) == IDCANCEL && dialog) dialog->cancelled = true;
      return 0;
    case WM_CLOSE:  // the close box cancels; the caller closes the dialog
      if (dialog) dialog->cancelled = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(w, message, wp, lp);
}

bool RegisterProgressMeterClass(HINSTANCE module) {
  WNDCLASSEXW wc{sizeof(wc)};
  if (GetClassInfoExW(module, kProgressMeterDialogClass, &wc)) return true;
  wc = WNDCLASSEXW{sizeof(wc)};
  wc.lpfnWndProc = ProgressMeterProc;
  wc.hInstance = module;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kProgressMeterDialogClass;
  return RegisterClassExW(&wc) != 0;
}

HWND Control(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, RECT r) {
  HWND w = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
  if (w) SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return w;
}

// As a modal dialog holds its owner: the thread's other windows take no input
// while the dialog is up (the work runs in the caller, under them).
BOOL CALLBACK DisableOther(HWND w, LPARAM p) {
  auto* dialog = reinterpret_cast<ProgressMeterDialog*>(p);
  if (w != dialog->window && IsWindowVisible(w) && IsWindowEnabled(w)) {
    EnableWindow(w, FALSE);
    dialog->disabled.push_back(w);
  }
  return TRUE;
}

}  // namespace

ProgressMeterDialog* ProgressMeterDialog_Create(HWND owner, const wchar_t* label, int range) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  if (!RegisterProgressMeterClass(module)) return nullptr;
  auto* dialog = new (std::nothrow) ProgressMeterDialog();
  if (!dialog) return nullptr;
  dialog->range = range > 0 ? range : 1;
  RECT around{};
  if (!owner || !GetWindowRect(owner, &around)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
  const int x = (around.left + around.right - kDialogWidth) / 2, y = (around.top + around.bottom - kDialogHeight) / 2;
  dialog->window = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressMeterDialogClass, label ? label : L"",
                                   WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, kDialogWidth, kDialogHeight, owner,
                                   nullptr, module, dialog);
  if (!dialog->window) {
    delete dialog;
    return nullptr;
  }
  RECT client{};
  GetClientRect(dialog->window, &client);
  const int width = client.right - 2 * kMargin;
  Control(dialog->window, L"STATIC", label ? label : L"", SS_LEFT | SS_ENDELLIPSIS, kProgressMeterLabelId,
          RECT{kMargin, kMargin, kMargin + width, kMargin + kLabelHeight});
  const int barTop = kMargin + kLabelHeight + 4;
  dialog->bar = Control(dialog->window, PROGRESS_CLASSW, L"", 0, kProgressMeterBarId,
                        RECT{kMargin, barTop, kMargin + width, barTop + kBarHeight});
  SendMessageW(dialog->bar, PBM_SETRANGE32, 0, dialog->range);
  const int buttonTop = barTop + kBarHeight + 10;
  Control(dialog->window, L"BUTTON", kCancelText, BS_DEFPUSHBUTTON | WS_TABSTOP, IDCANCEL,
          RECT{client.right - kMargin - kButtonWidth, buttonTop, client.right - kMargin, buttonTop + kButtonHeight});
  EnumThreadWindows(GetCurrentThreadId(), &DisableOther, reinterpret_cast<LPARAM>(dialog));
  ShowWindow(dialog->window, SW_SHOWNORMAL);
  UpdateWindow(dialog->window);
  return dialog;
}

void ProgressMeterDialog_SetPos(ProgressMeterDialog* dialog, int position) {
  if (!dialog) return;
  if (position < 0) position = 0;
  if (position > dialog->range) position = dialog->range;
  SendMessageW(dialog->bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

bool ProgressMeterDialog_Cancelled(const ProgressMeterDialog* dialog) { return dialog && dialog->cancelled; }

void ProgressMeterDialog_Close(ProgressMeterDialog* dialog) {
  if (!dialog) return;
  for (HWND w : dialog->disabled)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  if (dialog->window) DestroyWindow(dialog->window);
  delete dialog;
}

void ProgressMeterDialog_PumpPendingMessages(const ProgressMeterDialog* dialog) {
  if (!dialog || !dialog->window) return;
  MSG message;
  while (PeekMessageW(&message, dialog->window, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // left for the program's own loop
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
