/*
 * Turns mouse and paint messages into hot, pressed and chosen items for a control that lists its
 * rectangles through GetNextItem. WindowProc offers a message to the mouse handler first, then to
 * the paint handler. A press on an item makes it hot and pressed, moves during the drag switch the
 * hot state off and on, and a release over the same item chooses it. Hit testing and painting walk
 * the same list of rectangles, so the two agree on where an item lies.
 */
#include "ui/controls/hotspotctl.h"

#include <windowsx.h>

#include "kernel/ui/qzuifont.h"
#include "ui/skinlook.h"

namespace {

constexpr wchar_t kPlaceholderText[] = L"Button";

}  // namespace

HBRUSH QzHotspot_ParentBrush(HWND window, HDC dc) {
  HWND parent = window ? GetParent(window) : nullptr;
  if (parent) {
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(parent, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window)));
    if (brush) return brush;
  }
  return Skin_GetBrush(COLOR_BTNFACE);
}

CQzHotspotCtl::CQzHotspotCtl(DWORD mouseOptions) : CQzMouseHandler(mouseOptions), CQzPaintHandler(QZPAINT_DOUBLEBUFFER) {}

CQzHotspotCtl::~CQzHotspotCtl() = default;

// The base has no items and ends a walk at its first step. An override must bring the iterator to
// kNoItem in the end, or the loops in ItemAt and PaintAll do not stop.
void CQzHotspotCtl::GetNextItem(int64_t* iterator, RECT* item, const RECT*) {
  if (iterator) *iterator = kNoItem;
  if (item) SetRectEmpty(item);
}

int64_t CQzHotspotCtl::GetSelection() { return kNoItem; }
int64_t CQzHotspotCtl::GetHotItem() { return hot_; }
void CQzHotspotCtl::SetSelection(int64_t) {}
void CQzHotspotCtl::SetHotItem(int64_t item) { hot_ = item; }

void CQzHotspotCtl::PaintBackground(HDC dc, const RECT& rect) { FillRect(dc, &rect, QzHotspot_ParentBrush(window_, dc)); }

void CQzHotspotCtl::PaintItem(HDC dc, const RECT&, int64_t, const RECT& itemRect, DWORD state) {
  int colour = COLOR_BTNFACE;
  if (state & (QZHOTSPOT_DISABLED | QZHOTSPOT_HOT)) colour = COLOR_BTNHIGHLIGHT;
  else if (state & QZHOTSPOT_PRESSED) colour = COLOR_BTNSHADOW;
  FillRect(dc, &itemRect, Skin_GetBrush(colour));
  HGDIOBJ oldFont = SelectObject(dc, QzGetUIFont(kButtonFont));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Skin_GetColor(COLOR_BTNTEXT));
  RECT text = itemRect;
  DrawTextW(dc, kPlaceholderText, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
}

int64_t CQzHotspotCtl::ItemAt(int x, int y) {
  const POINT point{x, y};
  RECT client;
  GetClientRect(window_, &client);
  for (int64_t it = 0; it != kNoItem;) {
    // The call below moves the iterator on, so the item being tested is kept beforehand.
    const int64_t item = it;
    RECT r;
    GetNextItem(&it, &r, &client);
    if (!IsRectEmpty(&r) && PtInRect(&r, point)) return item;
  }
  return kNoItem;
}

// Shifted by one so that 0 means no item: kNoItem (-1) gives 0 and item 0 gives 1. Callers
// subtract it again.
int CQzHotspotCtl::HitTest(HWND, int x, int y) { return static_cast<int>(ItemAt(x, y) + 1); }

int CQzHotspotCtl::OnButtonDown(HWND window, UINT message, int x, int y, DWORD) {
  // A double-click message counts as a press, so the second of two quick clicks is not lost.
  if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK) return QZGESTURECODE_NONE;
  const int hit = HitTest(window, x, y);
  if (hit <= 0) return QZGESTURECODE_NONE;
  SetHotItem(hit - 1);
  pressed_ = hit - 1;
  Repaint();
  return QZGESTURECODE_TRACK;
}

void CQzHotspotCtl::OnMouseMove(HWND window, int x, int y, DWORD, DWORD state) {
  const int64_t under = HitTest(window, x, y) - 1;
  int64_t hot = under;
  if ((state & QZGESTURE_KINDMASK) == QZGESTURE_TRACKING) {
    // While dragging, no item but the pressed one lights up.
    hot = (under == pressed_) ? pressed_ : kNoItem;
  } else if (under != kNoItem) {
    // A request for WM_MOUSELEAVE serves once, so it is renewed on moves over an item.
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
  }
  if (hot == GetHotItem()) return;
  SetHotItem(hot);
  Repaint();
}

void CQzHotspotCtl::OnButtonUp(HWND window, UINT, int x, int y, DWORD, DWORD state) {
  if ((state & QZGESTURE_KINDMASK) != QZGESTURE_TRACKING) return;
  const int64_t under = HitTest(window, x, y) - 1;
  // The parent is told inside ChooseItem by SendMessage, so its handler runs while the item is
  // still hot and pressed; both are cleared after it returns.
  if (under != kNoItem && under == pressed_ && under == GetHotItem()) ChooseItem(under);
  SetHotItem(kNoItem);
  pressed_ = kNoItem;
  Repaint();
}

void CQzHotspotCtl::OnCancelDrag(HWND) { ClearHotAndPressed(); }

HCURSOR CQzHotspotCtl::GetCursor(HWND, int) { return LoadCursorW(nullptr, IDC_ARROW); }

void CQzHotspotCtl::ClearHotAndPressed() {
  SetHotItem(kNoItem);
  pressed_ = kNoItem;
  Repaint();
}

void CQzHotspotCtl::Repaint() {
  if (window_) InvalidateRect(window_, nullptr, FALSE);
}

void CQzHotspotCtl::ChooseItem(int64_t item) {
  SetSelection(item);
  Repaint();
  HWND parent = window_ ? GetParent(window_) : nullptr;
  if (!parent) return;
  const int id = GetDlgCtrlID(window_);
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(window_));
}

void CQzHotspotCtl::PaintAll(HDC dc, const RECT& client) {
  PaintBackground(dc, client);
  const int64_t selection = GetSelection();
  const int64_t hot = GetHotItem();
  const bool held = (State() & QZGESTURE_KINDMASK) == QZGESTURE_TRACKING;
  for (int64_t it = 0; it != kNoItem;) {
    const int64_t item = it;
    RECT r;
    GetNextItem(&it, &r, &client);
    if (IsRectEmpty(&r)) continue;
    DWORD state = QZHOTSPOT_NORMAL;
    // Selection goes before hot, so a selected item does not show being pressed.
    if (item == selection) state = QZHOTSPOT_SELECTED;
    else if (item == hot) state = held ? QZHOTSPOT_PRESSED : QZHOTSPOT_HOT;
    PaintItem(dc, client, item, r, state);
  }
}

void CQzHotspotCtl::OnPaint(CQzWSkynPaintHandler& context) {
  RECT client;
  GetClientRect(context.Window(), &client);
  if (!IsRectEmpty(&client)) PaintAll(context.Dc(), client);
}

LRESULT CQzHotspotCtl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleMessage(window, message, wParam, lParam, &result)) return result;
  if (CQzPaintHandler_HandleMessage(this, window, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_MOUSELEAVE:
      // The drag is ended first, then both items are cleared whether or not one was running.
      CancelDrag(window);
      ClearHotAndPressed();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
