/*
 * Hosts a driver's property page in a window, either a child of a dock window supplied by the
 * installed host or a floating tool window. ControlViewWindow_Create allocates a ViewWindow, which
 * the view window carries in its user data, and connects site, driver and page before showing it.
 * ViewProc passes size, focus and commands on and takes everything apart at WM_NCDESTROY. The
 * handle given out is the outer window, so later calls go through ControlViewWindow_View to reach
 * the view itself.
 */
#include "controlsurface/views/controlviewwindow.h"

#include <new>

#include "kernel/base/qzservice.h"
#include "controlsurface/host/driverguard.h"
#include "controlsurface/views/controlviewdock.h"
#include "controlsurface/views/controlviews.h"
#include "controlsurface/views/surfacepages.h"

namespace {

constexpr wchar_t kViewClass[] = L"Tavro.ControlView";
constexpr int kDefaultWidth = 400, kDefaultHeight = 300;
// Page status changes: its keys go through the dialog manager, or no more.
constexpr DWORD kPageStatusModeless = 0x100;
constexpr DWORD kPageStatusNotModeless = 0x200;

QzService<IControlViewDockHost> g_host;

// A view's page site: the page's status changes and the keys it does not take go to the program.
class ViewPageSite final : public SurfacePageSite {
 public:
  // The handle is cleared when the view ends, because the page may hold the site longer than the
  // window lives.
  void Bind(HWND view) { view_ = view; }
  STDMETHODIMP OnStatusChange(DWORD flags) override {
    HWND page = view_ ? GetWindow(view_, GW_CHILD) : nullptr;
    if (!page || !g_host) return S_OK;
    // The modeless bit wins if both are set. Giving up the role counts only for the page that
    // holds it, so one view cannot end another's.
    if (flags & kPageStatusModeless) g_host->SetModelessWindow(page);
    else if ((flags & kPageStatusNotModeless) && g_host->ModelessWindow() == page) g_host->SetModelessWindow(nullptr);
    return S_OK;
  }
  STDMETHODIMP TranslateAccelerator(MSG* message) override {
    // S_FALSE tells the page that the key is still its own to handle.
    return message && g_host && g_host->TranslateKey(message) ? S_OK : S_FALSE;
  }

 private:
  HWND view_ = nullptr;
};

// State of one view window, freed at its WM_NCDESTROY. It holds a reference to the site and, once
// activation has succeeded, one to the page; `page` stays null until then.
struct ViewWindow {
  IPropertyPage* page;
  ViewPageSite* site;
  ControlViews* views;
  SIZE size;
  HWND outer;  // the window that closes the view: the dock window, or the view itself
  HWND owner;  // where the view's commands go
  int docked;  // as the drivers last heard: 1 docked, 0 floating, -1 not yet
};

ViewWindow* Of(HWND hwnd) { return reinterpret_cast<ViewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// Lets the page go: deactivated, unbound from the driver and the site.
void ReleasePage(ViewWindow* w) {
  if (!w->page) return;
  IPropertyPage* page = w->page;
  // Cleared first, because the calls below run page code that can send messages to the view;
  // WM_SIZE then finds no page to move.
  w->page = nullptr;
  // Undoes the set-up of ControlViewWindow_Create in reverse: activation, objects, site.
  DriverGuard_Call([&] { return page->Deactivate(); });
  DriverGuard_Call([&] { return page->SetObjects(0, nullptr); });
  DriverGuard_Call([&] { return page->SetPageSite(nullptr); });
  page->Release();
}

LRESULT CALLBACK ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before WM_NCCREATE has stored the pointer, hence the tests of
  // `w` below.
  ViewWindow* w = Of(hwnd);
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(
                                                 reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      break;
    case WM_SIZE:
      // Sizes that arrive during creation find no page; the first rectangle reaches it through
      // Activate instead.
      if (w && w->page) {
        RECT client{0, 0, LOWORD(lParam), HIWORD(lParam)};
        DriverGuard_Call([&] { return w->page->Move(&client); });
      }
      return 0;
    case WM_SETFOCUS:
      if (HWND page = GetWindow(hwnd, GW_CHILD)) {
        SetFocus(page);
        return 0;
      }
      break;
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS;
    case WM_MOUSEACTIVATE:
      // A docked view clicked in its page is brought forward and its page's
      // keys go through the dialog manager (a floating one is a window of its own).
      if (w && g_host && LOWORD(lParam) == HTCLIENT && w->outer != hwnd && g_host->IsDocked(w->outer)) {
        g_host->Activate(w->outer);
        if (HWND page = GetWindow(hwnd, GW_CHILD)) g_host->SetModelessWindow(page);
      }
      return MA_ACTIVATE;
    case WM_COMMAND:
      // The page's commands are the program's.
      if (w && w->owner) return SendMessageW(w->owner, WM_COMMAND, wParam, lParam);
      break;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_DESTROY:
      // The page's window (still there) stops being the program's modeless window.
      if (g_host && g_host->ModelessWindow() && IsChild(hwnd, g_host->ModelessWindow())) g_host->SetModelessWindow(nullptr);
      break;
    case WM_NCDESTROY:
      if (w) {
        // The page goes while its site is still alive. The outer handle is then reported so that
        // the view's entry drops its own page reference, and the user data is zeroed before the
        // state is deleted.
        ReleasePage(w);
        if (w->site) {
          w->site->Bind(nullptr);
          w->site->Release();
        }
        if (w->views) w->views->OnWindowDestroyed(w->outer);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete w;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool RegisterViewClass() {
  // Registration is tried once and its result is kept, a failure included. A class that already
  // exists counts as registered.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ViewProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kViewClass;
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

// The view's own window: inside the host's dock window, else floating over the owner.
HWND CreateViewWindow(HWND owner, const wchar_t* title, ViewWindow* w, int number, bool console) {
  if (g_host) {
    HWND dock = g_host->CreateViewWindow(number, console, title, w->size);
    // With a host installed, a failed dock window fails the view; there is no fallback to a
    // floating one.
    if (!dock) return nullptr;
    const RECT r = g_host->ContentRect(dock);
    HWND view = CreateWindowExW(WS_EX_CONTROLPARENT, kViewClass, title, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, dock, nullptr,
                                GetModuleHandleW(nullptr), w);
    if (!view) {
      DestroyWindow(dock);
      return nullptr;
    }
    w->outer = dock;
    return view;
  }
  // The size wanted is the client area's, so the frame is grown by caption and borders: a 400 by
  // 300 page gets a 400 by 300 client. The styles must match those given to CreateWindowExW.
  RECT frame{0, 0, w->size.cx, w->size.cy};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_TOOLWINDOW);
  HWND view = CreateWindowExW(WS_EX_TOOLWINDOW, kViewClass, title, style, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                              GetModuleHandleW(nullptr), w);
  w->outer = view;
  return view;
}

}  // namespace

void ControlViews_SetDockHost(IControlViewDockHost* host) { g_host.Install(host); }
IControlViewDockHost* ControlViews_DockHost() { return g_host.Installed(); }
HWND ControlViews_ViewInDock(HWND dockWindow) {
  // Looks at direct children only, so a floating view, which is no dock window's child, is not
  // found this way.
  return dockWindow ? FindWindowExW(dockWindow, nullptr, kViewClass, nullptr) : nullptr;
}

HWND ControlViewWindow_Create(HWND owner, const wchar_t* title, IPropertyPage* page, IUnknown* driver,
                              ControlViews* views, int number, bool console) {
  // The caller keeps its page reference whether this succeeds or fails; on success the window adds
  // one of its own and the outer window is returned.
  if (!page || !RegisterViewClass()) return nullptr;
  auto* w = new (std::nothrow) ViewWindow{nullptr, nullptr, views, {kDefaultWidth, kDefaultHeight}, nullptr, owner, -1};
  if (!w) return nullptr;
  w->site = new (std::nothrow) ViewPageSite;
  if (!w->site) {
    delete w;
    return nullptr;
  }
  w->site->AddRef();
  // The page's size decides the window's.
  const SurfacePageInfo info = SurfacePages_Info(page);
  // A page that reports no width keeps the default size.
  if (info.size.cx > 0) w->size = info.size;
  HWND hwnd = CreateViewWindow(owner, title ? title : L"", w, number, console);
  if (!hwnd) {
    w->site->Release();
    delete w;
    return nullptr;
  }
  // Bound before the page receives the site, so a status change made during activation already
  // finds the view.
  w->site->Bind(hwnd);
  RECT client{};
  GetClientRect(hwnd, &client);
  // A dock window may have no room yet. The page then starts at its wanted size, and a later
  // WM_SIZE moves it.
  if (client.right <= 0 || client.bottom <= 0) client = RECT{0, 0, w->size.cx, w->size.cy};
  HRESULT hr = DriverGuard_Call([&] { return page->SetPageSite(w->site); });
  if (SUCCEEDED(hr)) hr = DriverGuard_Call([&] { return page->SetObjects(driver ? 1 : 0, driver ? &driver : nullptr); });
  if (SUCCEEDED(hr)) hr = DriverGuard_Call([&] { return page->Activate(hwnd, &client, FALSE); });
  // Copied out because the state is deleted together with the window.
  HWND outer = w->outer;
  if (FAILED(hr)) {
    DriverGuard_Call([&] { return page->SetPageSite(nullptr); });
    w->views = nullptr;    // nothing of the view was kept
    DestroyWindow(outer);  // the window had no page yet: nothing of the page is released there
    return nullptr;
  }
  page->AddRef();
  // From here on WM_SIZE reaches the page and ReleasePage has a reference to give back.
  w->page = page;
  DriverGuard_Call([&] { return page->Show(SW_SHOW); });
  ShowWindow(outer, SW_SHOWNOACTIVATE);
  // The docked state starts at -1, which matches neither answer, so the first placement is
  // reported.
  ControlViewWindow_OnPlaced(outer);
  return outer;
}

HRESULT ControlViewWindow_BringForward(HWND window) {
  if (!IsWindow(window)) return S_FALSE;
  // A window that differs from its view is a dock window and is left to the host; a floating view
  // is raised directly.
  if (g_host && window != ControlViewWindow_View(window)) {
    g_host->Activate(window);
    return S_OK;
  }
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  return S_OK;
}

HWND ControlViewWindow_View(HWND window) {
  if (!window) return nullptr;
  // Accepts either handle: a dock window gives the view inside it, and a view gives itself.
  if (HWND inner = ControlViews_ViewInDock(window)) return inner;
  return window;
}

HWND ControlViewWindow_PageWindow(HWND window) {
  HWND view = ControlViewWindow_View(window);
  return view ? GetWindow(view, GW_CHILD) : nullptr;
}

void ControlViewWindow_OnPlaced(HWND window) {
  HWND view = ControlViewWindow_View(window);
  ViewWindow* w = view ? Of(view) : nullptr;
  // Nothing is reported while the view is being made or taken down.
  if (!w || !w->page || !w->views) return;
  const int docked = g_host && window != view && g_host->IsDocked(window) ? 1 : 0;
  // Drivers hear changes only: docked twice and then floated gives two calls to OnViewPlaced, not
  // three.
  if (docked == w->docked) return;
  w->docked = docked;
  w->views->OnViewPlaced(docked != 0);
}
