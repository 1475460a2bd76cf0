#include "ui/scrollwnd.h"

#include <algorithm>

#include "kernel/ui/qzwheel.h"

CQzScrollWnd::CQzScrollWnd() {
  horizontal_.Attach(this, CQzScroller::kHorizontal);
  vertical_.Attach(this, CQzScroller::kVertical);
}

HRESULT CQzScrollWnd::GetContentSize(SIZE*) { return E_NOTIMPL; }

BOOL CQzScrollWnd::GetScrollSteps(const RECT& client, QZSCROLLSTEPS* steps) {
  if (!steps) return FALSE;
  *steps = QZSCROLLSTEPS{(client.right - client.left) / 2, (client.bottom - client.top) / 2, 1, 1, 1, 1};
  return TRUE;
}

void CQzScrollWnd::AdjustScrollInfo(int bar, SCROLLINFO* info) {
  if (Window()) SendMessageW(Window(), QZSCROLL_ADJUSTINFO, bar, reinterpret_cast<LPARAM>(info));
}

void CQzScrollWnd::OnScrolled(int bar, int) {
  if (Window()) SendMessageW(Window(), QZSCROLL_SCROLLED, bar, 0);
}

void CQzScrollWnd::NeedBars(const RECT& client, bool* horizontal, bool* vertical) {
  bool h = false, v = false;
  SIZE content{};
  if (SUCCEEDED(GetContentSize(&content))) {
    const DWORD style = Window() ? GetWindowLongW(Window(), GWL_STYLE) : 0;
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL), barHeight = GetSystemMetrics(SM_CYHSCROLL);
    int width = client.right - client.left, height = client.bottom - client.top;
    if (style & WS_VSCROLL) width += barWidth;  // the client area as it would be without bars
    if (style & WS_HSCROLL) height += barHeight;
    v = std::max(height, 0) < content.cy;
    h = (v ? std::max(width - barWidth, 0) : std::max(width, 0)) < content.cx;
    if (h && !v) v = std::max(height - barHeight, 0) < content.cy;
  }
  if (horizontal) *horizontal = h;
  if (vertical) *vertical = v;
}

void CQzScrollWnd::LayoutBar(CQzScroller& scroller, bool needed, int clientExtent, int contentExtent, int line,
                             int page, int granularity) {
  if (!needed) {
    scroller.SetRange(0, 0, 0, 0, 0, 1, FALSE);
    scroller.ScrollTo(0, TRUE);
    return;
  }
  const int last = std::max(contentExtent - 1 - std::max(clientExtent - 1, 0), 0);
  const int position = std::clamp(scroller.Position(), 0, last);
  scroller.SetRange(0, contentExtent - 1, clientExtent, line, page, granularity, FALSE);
  scroller.ScrollTo(position, TRUE);
}

void CQzScrollWnd::Layout() {
  HWND window = Window();
  if (!window || inLayout_) return;
  inLayout_ = 1;
  SIZE content{};
  if (FAILED(GetContentSize(&content))) {
    for (CQzScroller* s : {&horizontal_, &vertical_}) {
      s->SetRange(0, 0, 0, 0, 0, 1, TRUE);
      s->ScrollTo(0, TRUE);
    }
    inLayout_ = 0;
    return;
  }
  RECT client;
  GetClientRect(window, &client);
  bool needH = false, needV = false;
  NeedBars(client, &needH, &needV);
  QZSCROLLSTEPS steps{};
  GetScrollSteps(client, &steps);
  LayoutBar(horizontal_, needH, client.right - client.left, content.cx, steps.lineX, steps.pageX,
            steps.granularityX);
  // The horizontal bar may have changed the client area.
  GetClientRect(window, &client);
  GetContentSize(&content);
  GetScrollSteps(client, &steps);
  const int height = client.bottom - client.top;
  needV = content.cy > std::max(height, 0);
  LayoutBar(vertical_, needV, height, content.cy, steps.lineY, steps.pageY, steps.granularityY);
  if ((!needH && !needV && !horizontal_.KeepsBarVisible() && !vertical_.KeepsBarVisible()) || IsRectEmpty(&client))
    ShowScrollBar(window, SB_BOTH, FALSE);
  inLayout_ = 0;
}

BOOL CQzScrollWnd::ScrollToPos(int x, int y, UINT flags) {
  HWND window = Window();
  if (!window) return FALSE;
  const int dx = horizontal_.ScrollTo(x, TRUE);
  const int dy = vertical_.ScrollTo(y, TRUE);
  if (dx == 0 && dy == 0) return TRUE;
  return ScrollWindowEx(window, -dx, -dy, nullptr, nullptr, nullptr, nullptr, flags) != ERROR;
}

void CQzScrollWnd::GetRange(const CQzScroller& s, DWORD styleBit, int* minimum, int* maximum, int* page,
                            int* position) {
  const bool has = Window() && (GetWindowLongW(Window(), GWL_STYLE) & styleBit);
  if (minimum) *minimum = has ? s.Minimum() : 0;
  if (maximum) *maximum = has ? s.MaxPosition() : 0;
  if (page) *page = has ? s.Page() : 0;
  if (position) *position = has ? s.Position() : 0;
}

void CQzScrollWnd::GetHorzRange(int* minimum, int* maximum, int* page, int* position) {
  GetRange(horizontal_, WS_HSCROLL, minimum, maximum, page, position);
}

void CQzScrollWnd::GetVertRange(int* minimum, int* maximum, int* page, int* position) {
  GetRange(vertical_, WS_VSCROLL, minimum, maximum, page, position);
}

LRESULT CQzScrollWnd::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      horizontal_.Attach(this, CQzScroller::kHorizontal);
      vertical_.Attach(this, CQzScroller::kVertical);
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_HSCROLL:
      horizontal_.HandleScroll(LOWORD(wParam), TRUE);
      return 0;
    case WM_VSCROLL:
      vertical_.HandleScroll(LOWORD(wParam), TRUE);
      return 0;
    case WM_MOUSEWHEEL: {
      // A forward turn (positive delta) scrolls up; part notches add up.
      const int lines = -QzWheel_TakeNotches(wParam, &wheelRemainder_);
      if (lines) vertical_.Wheel(lines);
      return 0;
    }
    default:
      return CQzWnd::WindowProc(window, message, wParam, lParam);
  }
}
