#include "ui/scroller.h"

#include <algorithm>

namespace {

// Below the last page a position snaps down to the granularity; from the last page on it is the maximum.
int Snap(int position, int minValue, int maxValue, int maxPosition, int granularity) {
  if (position >= maxPosition) return maxValue;
  if (position < minValue + granularity) return minValue;
  if (granularity > 1) {
    const int below = position % granularity;
    return position - (below < 0 ? below + granularity : below);
  }
  return position;
}

}  // namespace

int CQzScroller::Clamp(int position) const {
  return std::clamp(position, minValue_, std::max(minValue_, MaxPosition()));
}

void CQzScroller::SetRange(int minValue, int maxValue, int page, int lineStep, int pageStep, int granularity,
                           BOOL redraw) {
  minValue_ = minValue;
  maxValue_ = maxValue;
  page_ = page;
  lineStep_ = lineStep;
  pageStep_ = pageStep;
  granularity_ = granularity;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | (keepBarVisible_ ? SIF_DISABLENOSCROLL : 0);
  info.nMin = minValue;
  info.nMax = maxValue;
  info.nPage = static_cast<UINT>(std::max(page, 0));
  if (parent_) parent_->AdjustScrollInfo(bar_, &info);
  if (HWND window = Window()) SetScrollInfo(window, SystemBar(), &info, redraw);
}

int CQzScroller::ScrollTo(int position, BOOL redraw) {
  const int before = position_;
  position = Clamp(position);
  position_ = Clamp(Snap(position, minValue_, maxValue_, MaxPosition(), granularity_));
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  info.nPos = position_;
  if (parent_) parent_->AdjustScrollInfo(bar_, &info);
  position_ = Clamp(info.nPos);
  if (HWND window = Window()) SetScrollInfo(window, SystemBar(), &info, redraw);
  return position_ - before;
}

void CQzScroller::MoveFrom(const SCROLLINFO& info, int position, BOOL update) {
  const int barMax = std::max(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1);
  position = std::clamp(position, info.nMin, barMax);
  const int before = info.nPos;
  ScrollTo(position, TRUE);
  ScrollContent(before - position_, update);
}

void CQzScroller::HandleScroll(int code, BOOL update) {
  HWND window = Window();
  if (!window) return;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  if (!GetScrollInfo(window, SystemBar(), &info)) return;
  const int p = info.nPos;
  int target = p;
  switch (code) {
    case SB_LINEUP: target = p - lineStep_; break;
    case SB_LINEDOWN: target = p + lineStep_; break;
    case SB_PAGEUP: target = p - pageStep_; break;
    case SB_PAGEDOWN: target = p + pageStep_; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      const int barMaxPos = info.nPage >= 2 ? info.nMax - static_cast<int>(info.nPage - 1) : info.nMax;
      target = Snap(info.nTrackPos, info.nMin, info.nMax, barMaxPos, granularity_);
      break;
    }
    case SB_TOP: target = info.nMin; break;
    case SB_BOTTOM: target = info.nMax; break;
    default: return;  // end of scrolling: nothing moves
  }
  MoveFrom(info, target, update);
}

void CQzScroller::Wheel(int lines) {
  HWND window = Window();
  if (!window) return;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  if (!GetScrollInfo(window, SystemBar(), &info)) return;
  MoveFrom(info, info.nPos + lines * lineStep_, TRUE);
}

void CQzScroller::SetKeepBarVisible(BOOL on) {
  keepBarVisible_ = on ? TRUE : FALSE;
  HWND window = Window();
  if (!window) return;
  if (on)
    ShowScrollBar(window, SystemBar(), TRUE);
  else if (maxValue_ == 0)
    ShowScrollBar(window, SystemBar(), FALSE);
}

void CQzScroller::ScrollContent(int delta, BOOL update) {
  if (delta == 0) return;
  HWND window = Window();
  if (!window) return;
  ScrollWindowEx(window, bar_ == kHorizontal ? delta : 0, bar_ == kVertical ? delta : 0, nullptr, nullptr, nullptr,
                 nullptr, SW_INVALIDATE | SW_ERASE);
  if (parent_) parent_->OnScrolled(bar_, position_);
  if (update) UpdateWindow(window);
}
