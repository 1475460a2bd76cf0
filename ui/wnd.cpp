/*
 * Binds objects to windows in two ways. A window of a toolkit class carries its object in the user
 * data, set by SharedWindowProc at WM_CREATE; a control carries it in a window property and is
 * subclassed, with its former procedure kept in previous_. Both ways lead to the virtual
 * WindowProc and clear window_ once WM_DESTROY has been delivered. Toolkit_RegisterWindowClass
 * puts SharedWindowProc into a class, on which the first way depends.
 */
#include "ui/wnd.h"

#include "framework/application.h"
#include "kernel/vocabulary/results.h"

namespace {

constexpr HRESULT kNoWindow = QZ_E_NOWINDOW;
constexpr wchar_t kControlProperty[] = L"QzCtl";

}  // namespace

HINSTANCE Toolkit_Instance() {
  HINSTANCE instance = g_pQzApp ? g_pQzApp->Instance() : nullptr;
  return instance ? instance : GetModuleHandleW(nullptr);
}

// ---- CQzWnd ----

CQzWnd::~CQzWnd() {
  // Unbinds a window that outlives its object, so later messages do not reach a deleted object.
  // The window itself is not destroyed.
  if (window_ && IsWindow(window_) && FromWindow(window_) == this) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

HRESULT CQzWnd::Create(DWORD exStyle, const wchar_t* className, const wchar_t* title, DWORD style, int x, int y,
                       int width, int height, HWND parent, HMENU menuOrId) {
  // Set before the window exists, because WM_CREATE reaches WindowProc during CreateWindowExW.
  owner_ = parent;
  HWND window = CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, menuOrId,
                                Toolkit_Instance(), this);
  if (!window) return kNoWindow;
  // A class without the toolkit's procedure never bound the object: bind it here.
  if (!window_) window_ = window;
  return S_OK;
}

void CQzWnd::GiveFocusBack() {
  HWND focus = GetFocus();
  if (!window_ || !focus || (focus != window_ && !IsChild(window_, focus))) return;
  if (owner_ && IsWindow(owner_)) SetFocus(owner_);
  // Owner() is null once the focus has been handed back.
  owner_ = nullptr;
}

int CQzWnd::Destroy() {
  if (!window_) return 0;
  // Must come before DestroyWindow, while the focus can still be found in this window or a child.
  GiveFocusBack();
  DestroyWindow(window_);
  return 0;
}

void CQzWnd::InvalidateClient(BOOL erase) const {
  if (window_) InvalidateRect(window_, nullptr, erase);
}

CQzWnd* CQzWnd::FromWindow(HWND window) {
  return reinterpret_cast<CQzWnd*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CQzWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK CQzWnd::SharedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before WM_CREATE find no object and go to DefWindowProcW.
  if (message == WM_CREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    CQzWnd* self = FromWindow(window);
    if (!self) return 0;
    self->window_ = window;
    self->disregard_ = 0;
    return self->WindowProc(window, message, wParam, lParam);
  }
  CQzWnd* self = FromWindow(window);
  if (!self || !self->window_ || self->disregard_) return DefWindowProcW(window, message, wParam, lParam);
  const LRESULT result = self->WindowProc(window, message, wParam, lParam);
  // The handler may have deleted the object, whose destructor zeroes the user data; this
  // comparison keeps the lines below from writing to freed memory.
  if (message == WM_DESTROY && FromWindow(window) == self) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
  }
  return result;
}

HRESULT Toolkit_RegisterWindowClass(const WNDCLASSW* windowClass) {
  if (!windowClass || !windowClass->lpszClassName) return E_INVALIDARG;
  WNDCLASSW wc = *windowClass;
  if (!wc.hInstance) wc.hInstance = Toolkit_Instance();
  // Replaces whatever procedure the caller gave, in the copy only.
  wc.lpfnWndProc = &CQzWnd::SharedWindowProc;
  return RegisterClassW(&wc) ? S_OK : E_OUTOFMEMORY;
}

HRESULT Toolkit_UnregisterWindowClass(const wchar_t* className) {
  if (!className) return E_INVALIDARG;
  // Looks under Toolkit_Instance(), so a class registered with a different hInstance is not found.
  return UnregisterClassW(className, Toolkit_Instance()) ? S_OK : E_INVALIDARG;
}

void QzWnd_ForwardMsg(HWND, UINT message, WPARAM wParam, LPARAM lParam, CQzWnd** objects, int count) {
  if (!objects) return;
  // Window() is tested at each turn, so an object whose window an earlier message destroyed is
  // passed over.
  for (int i = 0; i < count; ++i)
    if (objects[i] && objects[i]->Window()) SendMessageW(objects[i]->Window(), message, wParam, lParam);
}

void QzWnd_DisregardFutureMsgs(HWND window) {
  if (CQzWnd* self = window ? CQzWnd::FromWindow(window) : nullptr) self->DisregardFutureMsgs();
}

// ---- CQzCtl ----

CQzCtl::~CQzCtl() { Unsubclass(); }

void CQzCtl::Subclass(HWND window) {
  if (!window) return;
  window_ = window;
  // The property must be in place before the procedure is swapped: without it SubclassProc hands
  // messages to DefWindowProcW, bypassing the control.
  SetPropW(window, kControlProperty, this);
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CQzCtl::SubclassProc)));
}

// Takes the subclass off and leaves the window alive. Because window_ ends null, the base
// destructor that follows does not touch the control's user data.
void CQzCtl::Unsubclass() {
  if (!previous_ || !window_) return;
  auto* self = static_cast<CQzCtl*>(GetPropW(window_, kControlProperty));
  RemovePropW(window_, kControlProperty);
  if (self) SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->previous_));
  previous_ = nullptr;
  window_ = nullptr;
}

// Takes style before exStyle, the reverse of CQzWnd::Create. The subclass goes on after creation,
// so the object sees none of the messages sent during it.
HRESULT CQzCtl::CreateEx(const wchar_t* className, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y,
                         int width, int height, HWND parent, void* creationParameter, HMENU menuOrId) {
  HWND window = CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, menuOrId,
                                Toolkit_Instance(), creationParameter);
  if (!window) return E_OUTOFMEMORY;
  created_ = 1;
  window_ = window;
  SetPropW(window, kControlProperty, this);
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CQzCtl::SubclassProc)));
  return S_OK;
}

LRESULT CQzCtl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return previous_ ? CallWindowProcW(previous_, window, message, wParam, lParam)
                   : DefWindowProcW(window, message, wParam, lParam);
}

CQzCtl* CQzCtl::FromControl(HWND window) { return static_cast<CQzCtl*>(GetPropW(window, kControlProperty)); }

LRESULT CALLBACK CQzCtl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CQzCtl* self = FromControl(window);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_DESTROY) {
    // The hook comes off before the handler runs, so messages sent meanwhile go straight to the
    // control. previous_ and window_ stay set until it returns, because WindowProc forwards
    // WM_DESTROY through previous_, and CQzToolTipCtl still needs Window() to remove its tools.
    RemovePropW(window, kControlProperty);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->previous_));
    const LRESULT result = self->WindowProc(window, message, wParam, lParam);
    self->previous_ = nullptr;
    self->window_ = nullptr;
    return result;
  }
  return self->WindowProc(window, message, wParam, lParam);
}
