#include "controlsurface/views/controlviewwindow.h"

#include <new>

#include "controlsurface/host/driverguard.h"
#include "controlsurface/views/controlviews.h"
#include "controlsurface/views/surfacepages.h"

namespace {

constexpr wchar_t kViewClass[] = L"Tavro.ControlView";
constexpr int kDefaultWidth = 400, kDefaultHeight = 300;
struct ViewWindow {
  IPropertyPage* page;
  SurfacePageSite* site;
  ControlViews* views;
  SIZE size;
};

ViewWindow* Of(HWND hwnd) { return reinterpret_cast<ViewWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// Lets the page go: deactivated, unbound from the driver and the site.
void ReleasePage(ViewWindow* w) {
  if (!w->page) return;
  IPropertyPage* page = w->page;
  w->page = nullptr;
  DriverGuard_Call([&] { return page->Deactivate(); });
  DriverGuard_Call([&] { return page->SetObjects(0, nullptr); });
  DriverGuard_Call([&] { return page->SetPageSite(nullptr); });
  page->Release();
}

LRESULT CALLBACK ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ViewWindow* w = Of(hwnd);
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(
                                                 reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      break;
    case WM_SIZE:
      if (w && w->page) {
        RECT client{0, 0, LOWORD(lParam), HIWORD(lParam)};
        DriverGuard_Call([&] { return w->page->Move(&client); });
      }
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_NCDESTROY:
      if (w) {
        ReleasePage(w);
        if (w->site) w->site->Release();
        if (w->views) w->views->OnWindowDestroyed(hwnd);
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

}  // namespace

HWND ControlViewWindow_Create(HWND owner, const wchar_t* title, IPropertyPage* page, IUnknown* driver,
                              ControlViews* views) {
  if (!page || !RegisterViewClass()) return nullptr;
  auto* w = new (std::nothrow) ViewWindow{nullptr, nullptr, views, {kDefaultWidth, kDefaultHeight}};
  if (!w) return nullptr;
  w->site = new (std::nothrow) SurfacePageSite;
  if (!w->site) {
    delete w;
    return nullptr;
  }
  w->site->AddRef();
  // The page's size decides the window's.
  const SurfacePageInfo info = SurfacePages_Info(page);
  if (info.size.cx > 0) w->size = info.size;
  RECT frame{0, 0, w->size.cx, w->size.cy};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_TOOLWINDOW);
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kViewClass, title ? title : L"", style, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                              GetModuleHandleW(nullptr), w);
  if (!hwnd) {
    w->site->Release();
    delete w;
    return nullptr;
  }
  HRESULT hr = DriverGuard_Call([&] { return page->SetPageSite(w->site); });
  if (SUCCEEDED(hr)) hr = DriverGuard_Call([&] { return page->SetObjects(driver ? 1 : 0, driver ? &driver : nullptr); });
  RECT client{0, 0, w->size.cx, w->size.cy};
  if (SUCCEEDED(hr)) hr = DriverGuard_Call([&] { return page->Activate(hwnd, &client, FALSE); });
  if (FAILED(hr)) {
    DriverGuard_Call([&] { return page->SetPageSite(nullptr); });
    DestroyWindow(hwnd);  // the window had no page yet: nothing of the page is released there
    return nullptr;
  }
  page->AddRef();
  w->page = page;
  DriverGuard_Call([&] { return page->Show(SW_SHOW); });
  ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  return hwnd;
}

HRESULT ControlViewWindow_BringForward(HWND window) {
  if (!IsWindow(window)) return S_FALSE;
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  return S_OK;
}

HWND ControlViewWindow_PageWindow(HWND window) { return window ? GetWindow(window, GW_CHILD) : nullptr; }
