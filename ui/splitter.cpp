/*
 * Divides a host's client area between two panes and lets the mouse move the border. HandleMessage
 * dispatches the host's messages; the stored position or ratio passes through GetPosition, which
 * applies the pane minimums in position mode, and GetNearPosition, which converts to a distance
 * from the left or top, before the bar and pane rectangles are built from it. A press saves the
 * starting values and takes the capture, moves store a new position and lay out again, and a
 * release or a cancel ends the drag. Capture and drag state are kept separately, because releasing
 * the capture sends a message back through the host.
 */
#include "ui/splitter.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A null host gives an empty rectangle, so Extent becomes 0 and the callers take their
// nothing-to-measure paths.
RECT ClientOf(HWND host) {
  RECT client{0, 0, 0, 0};
  if (host) GetClientRect(host, &client);
  return client;
}

RECT PaneClient(HWND pane) {
  RECT rect{0, 0, 0, 0};
  if (pane) GetClientRect(pane, &rect);
  return rect;
}

WPARAM ShowState(HWND host) {
  if (IsIconic(host)) return SIZE_MINIMIZED;
  if (IsZoomed(host)) return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

}  // namespace

CQzSplitter::CQzSplitter(int position, int flags) : position_(position), flags_(flags) {}

void CQzSplitter::SetBarThickness(int thickness) {
  // The bar is stored as offsets around the position, for both axes at once. Thickness 5 gives -2
  // and 3, so an odd pixel falls on the far side.
  const int before = thickness / 2, after = thickness - thickness / 2;
  barRect_ = RECT{-before, -before, after, after};
}

int CQzSplitter::Extent(HWND host) const {
  const RECT client = ClientOf(host);
  return Vertical() ? client.right - client.left : client.bottom - client.top;
}

int CQzSplitter::PositionFromRatio(HWND host, double ratio) const {
  const int extent = Extent(host);
  // Rounds to nearest: ratio 0.5 of an extent of 301 gives 151. The clamp catches ratios outside 0
  // to 1.
  const int position = static_cast<int>(ratio * extent + 0.5);
  return std::clamp(position, 0, std::max(extent, 0));
}

double CQzSplitter::RatioFromPosition(HWND host, int position) const {
  const int extent = Extent(host);
  // Without an extent there is nothing to divide by, so the middle is reported.
  if (extent <= 0) return 0.5;
  return static_cast<double>(std::clamp(position, 0, extent)) / extent;
}

void CQzSplitter::GetLimits(HWND host, int* low, int* high) const {
  int lo = INT_MIN, hi = INT_MAX;
  if (minSecondPane_ >= 0) {
    lo = minFirstPane_;
    // With an extent of 300 and a second minimum of 80 the position may reach 220.
    hi = std::max(0, Extent(host) - minSecondPane_);
  }
  if (low) *low = lo;
  if (high) *high = hi;
}

int CQzSplitter::GetPosition(HWND host) const {
  // In ratio mode the pane minimums are not consulted here.
  if (flags_ & kKeepRatio) return PositionFromRatio(host, ratio_);
  int low, high;
  GetLimits(host, &low, &high);
  return std::max(std::min(position_, high), low);  // the low limit wins when they cross
}

int CQzSplitter::GetNearPosition(HWND host) const {
  const int position = GetPosition(host);
  // With an extent of 400, a far-edge position of 100 lies 300 from the near edge.
  return (flags_ & kFromFarEdge) ? Extent(host) - position : position;
}

RECT CQzSplitter::GetBarRect(HWND host) const {
  RECT bar = ClientOf(host);
  const int nearEdge = GetNearPosition(host);
  if (Vertical()) {
    bar.left = nearEdge + barRect_.left;
    bar.right = nearEdge + barRect_.right;
  } else {
    bar.top = nearEdge + barRect_.top;
    bar.bottom = nearEdge + barRect_.bottom;
  }
  return bar;
}

void CQzSplitter::GetPaneRects(HWND host, RECT* first, RECT* second) const {
  // With the default bar and a near position of 100 the first pane ends at 98 and the second
  // starts at 102.
  const int nearEdge = GetNearPosition(host);
  if (Vertical()) {
    if (first) first->right = nearEdge + barRect_.left;
    if (second) second->left = nearEdge + barRect_.right;
  } else {
    if (first) first->bottom = nearEdge + barRect_.top;
    if (second) second->top = nearEdge + barRect_.bottom;
  }
}

void CQzSplitter::SetPosition(HWND host, int position, BOOL raw) {
  if (host && !raw) {
    const int extent = Extent(host);
    // A minimized host has an empty client area; clamping to it would lose the user's position.
    if (extent <= 0) return;  // nothing to measure against: the old position stays
    position = std::clamp(position, 0, extent);
  }
  // std::clamp needs its low bound not above its high one, so the minimum wins when the two limits
  // cross. Raw positions pass through these limits too.
  position_ = std::clamp(position, minPosition_, std::max(minPosition_, maxPosition_));
  if (flags_ & kKeepRatio) ratio_ = RatioFromPosition(host, position_);
}

void CQzSplitter::LayoutPanes(HWND host) {
  if (!host) return;
  const RECT client = ClientOf(host);
  if (flags_ & kHostLayout) {
    SendMessageW(host, QZSPLITTER_LAYOUT, ShowState(host), MAKELPARAM(client.right, client.bottom));
    return;
  }
  RECT first = client, second = client;
  GetPaneRects(host, &first, &second);
  HWND panes[2] = {firstPane_, secondPane_};
  const RECT rects[2] = {first, second};
  HDWP batch = BeginDeferWindowPos(2);
  for (int i = 0; i < 2 && batch; ++i) {
    if (!panes[i]) continue;
    const RECT& r = rects[i];
    // DeferWindowPos may return a different handle, or null on failure, so its result replaces the
    // batch and a null ends the loop. The sizes are held at zero because a bar near an edge can
    // push a pane's far side past its near side.
    batch = DeferWindowPos(batch, panes[i], nullptr, r.left, r.top, std::max(0L, r.right - r.left),
                           std::max(0L, r.bottom - r.top), SWP_SHOWWINDOW | SWP_NOZORDER);
  }
  if (batch) EndDeferWindowPos(batch);
  if (flags_ & kNoRedraw) return;
  // Repainting at once, children included, keeps the panes' contents in step with the bar during a
  // drag.
  for (HWND pane : panes)
    if (pane) RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

bool CQzSplitter::OnBar(HWND host, POINT point) const {
  const RECT bar = GetBarRect(host);
  return PtInRect(&bar, point) != FALSE;
}

void CQzSplitter::NotifyDrag(HWND host, UINT message) const {
  // The rectangles live on this stack frame; SendMessage returns only after the host has handled
  // them, so the host must copy what it wants to keep.
  RECT first = PaneClient(firstPane_), second = PaneClient(secondPane_);
  SendMessageW(host, message, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&second));
}

// ReleaseCapture sends WM_CAPTURECHANGED before it returns. HandleMessage then finds capturing_
// already 0 and does not start a cancel inside the release.
void CQzSplitter::EndCapture() {
  const bool held = capturing_ != 0;
  capturing_ = 0;  // before releasing: the capture change comes back through the host
  if (held) ReleaseCapture();
}

// Returns FALSE on every path, so the host still handles WM_SIZE itself.
BOOL CQzSplitter::OnSize(HWND host) {
  if (flags_ & kIgnoreSize) return FALSE;
  if (Extent(host) <= 0) return FALSE;
  const int keptPosition = position_;
  const double keptRatio = ratio_;
  const int wanted = (flags_ & kKeepRatio) ? PositionFromRatio(host, ratio_) : position_;
  // A locked splitter stores its position raw: 300 survives a host shrunk to 200, while an
  // unlocked one is cut to 200.
  SetPosition(host, wanted, (flags_ & kLocked) != 0);
  LayoutPanes(host);
  // A resize during a drag keeps the drag's reference.
  if (GetCapture()) {
    position_ = keptPosition;
    ratio_ = keptRatio;
  }
  return FALSE;
}

BOOL CQzSplitter::OnSetCursor(HWND host, LPARAM lParam, LRESULT* result) {
  if (flags_ & kLocked) return FALSE;
  // Some other user of the mouse holds the capture, so the cursor is left to it.
  if (GetCapture() && !capturing_) return FALSE;
  // The bar is tested only when idle. During a press or drag the mouse can run ahead of the bar,
  // and the sizing cursor must stay.
  if (dragState_ == kIdle) {
    const UINT hit = LOWORD(lParam);
    if (hit != HTCLIENT && hit != 0) return FALSE;
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(host, &cursor);
    hover_ = OnBar(host, cursor);
    if (!hover_) return FALSE;
  }
  HCURSOR cursor = LoadCursorW(nullptr, Vertical() ? IDC_SIZEWE : IDC_SIZENS);
  if (GetCursor() != cursor) SetCursor(cursor);
  *result = TRUE;
  return TRUE;
}

BOOL CQzSplitter::OnButtonDown(HWND host, POINT point) {
  // Focus moves before the bar and lock tests, so a click beside the bar also focuses the host
  // unless kNoFocus is set.
  if (!(flags_ & kNoFocus)) SetFocus(host);
  if (dragState_ != kIdle || (flags_ & kLocked)) return FALSE;
  pressPoint_ = point;
  if (!OnBar(host, point)) return FALSE;
  // CancelDrag returns to these values.
  dragStartPosition_ = position_;
  dragStartRatio_ = ratio_;
  SetCapture(host);
  capturing_ = 1;
  if (flags_ & kDragThreshold) {
    dragState_ = kPressed;
  } else {
    dragState_ = kDragging;
    NotifyDrag(host, QZSPLITTER_DRAGSTART);
  }
  return TRUE;
}

BOOL CQzSplitter::OnMouseMove(HWND host, POINT point) {
  if (!capturing_ || dragState_ == kIdle) return FALSE;
  // The system sends no WM_SETCURSOR while the mouse is captured, so the host is asked directly
  // and the message comes back to OnSetCursor.
  SendMessageW(host, WM_SETCURSOR, reinterpret_cast<WPARAM>(host), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  if (dragState_ == kPressed) {
    // A movement of 2 pixels on both axes is swallowed; 3 on either axis starts the drag.
    if (std::abs(point.x - pressPoint_.x) <= kDragSlop && std::abs(point.y - pressPoint_.y) <= kDragSlop) return TRUE;
    NotifyDrag(host, QZSPLITTER_DRAGSTART);
    dragState_ = kDragging;
  }
  int along = Vertical() ? point.x : point.y;
  if (flags_ & kFromFarEdge) along = Extent(host) - along;
  // GetPosition reads the stored value, so the raw mouse position goes in first and is then
  // replaced by the limited one. With an extent of 400 and a second minimum of 100, a mouse at 350
  // is stored as 300.
  position_ = along;
  if (flags_ & kKeepRatio) ratio_ = RatioFromPosition(host, along);
  SetPosition(host, GetPosition(host), FALSE);
  LayoutPanes(host);
  return TRUE;
}

BOOL CQzSplitter::OnButtonUp(HWND host) {
  if (!capturing_) return FALSE;
  EndCapture();
  const bool dragged = dragState_ == kDragging;
  dragState_ = kIdle;
  // A press that never passed the threshold sent no start message and so gets no end message.
  if (dragged) NotifyDrag(host, QZSPLITTER_DRAGEND);
  return TRUE;
}

BOOL CQzSplitter::CancelDrag(HWND host) {
  if (!capturing_ && dragState_ == kIdle) return FALSE;
  const bool dragged = dragState_ == kDragging;
  position_ = dragStartPosition_;
  ratio_ = dragStartRatio_;
  // The old position and the idle state are in place before the capture goes, so messages sent
  // during the release see a finished drag.
  dragState_ = kIdle;
  EndCapture();
  LayoutPanes(host);
  // Sent after the layout, so the host receives the sizes of the restored panes.
  if (dragged) NotifyDrag(host, QZSPLITTER_DRAGEND);
  return TRUE;
}

BOOL CQzSplitter::PaintBar(HWND host, HDC dc, LRESULT* result) {
  if (!(flags_ & kPaintBar)) return FALSE;
  RECT first = ClientOf(host), second = first;
  GetPaneRects(host, &first, &second);
  RECT gap = ClientOf(host);
  if (Vertical()) {
    gap.left = first.right;
    gap.right = second.left;
  } else {
    gap.top = first.bottom;
    gap.bottom = second.top;
  }
  const COLORREF old = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  // With ETO_OPAQUE and no text this fills the rectangle in the background colour without a brush.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &gap, nullptr, 0, nullptr);
  SetBkColor(dc, old);
  *result = 1;
  return TRUE;
}

BOOL CQzSplitter::HandleMessage(HWND host, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT ignored = 0;
  if (!result) result = &ignored;
  *result = 0;
  // Without a pane to move or a host that lays itself out, every message passes through
  // unconsumed.
  if (!host || (!firstPane_ && !secondPane_ && !(flags_ & kHostLayout))) return FALSE;
  // The casts keep the sign: under capture the mouse can be left of or above the host, and 0xFFFB
  // must read as -5.
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_SIZE: return OnSize(host);
    case WM_SETCURSOR: return OnSetCursor(host, lParam, result);
    // Only refreshes the hover state; the host still decides the hit code.
    case WM_NCHITTEST: {
      if (flags_ & kLocked) return FALSE;
      POINT client = point;
      ScreenToClient(host, &client);
      hover_ = OnBar(host, client);
      return FALSE;
    }
    case WM_LBUTTONDOWN: return OnButtonDown(host, point);
    case WM_MOUSEMOVE: return OnMouseMove(host, point);
    case WM_LBUTTONUP: return OnButtonUp(host);
    case WM_KEYDOWN:
      if (!capturing_ || wParam != VK_ESCAPE) return FALSE;
      // The cancel goes through the host's own procedure, which sees WM_CANCELMODE and passes it
      // back to CancelDrag.
      SendMessageW(host, WM_CANCELMODE, 0, 0);
      return TRUE;
    // In a dialog, Escape arrives as an IDCANCEL command instead of a key press.
    case WM_COMMAND:
      if (!capturing_ || LOWORD(wParam) != IDCANCEL) return FALSE;
      SendMessageW(host, WM_CANCELMODE, 0, 0);
      return TRUE;
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the drag is cancelled as by Escape,
      // and the message goes on to the host.
      if (!capturing_ || reinterpret_cast<HWND>(lParam) == host) return FALSE;
      CancelDrag(host);
      return FALSE;
    case WM_CANCELMODE: return CancelDrag(host);
    case WM_ERASEBKGND: return PaintBar(host, reinterpret_cast<HDC>(wParam), result);
    default:
      return FALSE;
  }
}
