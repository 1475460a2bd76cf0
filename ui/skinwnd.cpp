#include "ui/skinwnd.h"

#include "framework/application.h"
#include "framework/drawdibmanager.h"
#include "ui/skinwndimage.h"

namespace {

// Guards the pictures of layered windows, which other threads may replace.
CRITICAL_SECTION& PictureLock() {
  static CRITICAL_SECTION lock = [] {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    return cs;
  }();
  return lock;
}

}  // namespace



namespace {

// Layered drawing needs high colour on every monitor.
BOOL CALLBACK CheckMonitorDepth(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) {
    HDC dc = CreateDCW(L"DISPLAY", info.szDevice, nullptr, nullptr);
    if (dc) {
      if (GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) < 16) *reinterpret_cast<bool*>(data) = false;
      DeleteDC(dc);
    }
  }
  return TRUE;
}

bool AllMonitorsHighColour() {
  bool high = true;
  EnumDisplayMonitors(nullptr, nullptr, &CheckMonitorDepth, reinterpret_cast<LPARAM>(&high));
  return high;
}

}  // namespace

CQzSkinWnd::CQzSkinWnd(int mode) : layered_(mode == QZSKINWND_MODE_LAYERED && AllMonitorsHighColour()) {}

CQzSkinWnd::~CQzSkinWnd() {
  EnterCriticalSection(&PictureLock());
  QzDib_Destroy(picture_);
  picture_ = nullptr;
  LeaveCriticalSection(&PictureLock());
}

LRESULT CQzSkinWnd::OnBaseCreate() {
  if (layered_) SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_LAYERED);
  CQzDrawDibManager* pool = g_pQzApp ? g_pQzApp->DrawDibPool() : nullptr;
  if (!pool || FAILED(pool->Acquire(&drawDib_))) return -1;
  return 0;
}

LRESULT CQzSkinWnd::OnBaseDestroy() {
  EnterCriticalSection(&PictureLock());
  QzDib_Destroy(picture_);
  picture_ = nullptr;
  LeaveCriticalSection(&PictureLock());
  CQzDrawDibManager* pool = g_pQzApp ? g_pQzApp->DrawDibPool() : nullptr;
  if (pool && drawDib_) pool->Release(&drawDib_);
  drawDib_ = nullptr;
  return 0;
}

LRESULT CQzSkinWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnBaseCreate();
    case WM_DESTROY:
      return OnBaseDestroy();
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      EnterCriticalSection(&PictureLock());
      if (picture_) {
        BITMAPINFO info{};
        info.bmiHeader = picture_->header;
        const int w = QzDib_Width(picture_), h = QzDib_Height(picture_);
        if (!drawDib_ || !DrawDibDraw(drawDib_, dc, 0, 0, w, h, &info.bmiHeader, picture_->bits, 0, 0, w, h, 0))
          StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, picture_->bits, &info, DIB_RGB_COLORS, SRCCOPY);
      }
      LeaveCriticalSection(&PictureLock());
      EndPaint(window, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HRESULT CQzSkinWnd::Update(const QZSKINWND_UPDATE& update) {
  if (!window_ || !update.dib) return E_INVALIDARG;
  HRESULT hr = S_OK;
  if (layered_) {
    // The system blends premultiplied colours: a 32-bit picture is handed over scaled by its alpha.
    const bool alpha = update.dib->header.biBitCount == 32;
    QZDIB* premultiplied = nullptr;
    if (alpha) hr = SkinWnd_Premultiply(update.dib, &premultiplied);
    QZDIB* shown = premultiplied ? premultiplied : update.dib;
    if (SUCCEEDED(hr)) {
      HDC screen = GetDC(nullptr);
      HDC source = QzDib_BeginGdi(shown);
      POINT position{update.x, update.y};
      SIZE size{update.width, update.height};
      POINT origin{0, 0};
      BLENDFUNCTION blend{AC_SRC_OVER, 0, SkinWnd_ConstantAlpha(update.alphaScale),
                          static_cast<BYTE>(alpha ? AC_SRC_ALPHA : 0)};
      if (!UpdateLayeredWindow(window_, screen, &position, &size, source, &origin, 0, &blend,
                               alpha ? ULW_ALPHA : ULW_OPAQUE))
        hr = HRESULT_FROM_WIN32(GetLastError());
      QzDib_EndGdi(shown);
      ReleaseDC(nullptr, screen);
    }
    QzDib_Destroy(premultiplied);
    if (SUCCEEDED(hr)) SetWindowPos(window_, nullptr, 0, 0, 0, 0, (update.swpFlags & SWP_SHOWWINDOW) | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // Without layering the window's shape is cut from the picture's alpha.
    HRGN region = nullptr;
    SkinWnd_RegionFromAlpha(update.dib, &region);
    if (region && !SetWindowRgn(window_, region, FALSE)) DeleteObject(region);
    SetWindowPos(window_, nullptr, update.x, update.y, update.width, update.height, update.swpFlags | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, FALSE);
  }
  if (FAILED(hr)) {
    QzDib_Destroy(update.dib);
    return hr;
  }
  EnterCriticalSection(&PictureLock());
  QZDIB* old = picture_;
  picture_ = update.dib;
  LeaveCriticalSection(&PictureLock());
  QzDib_Destroy(old);
  return S_OK;
}
