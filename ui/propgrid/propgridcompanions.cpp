#include "ui/propgrid/propgridcompanions.h"

#include <windowsx.h>

#include <algorithm>

#include "kernel/ui/qzuifont.h"
#include "ui/propgrid/propgrid.h"
#include "ui/propgrid/propgridpaint.h"
#include "ui/toolkitclassuse.h"

namespace {

constexpr wchar_t kInfoClass[] = L"TAVRO.PropertyInfo";
constexpr wchar_t kCategoryClass[] = L"TAVRO.PropertyCategories";
constexpr wchar_t kHeaderClass[] = L"TAVRO.PropertyHeader";
constexpr DWORD kCompanionStyle = 0x46000000;  // child, clip siblings, clip children
constexpr int kPropGridCompanionsNormalFont = 100, kBoldFont = 104;
constexpr int kInfoInset = 3;
constexpr int kButtonPadding = 8;
constexpr int kButtonMinWidth = 60;
constexpr int kHeaderPadding = 6;

HBRUSH ParentDialogBrush(HWND window, HDC dc) {
  HWND parent = GetParent(window);
  auto brush = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc),
                                                              reinterpret_cast<LPARAM>(parent)))
                      : nullptr;
  return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

int ButtonHeight() { return QzGetUIFontTextHeight(kPropGridCompanionsNormalFont, L"Ag") + kButtonPadding; }

}  // namespace

// ---- info pane ----

CQzPropertyCtlInfo::~CQzPropertyCtlInfo() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  if (classHeld_) ToolkitClass_Release(kInfoClass);
}

HRESULT CQzPropertyCtlInfo::CreateIn(HWND parent, int id, DWORD exStyle) {
  if (!classHeld_) {
    const HRESULT hr = ToolkitClass_Acquire(kInfoClass, 0, nullptr);
    if (FAILED(hr)) return hr;
    classHeld_ = true;
  }
  return Create(exStyle, kInfoClass, L"", kCompanionStyle, 0, 0, 0, 0, parent,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

void CQzPropertyCtlInfo::SetTexts(const std::wstring& title, const std::wstring& body) {
  title_ = title;
  body_ = body;
  InvalidateClient(FALSE);
}

void CQzPropertyCtlInfo::Paint(HDC dc, const RECT& client) {
  FillRect(dc, &client, ParentDialogBrush(window_, dc));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  const int h104 = QzGetUIFontTextHeight(kBoldFont, L"Ag");
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kBoldFont));
  RECT title{client.left + kInfoInset, client.top, client.right - kInfoInset, client.top + h104};
  DrawTextW(dc, title_.c_str(), static_cast<int>(title_.size()), &title, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  SelectObject(dc, QzGetUIFont(kPropGridCompanionsNormalFont));
  RECT body{client.left + kInfoInset, client.top + h104 / 3 + h104 + 1, client.right - kInfoInset, client.bottom};
  DrawTextW(dc, body_.c_str(), static_cast<int>(body_.size()), &body, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, oldFont);
}

LRESULT CQzPropertyCtlInfo::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_PAINT) {
    PropGrid_PaintBuffered(window, [this](HDC dc, const RECT& client) { Paint(dc, client); });
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// ---- category bar ----

CQzCategoryCtl::~CQzCategoryCtl() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  if (classHeld_) ToolkitClass_Release(kCategoryClass);
}

HRESULT CQzCategoryCtl::CreateIn(HWND parent, int id) {
  if (!classHeld_) {
    const HRESULT hr = ToolkitClass_Acquire(kCategoryClass, 0, nullptr);
    if (FAILED(hr)) return hr;
    classHeld_ = true;
  }
  return Create(WS_EX_CLIENTEDGE, kCategoryClass, L"", kCompanionStyle, 0, 0, 0, 0, parent,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

void CQzCategoryCtl::AddButton(const std::wstring& text, long long rowIndex, bool enabled) {
  buttons_.push_back(QzCategoryButton{text, rowIndex, enabled});
}

void CQzCategoryCtl::SetSelection(int index) {
  if (index == selection_) return;
  selection_ = index;
  if (grid_) {
    grid_->SetForceCategoryReselect();
    grid_->RefreshLayout(FALSE, -1);
  }
  InvalidateClient(FALSE);
}

RECT CQzCategoryCtl::ButtonRect(int index, int width) const {
  const int perRow = std::max(1, width / kButtonMinWidth);
  const int columns = std::min(perRow, std::max(1, ButtonCount()));
  const int w = std::max(1, width / columns);
  const int h = ButtonHeight();
  const int row = index / columns, column = index % columns;
  return RECT{column * w, row * h, (column + 1) * w, (row + 1) * h};
}

int CQzCategoryCtl::HeightFor(int width) const {
  if (ButtonCount() == 0) return 0;
  return ButtonRect(ButtonCount() - 1, std::max(1, width)).bottom;
}

int CQzCategoryCtl::ButtonAt(int x, int y) const {
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  for (int i = 0; i < ButtonCount(); ++i) {
    const RECT r = ButtonRect(i, client.right);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

void CQzCategoryCtl::Paint(HDC dc, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kPropGridCompanionsNormalFont));
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < ButtonCount(); ++i) {
    RECT r = ButtonRect(i, client.right);
    const bool selected = i == selection_;
    DrawEdge(dc, &r, selected ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
    if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(buttons_[static_cast<size_t>(i)].enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, buttons_[static_cast<size_t>(i)].text.c_str(), -1, &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
}

LRESULT CQzCategoryCtl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT client;
      GetClientRect(window, &client);
      Paint(dc, client);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const int button = ButtonAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      if (button >= 0 && buttons_[static_cast<size_t>(button)].enabled) SetSelection(button);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// ---- header line ----

CQzPropertyHeaderCtl::~CQzPropertyHeaderCtl() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  if (classHeld_) ToolkitClass_Release(kHeaderClass);
}

HRESULT CQzPropertyHeaderCtl::CreateIn(HWND parent, int id) {
  if (!classHeld_) {
    const HRESULT hr = ToolkitClass_Acquire(kHeaderClass, 0, nullptr);
    if (FAILED(hr)) return hr;
    classHeld_ = true;
  }
  return Create(WS_EX_CONTROLPARENT, kHeaderClass, L"", WS_CHILD, 0, 0, 0, 0, parent,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

int CQzPropertyHeaderCtl::QueryHeight() const { return QzGetUIFontTextHeight(kBoldFont, L"Ag") + kHeaderPadding; }

void CQzPropertyHeaderCtl::SetHeaderText(const std::wstring& text) {
  if (text == text_) return;
  text_ = text;
  InvalidateClient(TRUE);
}

LRESULT CQzPropertyHeaderCtl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kBoldFont));
    SetBkMode(dc, TRANSPARENT);
    client.left += kInfoInset;
    DrawTextW(dc, text_.c_str(), -1, &client, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
