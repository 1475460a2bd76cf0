#include "ui/skinwnd.h"

#include "framework/application.h"
#include "framework/drawdibmanager.h"

namespace {

constexpr int kAlphaByte = 3;

// Guards the pictures of skin windows, which the splash's thread may replace.
CRITICAL_SECTION& PictureLock() {
  static CRITICAL_SECTION lock = [] {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    return cs;
  }();
  return lock;
}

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

HRESULT LastError() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// The premultiplied 32-bit copy the system blends; a 24-bit picture is opaque.
HRESULT PremultipliedCopy(const QZDIB* image, QZDIB** copy) {
  if (image->header.biBitCount == 32) return SkinWnd_Premultiply(image, copy);
  const int w = QzDib_Width(image), h = QzDib_Height(image);
  QZDIB* made = nullptr;
  const HRESULT hr = QzDib_Create(w, h, 32, &made);
  if (FAILED(hr)) return hr;
  const int bytes = image->header.biBitCount / 8;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const BYTE* from = QzDib_Pixel(image, x, y);
      BYTE* to = QzDib_Pixel(made, x, y);
      for (int c = 0; c < kAlphaByte; ++c) to[c] = c < bytes ? from[c] : 0;
      to[kAlphaByte] = 255;
    }
  *copy = made;
  return S_OK;
}

}  // namespace

CQzSkinWnd::CQzSkinWnd(int mode) {
  HMODULE user32 = GetModuleHandleW(L"user32");
  if (user32) updateLayered_ = reinterpret_cast<UpdateLayeredWindowFn>(GetProcAddress(user32, "UpdateLayeredWindow"));
  SetMode(mode);
}

CQzSkinWnd::~CQzSkinWnd() { Adopt(nullptr); }

void CQzSkinWnd::Adopt(QZDIB* image) {
  EnterCriticalSection(&PictureLock());
  QZDIB* old = image_;
  image_ = image;
  LeaveCriticalSection(&PictureLock());
  if (old != image) QzDib_Destroy(old);
}

void CQzSkinWnd::SetMode(int mode) {
  mode_ = mode;
  layered_ = (mode & QZSKINWND_MODE_LAYERED) && updateLayered_ && AllMonitorsHighColour();
  if (!window_) return;
  const LONG_PTR style = GetWindowLongPtrW(window_, GWL_EXSTYLE);
  if (layered_) {
    SetWindowRgn(window_, nullptr, TRUE);
    SetWindowLongPtrW(window_, GWL_EXSTYLE, style | WS_EX_LAYERED);
  } else if (mode & QZSKINWND_MODE_KEEP_LAYERED) {
    SetWindowLongPtrW(window_, GWL_EXSTYLE, style | WS_EX_LAYERED);
  } else {
    SetWindowLongPtrW(window_, GWL_EXSTYLE, style & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  }
}

LRESULT CQzSkinWnd::OnBaseCreate() {
  if (layered_) SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_LAYERED);
  CQzDrawDibManager* pool = g_pQzApp ? g_pQzApp->DrawDibPool() : nullptr;
  if (!pool || FAILED(pool->Acquire(&drawDib_))) return -1;
  return 0;
}

LRESULT CQzSkinWnd::OnBaseDestroy() {
  Adopt(nullptr);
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
      if (image_ && !layered_) {
        BITMAPINFO info{};
        info.bmiHeader = image_->header;
        const int w = QzDib_Width(image_), h = QzDib_Height(image_);
        if (!drawDib_ || !DrawDibDraw(drawDib_, dc, 0, 0, w, h, &info.bmiHeader, image_->bits, 0, 0, w, h, DDF_HALFTONE))
          StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, image_->bits, &info, DIB_RGB_COLORS, SRCCOPY);
      }
      LeaveCriticalSection(&PictureLock());
      EndPaint(window, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

HRESULT CQzSkinWnd::StretchInto(const SkinWndUpdate& update) {
  const auto* grid = static_cast<const SkinNineGrid*>(update.image);
  if (!grid) return E_POINTER;
  EnterCriticalSection(&PictureLock());
  const HRESULT hr = SkinWnd_StretchNineGrid(*grid, update.width, update.height, &image_);
  LeaveCriticalSection(&PictureLock());
  return hr;
}

HRESULT CQzSkinWnd::Update(const SkinWndUpdate& update) {
  const bool plainImage = update.imageKind == QZSKINWND_IMAGE_PLAIN && (update.what & QZSKINWND_SET_IMAGE);
  if (!window_) {
    // The window takes a given picture even before it exists; it shows it once made.
    if (plainImage) Adopt(static_cast<QZDIB*>(update.image));
    return S_OK;
  }
  return layered_ ? UpdateLayered(update) : UpdatePlain(update);
}

HRESULT CQzSkinWnd::UpdateLayered(const SkinWndUpdate& update) {
  const UINT flags = update.flags;
  if (update.what == QZSKINWND_MOVE && (flags & SWP_NOMOVE) && (flags & SWP_NOSIZE))
    return SetWindowPos(window_, update.insertAfter, 0, 0, 0, 0, flags) ? S_OK : LastError();

  const bool newPicture = (update.what & (QZSKINWND_SET_IMAGE | QZSKINWND_RESIZE_IMAGE)) != 0;
  const QZDIB* supplied = nullptr;
  if (update.imageKind == QZSKINWND_IMAGE_NINEGRID && newPicture) {
    const HRESULT hr = StretchInto(update);
    if (FAILED(hr)) return hr;
    supplied = image_;
  } else if (update.imageKind == QZSKINWND_IMAGE_PLAIN && (update.what & QZSKINWND_SET_IMAGE)) {
    Adopt(static_cast<QZDIB*>(update.image));
    supplied = image_;
  }
  if (update.what & QZSKINWND_ALPHA) alpha_ = update.alpha;

  // A size change without a new picture shows the window's own picture at
  // its own size; a plain move hands over neither picture nor size.
  const bool move = (update.what & QZSKINWND_MOVE) != 0;
  if (move && !(flags & SWP_NOSIZE) && !supplied) supplied = image_;
  const bool passPosition = move && !(flags & SWP_NOMOVE);
  const bool passSize = (move && !(flags & SWP_NOSIZE)) || supplied;

  POINT position{update.x, update.y};
  SIZE size{update.width, update.height};
  QZDIB* premultiplied = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = nullptr;
  HGDIOBJ previous = nullptr;
  HBITMAP section = nullptr;
  HRESULT hr = S_OK;
  if (supplied) {
    EnterCriticalSection(&PictureLock());
    const int w = QzDib_Width(supplied), h = QzDib_Height(supplied);
    if (w <= 0 || h <= 0) {
      size = {0, 0};
    } else {
      size = {w, h};
      hr = PremultipliedCopy(supplied, &premultiplied);
    }
    LeaveCriticalSection(&PictureLock());
    if (SUCCEEDED(hr) && premultiplied) {
      memory = CreateCompatibleDC(screen);
      section = premultiplied->bitmap;
      previous = memory && section ? SelectObject(memory, section) : nullptr;
      if (!memory || !previous) hr = E_OUTOFMEMORY;
    }
  }
  if (SUCCEEDED(hr)) {
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, SkinWnd_ConstantAlpha(alpha_), AC_SRC_ALPHA};
    if (!updateLayered_ || !updateLayered_(window_, screen, passPosition ? &position : nullptr,
                                          passSize ? &size : nullptr, memory, &origin, 0, &blend, ULW_ALPHA))
      hr = updateLayered_ ? LastError() : E_NOTIMPL;
  }
  if (memory) {
    if (previous) SelectObject(memory, previous);
    DeleteDC(memory);
  }
  ReleaseDC(nullptr, screen);
  QzDib_Destroy(premultiplied);
  if (SUCCEEDED(hr) && move &&
      !SetWindowPos(window_, update.insertAfter, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE))
    hr = LastError();
  return hr;
}

HRESULT CQzSkinWnd::UpdatePlain(const SkinWndUpdate& update) {
  bool repaint = (update.extra & QZSKINWND_REPAINT) != 0;
  const QZDIB* shaped = nullptr;
  if (update.imageKind == QZSKINWND_IMAGE_NINEGRID && (update.what & (QZSKINWND_SET_IMAGE | QZSKINWND_RESIZE_IMAGE))) {
    const HRESULT hr = StretchInto(update);
    if (FAILED(hr)) return hr;
    shaped = image_;
  } else if (update.imageKind == QZSKINWND_IMAGE_PLAIN && (update.what & QZSKINWND_SET_IMAGE)) {
    // The window owns what it is given: it becomes the picture that is painted.
    Adopt(static_cast<QZDIB*>(update.image));
    shaped = image_;
  }
  if (update.what & QZSKINWND_SET_IMAGE) {
    HRGN region = nullptr;
    SkinWnd_RegionFromAlpha(shaped, &region);
    if (region && !SetWindowRgn(window_, region, FALSE)) DeleteObject(region);
  }
  if (update.what & QZSKINWND_RESIZE_IMAGE) repaint = true;
  if (update.what & QZSKINWND_ALPHA) alpha_ = update.alpha;
  HRESULT hr = S_OK;
  if ((update.what & QZSKINWND_MOVE) &&
      !SetWindowPos(window_, update.insertAfter, update.x, update.y, update.width, update.height, update.flags))
    hr = LastError();
  if (repaint) InvalidateRect(window_, nullptr, FALSE);
  if (update.extra & QZSKINWND_UPDATE_NOW) UpdateWindow(window_);
  return hr;
}

BOOL CQzSkinWnd::SetWindowPosition(HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  SkinWndUpdate update{};
  update.what = QZSKINWND_MOVE;
  update.alpha = 1.0f;
  update.insertAfter = insertAfter;
  update.x = x;
  update.y = y;
  update.width = width;
  update.height = height;
  update.flags = flags;
  return SUCCEEDED(Update(update));
}
