#include "framework/layeredpicture.h"

#include "framework/application.h"
#include "framework/drawdibmanager.h"
#include "kernel/ui/qzdibgdi.h"

namespace {

constexpr int kHighColourBits = 16;
constexpr float kFullAlpha = 255.0f;

// Layered drawing needs high colour on every monitor.
BOOL CALLBACK CheckMonitorDepth(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) {
    HDC dc = CreateDCW(L"DISPLAY", info.szDevice, nullptr, nullptr);
    if (dc) {
      if (GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) < kHighColourBits)
        *reinterpret_cast<bool*>(data) = false;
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

CQzDrawDibManager* Pool() { return g_pQzApp ? g_pQzApp->DrawDibPool() : nullptr; }

}  // namespace

CQzLayeredPicture::CQzLayeredPicture(bool layered) : layered_(layered && AllMonitorsHighColour()) {
  InitializeCriticalSection(&lock_);
}

CQzLayeredPicture::~CQzLayeredPicture() {
  DropPicture();
  DeleteCriticalSection(&lock_);
}

void CQzLayeredPicture::DropPicture() {
  EnterCriticalSection(&lock_);
  QzDib_Destroy(picture_);
  picture_ = nullptr;
  LeaveCriticalSection(&lock_);
}

bool CQzLayeredPicture::OnCreate() {
  CQzDrawDibManager* pool = Pool();
  return pool && SUCCEEDED(pool->Acquire(&drawDib_));
}

void CQzLayeredPicture::OnDestroy() {
  DropPicture();
  CQzDrawDibManager* pool = Pool();
  if (pool && drawDib_) pool->Release(&drawDib_);
  drawDib_ = nullptr;
}

void CQzLayeredPicture::OnPaint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  EnterCriticalSection(&lock_);
  if (picture_) {
    BITMAPINFO info{};
    info.bmiHeader = picture_->header;
    const int w = QzDib_Width(picture_), h = QzDib_Height(picture_);
    if (!drawDib_ || !DrawDibDraw(drawDib_, dc, 0, 0, w, h, &info.bmiHeader, picture_->bits, 0, 0, w, h, 0))
      StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, picture_->bits, &info, DIB_RGB_COLORS, SRCCOPY);
  }
  LeaveCriticalSection(&lock_);
  EndPaint(window, &ps);
}

HRESULT CQzLayeredPicture::Show(HWND window, QZDIB* dib, int x, int y, int width, int height, UINT swpFlags) {
  if (!window || !dib) {
    QzDib_Destroy(dib);
    return E_INVALIDARG;
  }
  HRESULT hr = S_OK;
  if (layered_) {
    HDC screen = GetDC(nullptr);
    HDC source = QzDib_BeginGdi(dib);
    POINT position{x, y};
    SIZE size{width, height};
    POINT origin{0, 0};
    const bool alpha = dib->header.biBitCount == 32;
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(kFullAlpha + 0.5f),
                        static_cast<BYTE>(alpha ? AC_SRC_ALPHA : 0)};
    if (!UpdateLayeredWindow(window, screen, &position, &size, source, &origin, 0, &blend, alpha ? ULW_ALPHA : ULW_OPAQUE))
      hr = HRESULT_FROM_WIN32(GetLastError());
    QzDib_EndGdi(dib);
    ReleaseDC(nullptr, screen);
    if (SUCCEEDED(hr))
      SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   (swpFlags & SWP_SHOWWINDOW) | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(window, nullptr, x, y, width, height, swpFlags | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, FALSE);
  }
  if (FAILED(hr)) {
    QzDib_Destroy(dib);
    return hr;
  }
  EnterCriticalSection(&lock_);
  QZDIB* old = picture_;
  picture_ = dib;
  LeaveCriticalSection(&lock_);
  QzDib_Destroy(old);
  return S_OK;
}
