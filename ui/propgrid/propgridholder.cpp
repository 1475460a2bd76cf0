#include "ui/propgrid/propgridholder.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>

#include "kernel/ui/qzuifont.h"
#include "ui/toolkitclassuse.h"

namespace {
constexpr wchar_t kHolderClass[] = L"TAVRO.PropertyHolder";
constexpr DWORD kHolderStyle = 0x46010000;  // child, clip siblings, clip children, tab stop
constexpr int kBarThickness = 6;
constexpr int kMinGridLines = 8;
constexpr int kInitialInfoLines = 4;
constexpr int kPropGridHolderNormalFont = 100;
constexpr LRESULT kHolderDlgCode = DLGC_WANTTAB | DLGC_WANTALLKEYS;
int TextHeight() { return QzGetUIFontTextHeight(kPropGridHolderNormalFont, L"Ag"); }
}  // namespace

CQzPropertyCtlHolder::CQzPropertyCtlHolder() = default;

CQzPropertyCtlHolder::~CQzPropertyCtlHolder() {
  delete grid_;
  grid_ = nullptr;
  delete header_;
  header_ = nullptr;
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  if (classHeld_) ToolkitClass_Release(kHolderClass);
}

HRESULT CQzPropertyCtlHolder::Create(CQzPropertyCtl* grid, HWND parent, int id, DWORD infoExStyle,
                                     DWORD gridExStyle) {
  if (!grid) return E_FAIL;
  grid_ = grid;
  infoExStyle_ = infoExStyle;
  gridExStyle_ = gridExStyle;
  if (!classHeld_) {
    const HRESULT hr = ToolkitClass_Acquire(kHolderClass, 0, nullptr);
    if (FAILED(hr)) return hr;
    classHeld_ = true;
  }
  return CQzWnd::Create(WS_EX_CONTROLPARENT, kHolderClass, L"", kHolderStyle, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

void CQzPropertyCtlHolder::ShowCategoryBar(BOOL show) {
  categoryBarShown_ = show;
  if (window_) Layout();
}

int CQzPropertyCtlHolder::MinGridHeight() const { return kMinGridLines * TextHeight(); }

int CQzPropertyCtlHolder::OnCreate() {
  grid_->SetNotifyWindow(GetParent(window_));
  if (header_ && FAILED(header_->CreateIn(window_, kHeaderId))) return -1;
  categoryBar_.SetGrid(grid_);
  if (FAILED(categoryBar_.CreateIn(window_, kCategoryId))) return -1;
  if (FAILED(grid_->Create(window_, kGridId, gridExStyle_))) return -1;
  if (FAILED(info_.CreateIn(window_, kInfoId, infoExStyle_))) return -1;
  infoHeight_ = infoPaneResizable_ ? kInitialInfoLines * TextHeight() + 2 : INT_MAX;
  grid_->SetInfoPane(&info_);
  grid_->SetCategoryBar(&categoryBar_);
  if (header_) grid_->SetHeaderCtl(header_);
  return 0;
}

void CQzPropertyCtlHolder::Layout() {
  if (!window_ || !grid_ || !grid_->Window()) return;
  RECT client;
  GetClientRect(window_, &client);
  int top = client.top;
  RECT headerRect{}, categoryRect{};
  if (header_ && header_->Window()) {
    headerRect = RECT{client.left, top, client.right, top + header_->QueryHeight()};
    top = headerRect.bottom;
  }
  if (categoryBarShown_) {
    int band = categoryBar_.HeightFor(client.right - client.left);
    if (band > 0) band += 2 * GetSystemMetrics(SM_CYEDGE) - 1;
    categoryRect = RECT{client.left, top, client.right, top + band};
    top = categoryRect.bottom;
  }
  // The info pane never takes the grid below its minimum; the bar sits between them.
  const int room = std::max(0, static_cast<int>(client.bottom) - top - kBarThickness);
  const int maxInfo = std::max(0, room - MinGridHeight());
  // The wanted height stays as the user left it; a small window only shows less of it.
  const int info = std::clamp(infoHeight_, 0, maxInfo);
  shownInfoHeight_ = info;
  RECT infoRect{client.left, client.bottom - info, client.right, client.bottom};
  bar_ = RECT{client.left, infoRect.top - kBarThickness, client.right, infoRect.top};
  RECT gridRect{client.left, top, client.right, std::max(top, static_cast<int>(bar_.top))};

  HDWP batch = BeginDeferWindowPos(4);
  auto place = [&](HWND w, const RECT& r, bool shown) {
    if (!w) return;
    const UINT flags = SWP_NOZORDER | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    if (batch) batch = DeferWindowPos(batch, w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    else SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
  };
  if (header_) place(header_->Window(), headerRect, true);
  place(categoryBar_.Window(), categoryRect, categoryBarShown_ && categoryRect.bottom > categoryRect.top);
  place(grid_->Window(), gridRect, true);
  place(info_.Window(), infoRect, true);
  if (batch) EndDeferWindowPos(batch);
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

LRESULT CQzPropertyCtlHolder::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnCreate();
    case WM_SIZE:
    case QZWM_LAYOUT_REQUEST:
      Layout();
      return 0;
    case WM_SETFOCUS:
      if (grid_ && grid_->Window()) SetFocus(grid_->Window());
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      HWND parent = GetParent(window);
      auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORDLG,
                                                                  reinterpret_cast<WPARAM>(dc),
                                                                  reinterpret_cast<LPARAM>(parent)))
                          : nullptr;
      RECT client;
      GetClientRect(window, &client);
      FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      EndPaint(window, &ps);
      return 0;
    }
    case WM_GETDLGCODE:
      return kHolderDlgCode;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
        return SendMessageW(GetParent(window), message, wParam, lParam);
      break;
    case WM_CTLCOLORDLG:
      return SendMessageW(GetParent(window), message, wParam, lParam);
    case WM_LBUTTONDOWN: {
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (infoPaneResizable_ && PtInRect(&bar_, at)) {
        dragging_ = true;
        dragOffset_ = at.y - bar_.top;
        SetCapture(window);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (dragging_) {
        RECT client;
        GetClientRect(window, &client);
        infoHeight_ = std::max(0, static_cast<int>(client.bottom) - (GET_Y_LPARAM(lParam) - dragOffset_) -
                                      kBarThickness);
        Layout();
        infoHeight_ = shownInfoHeight_;  // a drag past the limit stops at it
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (dragging_) {
        dragging_ = false;
        if (message == WM_LBUTTONUP) ReleaseCapture();
      }
      return 0;
    case WM_SETCURSOR: {
      POINT at;
      GetCursorPos(&at);
      ScreenToClient(window, &at);
      if (infoPaneResizable_ && PtInRect(&bar_, at)) {
        SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
        return TRUE;
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
