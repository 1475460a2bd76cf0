#include "shell/docking/dockclient.h"

#include "shell/docking/dockmanager.h"
#include "shell/app/menuimages.h"
#include "shell/app/programstate.h"

const wchar_t kDockClientClassName[] = L"Tavro.Class.DocClient";

namespace {

constexpr DWORD kClientStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr UINT kLastForwardedKeyMessage = WM_KEYFIRST + 9;

DockWindow* RecordOf(HWND window) { return reinterpret_cast<DockWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

bool HasCover(const DockWindow* w) { return w->cover && IsWindow(w->cover); }

LRESULT Handle(DockWindow* w, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return w->clientHandler ? w->clientHandler(w, window, message, wParam, lParam)
                          : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK DockClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* record = static_cast<DockWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
    if (record) record->client = window;
  }
  DockWindow* w = RecordOf(window);
  if (!w) return DefWindowProcW(window, message, wParam, lParam);
  if ((w->flags & DOCKF_FORWARD_KEYS) && message >= WM_KEYFIRST && message <= kLastForwardedKeyMessage && w->manager &&
      w->manager->host) {
    return SendMessageW(w->manager->host, message, wParam, lParam);
  }
  if (Frame_HandleMenuImageMessage(message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_NCCREATE:
    case WM_NCCALCSIZE:
    case WM_NCDESTROY:
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      if (message == WM_NCDESTROY) {
        if (w->client == window) w->client = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      }
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_NCHITTEST: {
      const LRESULT hit = DefWindowProcW(window, message, wParam, lParam);
      if (hit == HTCLIENT && !GetCapture()) Handle(w, window, kDockClientMouseOverMessage, 0, lParam);
      return hit;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) DockManager_SelectKind(w->manager, w->kind);
      break;
    case WM_MOUSEACTIVATE:
      DockManager_SelectKind(w->manager, w->kind);
      break;
    case WM_SETFOCUS:
      if (HasCover(w) && w->manager && w->manager->host) {
        SetFocus(w->manager->host);
        return 0;
      }
      break;
  }
  return Handle(w, window, message, wParam, lParam);
}

bool RegisterClientClass() {
  WNDCLASSEXW wc{sizeof(wc)};
  if (GetClassInfoExW(g_appState.instance, kDockClientClassName, &wc)) return true;
  wc = WNDCLASSEXW{sizeof(wc)};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DockClientProc;
  wc.hInstance = g_appState.instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kDockClientClassName;
  return RegisterClassExW(&wc) != 0;
}

}  // namespace

bool DockClient_Create(DockWindow* w) {
  if (!w || !w->window) return false;
  if ((w->flags & (DOCKF_CLIENT_CHILD | DOCKF_ALLOWED)) != (DOCKF_CLIENT_CHILD | DOCKF_ALLOWED)) return true;
  if (w->client) return true;
  if (!RegisterClientClass()) return false;
  RECT r{};
  GetClientRect(w->window, &r);
  HWND client = CreateWindowExW(0, kDockClientClassName, L"", kClientStyle, 0, 0, r.right, r.bottom, w->window, nullptr,
                                g_appState.instance, w);
  return client != nullptr && w->client == client;
}

void DockClient_Layout(DockWindow* w) {
  if (!w || !w->window) return;
  RECT r{};
  GetClientRect(w->window, &r);
  if (w->client) SetWindowPos(w->client, nullptr, 0, 0, r.right, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  if (HasCover(w)) {
    SetWindowPos(w->cover, HWND_TOP, 0, 0, r.right, r.bottom, SWP_NOACTIVATE);
  }
}

HRESULT DockWindow_SetCover(DockWindow* w, HWND cover) {
  if (!w || !w->window) return E_INVALIDARG;
  if (cover == w->window || (cover && !IsWindow(cover))) return E_INVALIDARG;
  w->cover = cover;
  if (!cover) return S_OK;
  SetParent(cover, w->window);
  SetWindowLongW(cover, GWL_STYLE, (GetWindowLongW(cover, GWL_STYLE) & ~WS_POPUP) | WS_CHILD | WS_VISIBLE);
  DockClient_Layout(w);
  // The keyboard focus stays with the main window while the content is covered.
  HWND focus = GetFocus();
  if (focus && (focus == w->window || IsChild(w->window, focus)) && w->manager && w->manager->host) {
    SetFocus(w->manager->host);
  }
  return S_OK;
}
