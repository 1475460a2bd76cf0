#include "shell/frame/undohistorylist.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string>

#include "framework/appprefs.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/base/qzservice.h"
#include "persistence/undobuffer.h"
#include "persistence/undocommands.h"
#include "shell/frame/contexthelp.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "ui/dialogtemplatebuilder.h"
#include "ui/skinrestyle.h"

namespace {

constexpr int kStepTextMax = 128;
constexpr int kLineTextMax = 64;
// The list's size in dialog units before it widens for its texts.
constexpr short kDialogWidth = 120;
constexpr short kListHeight = 104;
constexpr short kTextHeight = 10;
constexpr short kTextGap = 2;
constexpr UINT kShownMessage = WM_APP + 0x196;
constexpr UINT_PTR kListSubclassId = 1;
constexpr UINT kClearHistoryCommand = kCmdEditClearHistory;
constexpr wchar_t kClearHistoryFallback[] = L"Clear Edit Histor&y...";

struct HistoryList {
  QZPROJECT* project;
  UINT command;
  RECT anchor;
  HWND owner;
  HWND dialog = nullptr;
  HWND list = nullptr;
  HWND text = nullptr;
  int chosen = 0;      // steps selected from the top
  int scrollStep = 0;  // -1 up, 1 down while the held mouse is above or below the list
  bool menuOpen = false;
  bool ended = false;  // the first result stands: hiding the list activates its owner
};

HistoryList* g_open = nullptr;
// Without an installed watcher: nobody hears the list shown.
struct NoWatcher final : IUndoHistoryListWatcher {
  void Shown(HWND) override {}
};
QzService<IUndoHistoryListWatcher, NoWatcher> g_watcher;
int g_chosenCount = 0;

void End(HistoryList* h, INT_PTR result) {
  if (h->ended) return;
  h->ended = true;
  EndDialog(h->dialog, result);
}

int ItemCount(const HistoryList* h) { return static_cast<int>(SendMessageW(h->list, LB_GETCOUNT, 0, 0)); }

void ShowCount(HistoryList* h) {
  wchar_t line[kLineTextMax] = L"";
  Undo_GetHistorySelectionText(h->command, std::max(h->chosen, 1), line, kLineTextMax);
  SetWindowTextW(h->text, line);
}

// Selects every item from the top down to `item` and names the count below.
void SelectTo(HistoryList* h, int item) {
  const int n = ItemCount(h);
  if (n <= 0) return;
  item = std::clamp(item, 0, n - 1);
  if (h->chosen == item + 1) return;
  SendMessageW(h->list, LB_SETSEL, FALSE, -1);
  SendMessageW(h->list, LB_SELITEMRANGEEX, 0, item);
  SendMessageW(h->list, LB_SETCARETINDEX, item, FALSE);
  h->chosen = item + 1;
  ShowCount(h);
}

// The item under a client point of the list, -1 outside the list or its items.
int ItemAt(const HistoryList* h, POINT p) {
  RECT client{};
  GetClientRect(h->list, &client);
  if (!PtInRect(&client, p)) return -1;
  const LRESULT hit = SendMessageW(h->list, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
  if (HIWORD(hit)) return -1;
  return static_cast<int>(LOWORD(hit));
}

void Choose(HistoryList* h) {
  if (h->chosen > 0) End(h, UndoHistory_Choice(h->chosen, h->command));
}

void StopScrolling(HistoryList* h) {
  if (h->scrollStep) KillTimer(h->list, kUndoHistoryScrollTimer);
  h->scrollStep = 0;
}

// While the mouse is held above or below the list, the list scrolls one line
// per tick and the selection follows to the line that comes into view.
void FollowHeldMouse(HistoryList* h, POINT p) {
  RECT client{};
  GetClientRect(h->list, &client);
  const int step = p.y < client.top ? -1 : p.y >= client.bottom ? 1 : 0;
  if (step == h->scrollStep) return;
  StopScrolling(h);
  if (step && SetTimer(h->list, kUndoHistoryScrollTimer, kUndoHistoryScrollMs, nullptr)) h->scrollStep = step;
}

void ScrollTick(HistoryList* h) {
  if (GetCapture() != h->list || !h->scrollStep) {
    StopScrolling(h);
    return;
  }
  const int top = static_cast<int>(SendMessageW(h->list, LB_GETTOPINDEX, 0, 0));
  const int rowHeight = std::max(static_cast<int>(SendMessageW(h->list, LB_GETITEMHEIGHT, 0, 0)), 1);
  RECT client{};
  GetClientRect(h->list, &client);
  const int visible = std::max(static_cast<int>((client.bottom - client.top) / rowHeight), 1);
  if (h->scrollStep < 0) {
    SendMessageW(h->list, LB_SETTOPINDEX, std::max(top - 1, 0), 0);
    SelectTo(h, std::max(top - 1, 0));
  } else {
    const int last = ItemCount(h) - 1;
    SendMessageW(h->list, LB_SETTOPINDEX, std::min(top + 1, std::max(last, 0)), 0);
    SelectTo(h, std::min(top + visible, last));
  }
}

std::wstring ClearHistoryText(HWND owner) {
  wchar_t text[kLineTextMax] = L"";
  HMENU menu = owner ? GetMenu(owner) : nullptr;
  if (menu && GetMenuStringW(menu, kClearHistoryCommand, text, kLineTextMax, MF_BYCOMMAND) > 0) return text;
  return kClearHistoryFallback;
}

// The right button's one-item menu: Clear Edit History, enabled while steps exist.
void OfferClearHistory(HistoryList* h, POINT screen) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const bool steps = Undo_GetStepCount(h->project, kCmdEditUndo) + Undo_GetStepCount(h->project, kCmdEditRedo) > 0;
  const std::wstring text = ClearHistoryText(h->owner);
  AppendMenuW(menu, MF_STRING | (steps ? MF_ENABLED : MF_GRAYED), kClearHistoryCommand, text.c_str());
  h->menuOpen = true;
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, h->dialog, nullptr));
  h->menuOpen = false;
  DestroyMenu(menu);
  if (chosen == kClearHistoryCommand) End(h, kClearHistoryCommand);
}

void MoveCaret(HistoryList* h, UINT key) {
  const int n = ItemCount(h);
  const int rowHeight = std::max(static_cast<int>(SendMessageW(h->list, LB_GETITEMHEIGHT, 0, 0)), 1);
  RECT client{};
  GetClientRect(h->list, &client);
  const int page = std::max(static_cast<int>((client.bottom - client.top) / rowHeight) - 1, 1);
  int caret = h->chosen - 1;
  switch (key) {
    case VK_UP: --caret; break;
    case VK_DOWN: ++caret; break;
    case VK_PRIOR: caret -= page; break;
    case VK_NEXT: caret += page; break;
    case VK_HOME: caret = 0; break;
    case VK_END: caret = n - 1; break;
    default: return;
  }
  SelectTo(h, caret);
}

LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* h = reinterpret_cast<HistoryList*>(data);
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        if (GetCapture() == list) ReleaseCapture();
        Choose(h);
      } else if (wParam == VK_ESCAPE) {
        if (GetCapture() == list) ReleaseCapture();
        End(h, IDCANCEL);
      } else {
        MoveCaret(h, static_cast<UINT>(wParam));
      }
      return 0;
    case WM_CHAR:
    case WM_KEYUP:
      return 0;
    case WM_MOUSEMOVE: {
      const int item = ItemAt(h, p);
      if (item >= 0) SelectTo(h, item);
      if (GetCapture() == list) FollowHeldMouse(h, p);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetCapture(list);
      const int item = ItemAt(h, p);
      if (item >= 0) SelectTo(h, item);
      return 0;
    }
    case WM_LBUTTONUP: {
      if (GetCapture() != list) return 0;
      StopScrolling(h);
      ReleaseCapture();
      if (ItemAt(h, p) >= 0) {
        Choose(h);
        return 0;
      }
      // Released outside the pop-up: nothing is chosen.
      POINT screen = p;
      ClientToScreen(list, &screen);
      RECT dialog{};
      GetWindowRect(h->dialog, &dialog);
      if (!PtInRect(&dialog, screen)) End(h, IDCANCEL);
      return 0;
    }
    case WM_RBUTTONDOWN:
      return 0;
    case WM_RBUTTONUP:
      if (GetCapture() != list) {
        POINT screen = p;
        ClientToScreen(list, &screen);
        OfferClearHistory(h, screen);
      }
      return 0;
    case WM_CAPTURECHANGED:
      StopScrolling(h);
      break;
    case WM_TIMER:
      if (wParam == kUndoHistoryScrollTimer) {
        ScrollTick(h);
        return 0;
      }
      break;
    case WM_NCDESTROY:
      StopScrolling(h);
      RemoveWindowSubclass(list, &ListProc, kListSubclassId);
      break;
    default:
      break;
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

HRESULT Fill(HistoryList* h) {
  const int steps = Undo_GetStepCount(h->project, h->command);
  if (steps <= 0) return E_UNEXPECTED;
  HDC dc = GetDC(h->list);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(h->list, WM_GETFONT, 0, 0)));
  int widest = 0;
  HRESULT hr = S_OK;
  for (int i = 0; i < steps && SUCCEEDED(hr); ++i) {
    wchar_t text[kStepTextMax] = L"";
    hr = Undo_GetHistoryText(h->project, h->command, i, text, kStepTextMax);
    if (FAILED(hr)) break;
    if (SendMessageW(h->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)) < 0) {
      hr = E_OUTOFMEMORY;
      break;
    }
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, oldFont);
  ReleaseDC(h->list, dc);
  if (FAILED(hr)) return hr;
  // Wider texts widen the list and the pop-up: the text, two edges, the
  // scroll bar and a margin of the font's height.
  const int needed = widest + 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL) + metrics.tmHeight;
  RECT listRect{};
  GetWindowRect(h->list, &listRect);
  const int grow = needed - (listRect.right - listRect.left);
  if (grow > 0) {
    RECT dialogRect{}, textRect{};
    GetWindowRect(h->dialog, &dialogRect);
    GetWindowRect(h->text, &textRect);
    SetWindowPos(h->list, nullptr, 0, 0, listRect.right - listRect.left + grow, listRect.bottom - listRect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(h->text, nullptr, 0, 0, textRect.right - textRect.left + grow, textRect.bottom - textRect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(h->dialog, nullptr, 0, 0, dialogRect.right - dialogRect.left + grow,
                 dialogRect.bottom - dialogRect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return S_OK;
}

// Below the anchor, kept on the anchor's monitor.
void PlaceAtAnchor(HistoryList* h) {
  RECT r{};
  GetWindowRect(h->dialog, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  int x = h->anchor.left, y = h->anchor.bottom;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (GetMonitorInfoW(MonitorFromRect(&h->anchor, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    if (y + height > work.bottom) y = std::max<int>(h->anchor.top - height, work.top);
    x = std::clamp<int>(x, work.left, std::max<int>(work.right - width, work.left));
  }
  SetWindowPos(h->dialog, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

BOOL OnInit(HWND dialog, HistoryList* h) {
  h->dialog = dialog;
  h->list = GetDlgItem(dialog, kUndoHistoryListId);
  h->text = GetDlgItem(dialog, kUndoHistoryTextId);
  if (!h->list || !h->text) {
    EndDialog(dialog, -1);
    return FALSE;
  }
  const HRESULT hr = Fill(h);
  if (FAILED(hr)) {
    // A history that cannot be read is of no more use: it is cleared and the failure shown.
    UndoBuffer_ClearHistory(h->project);
    QzErrorHandler_MsgBox(h->owner, MB_ICONEXCLAMATION, 0, hr, nullptr, 0);
    EndDialog(dialog, -1);
    return FALSE;
  }
  PlaceAtAnchor(h);
  h->chosen = 0;
  SelectTo(h, 0);
  Skin_ApplyToChildWindows(dialog);
  SetWindowSubclass(h->list, &ListProc, kListSubclassId, reinterpret_cast<DWORD_PTR>(h));
  SetFocus(h->list);
  PostMessageW(dialog, kShownMessage, 0, 0);
  return FALSE;  // the focus is set
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* h = reinterpret_cast<HistoryList*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      return OnInit(dialog, reinterpret_cast<HistoryList*>(lParam));
    case kShownMessage:
      // The dialog manager shows a modal dialog once its queue is empty; the
      // watcher sees the list as the user does.
      if (!IsWindowVisible(dialog)) ShowWindow(dialog, SW_SHOW);
      g_watcher->Shown(dialog);
      return TRUE;
    case WM_COMMAND:
      if (!h) return FALSE;
      if (LOWORD(wParam) == IDOK) Choose(h);
      if (LOWORD(wParam) == IDCANCEL) End(h, IDCANCEL);
      return TRUE;
    case WM_ACTIVATE:
      // Another window of the program taking over closes the drop-down.
      if (h && LOWORD(wParam) == WA_INACTIVE && !h->menuOpen && lParam) {
        HWND other = reinterpret_cast<HWND>(lParam);
        DWORD process = 0;
        GetWindowThreadProcessId(other, &process);
        if (process == GetCurrentProcessId() && other != dialog && GetWindow(other, GW_OWNER) != dialog)
          End(h, IDCANCEL);
      }
      return FALSE;
    case WM_HELP:
      QzHelp_ContextHelp(1, dialog, kUndoHistoryHelpTopic, kHelpContextTopic, 0);
      return TRUE;
    case WM_MOUSEWHEEL: {
      // The wheel scrolls the list under the cursor.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HWND under = WindowFromPoint(at);
      if (h && under == h->list) SendMessageW(h->list, message, wParam, lParam);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

IUndoHistoryListWatcher* UndoHistoryList_InstallWatcher(IUndoHistoryListWatcher* watcher) {
  return g_watcher.Install(watcher);
}

BOOL UndoHistoryList_IsOpen() { return g_open != nullptr; }

INT_PTR UndoHistoryList_Run(HWND owner, QZPROJECT* project, UINT command, const RECT& anchor) {
  if (!project || (command != kCmdEditUndo && command != kCmdEditRedo) || g_open) return -1;
  if (Undo_GetStepCount(project, command) <= 0) return -1;
  DialogTemplateBuilder builder(WS_POPUP | WS_BORDER | DS_MODALFRAME, kDialogWidth,
                                kListHeight + kTextGap + kTextHeight, L"");
  builder.Add(L"ListBox", L"", kUndoHistoryListId,
              WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_MULTIPLESEL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY, 0, 0,
              kDialogWidth, kListHeight, WS_EX_CLIENTEDGE);
  builder.Add(L"Static", L"", kUndoHistoryTextId, WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 0, kListHeight + kTextGap,
              kDialogWidth, kTextHeight);
  if (builder.Failed() || !builder.Template()) return -1;
  HistoryList h{project, command, anchor, owner};
  g_open = &h;
  const INT_PTR result = DialogBoxIndirectParamW(g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr),
                                                 builder.Template(), owner, &DialogProc,
                                                 reinterpret_cast<LPARAM>(&h));
  g_open = nullptr;
  return result;
}

void Undo_ShowHistoryList(UINT command, const RECT& anchor) {
  if (command != kCmdEditUndo && command != kCmdEditRedo) return;
  if (g_open) {
    End(g_open, IDCANCEL);
    return;
  }
  FrameContext* context = Frame_GetContext();
  HWND frame = context ? context->frame : nullptr;
  if (!frame || !App_CurrentProject) return;
  const INT_PTR result = UndoHistoryList_Run(frame, App_CurrentProject, command, anchor);
  if (result == kClearHistoryCommand) {
    SendMessageW(frame, WM_COMMAND, MAKEWPARAM(kClearHistoryCommand, 0), 0);
    return;
  }
  const int count = static_cast<int>((result >> 16) & 0xffff);
  if (result <= IDCANCEL || LOWORD(result) != command || count <= 0) return;
  g_chosenCount = count;
  SendMessageW(frame, WM_COMMAND, static_cast<WPARAM>(result), 0);
  g_chosenCount = 0;
}

int UndoHistoryList_ChosenCount() { return g_chosenCount; }
