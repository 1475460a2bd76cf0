#include <new>

#include "kernel/ui/qzuifont.h"
#include "ui/propgrid/propgrid.h"
#include "ui/propgrid/propgriddefault.h"
#include "ui/propgrid/propgridstyle.h"

namespace {
constexpr int kPropGridHandlerNormalFont = 100;
}

// ---- the base ----

HRESULT CQzPropertyCtlControlHandler::Init(CQzPropertyCtl* grid, tQZPROPERTYITEM* item) {
  grid_ = grid;
  item_ = item;
  useKernelColors_ = grid ? grid->ColorMode() : FALSE;
  return S_OK;
}

void CQzPropertyCtlControlHandler::Detach() {
  grid_ = nullptr;
  item_ = nullptr;
}

void CQzPropertyCtlControlHandler::Paint(HDC dc, int scrollX, int scrollY) {
  if (!item_) return;
  RECT r = item_->rcValue;
  OffsetRect(&r, -scrollX, -scrollY);
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

BOOL CQzPropertyCtlControlHandler::Activate(BOOL activate) {
  active_ = activate;
  return TRUE;
}

LRESULT CQzPropertyCtlControlHandler::NotifyPopup(CQzPropertyCtlControlHandler* source, HWND popup, UINT message,
                                                  WPARAM wParam, LPARAM lParam) {
  if (!grid_) return 0;
  return grid_->NotifyPopup(source ? source : this, popup, message, wParam, lParam);
}

// ---- the text handler ----

CQzPropertyCtlControlHandler* CQzPCCH_Default::Create() { return new (std::nothrow) CQzPCCH_Default(); }

void CQzPCCH_Default::SetTextColorIndex(int index, const wchar_t* text) {
  colorIndex_ = index >= 0 && index <= 2 ? index : kQzPcchNormalColour;
  if (text) text_ = text;
}

void CQzPCCH_Default::SetPathEllipsis(BOOL on) {
  if (on) flags_ |= QZPCCH_PATHELLIPSIS;
  else flags_ &= ~QZPCCH_PATHELLIPSIS;
}

void CQzPCCH_Default::SetMixed(BOOL mixed) {
  if (mixed) flags_ |= QZPCCH_MIXED;
  else flags_ &= ~QZPCCH_MIXED;
}

void CQzPCCH_Default::Layout(tQZPROPERTYLAYOUT*) {
  if (!item_) return;
  const RECT& v = item_->rcValue;
  const int h = QzGetUIFontTextHeight(kPropGridHandlerNormalFont, L"Ag");
  rcText_ = v;
  rcText_.top = v.top + (v.bottom - h - v.top + 1) / 2;
  rcText_.bottom = rcText_.top + h;
  rcButton_ = RECT{v.right, v.top, v.right, v.bottom};
}

void CQzPCCH_Default::Paint(HDC dc, int scrollX, int scrollY) {
  if (!item_ || !grid_) return;
  CQzPropertyCtlControlHandler::Paint(dc, scrollX, scrollY);
  RECT r = rcText_;
  OffsetRect(&r, -scrollX, -scrollY);
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kPropGridHandlerNormalFont));
  SetBkMode(dc, TRANSPARENT);
  COLORREF colour = colorIndex_ != kQzPcchNormalColour ? grid_->GetTextColorEntry(colorIndex_)
                                                        : GetSysColor(COLOR_WINDOWTEXT);
  if ((item_->flags & QZPROPITEM_DISABLED) && colorIndex_ == kQzPcchNormalColour) colour = GetSysColor(COLOR_GRAYTEXT);
  if (item_->flags & QZPROPITEM_SELECTED) {
    const bool focused = grid_->HasFocusWithin() || IsEditorFocused();
    HBRUSH fill = CreateSolidBrush(GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    FillRect(dc, &r, fill);
    DeleteObject(fill);
    colour = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  }
  SetTextColor(dc, colour);
  if (!IsMixed() || colorIndex_ != kQzPcchNormalColour) {
    const UINT format = (flags_ & QZPCCH_PATHELLIPSIS ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS) | DT_NOPREFIX |
                        DT_SINGLELINE;
    const std::wstring text = GetText();
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  }
  SelectObject(dc, oldFont);
}

int CQzPCCH_Default::MeasureValueOverflow(HDC dc) {
  if (!item_) return 0;
  const std::wstring text = GetText();
  if (text.empty()) return 0;
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kPropGridHandlerNormalFont));
  RECT r = item_->rcValue;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  return r.right > item_->rcValue.right ? r.right - item_->rcValue.right : 0;
}

BOOL CQzPCCH_Default::OnMouse(UINT message, int, int) {
  if (message != WM_LBUTTONDOWN || !grid_ || !item_) return FALSE;
  flags_ |= QZPCCH_CLICKED;
  PostMessageW(grid_->Window(), QZWM_PROPGRID_SELECT, 0, reinterpret_cast<LPARAM>(item_));
  grid_->RefreshLayout(FALSE, -1);
  return TRUE;
}
