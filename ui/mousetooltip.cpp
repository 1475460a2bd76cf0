// The mouse handler's tracking tooltip: shown for the item under the cursor,
// placed below the cursor (or over the item) and kept on the monitor.
#include "ui/mousehandler.h"

#include <algorithm>

#include "ui/wnd.h"

namespace {

constexpr DWORD kTrackingToolFlags = TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
constexpr DWORD kTrackingTipStyles = TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_NOANIMATE | TTS_NOFADE;
constexpr UINT_PTR kToolId = 1;
constexpr int kMeasureRightPad = 2;
constexpr int kMeasureBottomPad = 1;

bool SameTip(const QZMOUSETIP& a, const QZMOUSETIP& b) {
  return a.flags == b.flags && EqualRect(&a.item, &b.item) && a.skin[0] == b.skin[0] && a.skin[1] == b.skin[1];
}

RECT MonitorAt(POINT p) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  HMONITOR monitor = MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST);
  if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcMonitor;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}  // namespace

BOOL CQzMouseHandler::CreateToolTip(HWND window) {
  if (FAILED(tooltip_.Create(window, kTrackingTipStyles))) return FALSE;
  toolInfo_ = TTTOOLINFOW{};
  toolInfo_.cbSize = sizeof(toolInfo_);
  toolInfo_.uFlags = kTrackingToolFlags;
  toolInfo_.hwnd = window;
  toolInfo_.uId = kToolId;
  toolInfo_.rect = tip_.item;
  toolInfo_.hinst = Toolkit_Instance();
  toolInfo_.lpszText = tip_.text;
  SendMessageW(tooltip_.Window(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&toolInfo_));
  return TRUE;
}

void CQzMouseHandler::HideToolTip(HWND window, BOOL suppress) {
  if (!(options_ & QZMOUSE_TOOLTIPS) || !tipShown_) return;
  SendMessageW(tooltip_.Window(), TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&toolInfo_));
  tipShown_ = FALSE;
  hoverTracked_ = nullptr;
  tipSuppressed_ = suppress;
  if (!suppress) tipX_ = tipY_ = -1;
  KillTimer(window, kTipTimer);
}

void CQzMouseHandler::PlaceToolTip(HWND window, int x, int y) {
  HWND tip = tooltip_.Window();
  POINT at{0, 0};
  if (tip_.flags & QZMOUSETIP::kOverItem) {
    POINT corner{tip_.item.left, tip_.item.top};
    ClientToScreen(window, &corner);
    RECT r{corner.x, corner.y, corner.x, corner.y};
    SendMessageW(tip, TTM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    const RECT monitor = MonitorAt(POINT{r.left, r.top});
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, monitor.right - corner.x - 2 * (corner.x - r.left));
    at = POINT{r.left, r.top};
  } else {
    RECT r{0, 0, 0, 0};
    HDC dc = GetDC(tip);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(tip, WM_GETFONT, 0, 0)));
    DrawTextW(dc, tip_.text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(tip, dc);
    SendMessageW(tip, TTM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    const int width = r.right - r.left + kMeasureRightPad, height = r.bottom - r.top + kMeasureBottomPad;
    POINT cursor{x, y};
    ClientToScreen(window, &cursor);
    const RECT monitor = MonitorAt(cursor);
    at.x = std::min<int>(cursor.x, monitor.right - width);
    at.y = cursor.y + kTipBelowCursor + height < monitor.bottom ? cursor.y + kTipBelowCursor
                                                                 : cursor.y - kTipAboveCursor - height;
  }
  tipPosition_ = at;
  SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
}

BOOL CQzMouseHandler::UpdateToolTip(HWND window, int x, int y) {
  if (!(options_ & QZMOUSE_TOOLTIPS) || !tooltip_.Window()) return FALSE;
  if (tipSuppressed_ && x == tipX_ && y == tipY_) return FALSE;
  tipSuppressed_ = FALSE;
  hit_ = HitTest(window, x, y);
  QZMOUSETIP next{};
  next.skin[0] = -1;
  if (!GetToolTip(window, x, y, &next)) {
    if (tipShown_) {
      SendMessageW(tooltip_.Window(), TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&toolInfo_));
      tipShown_ = FALSE;
      hoverTracked_ = nullptr;
      tipX_ = tipY_ = -1;
      KillTimer(window, kTipTimer);
    }
    return FALSE;
  }
  next.text[QZMOUSETIP::kTextCapacity - 1] = 0;
  const bool otherTip = !SameTip(next, tip_);
  const bool otherText = lstrcmpW(next.text, tip_.text) != 0;
  if (otherTip) {
    tip_ = next;
    toolInfo_.rect = tip_.item;
    toolInfo_.lpszText = tip_.text;
    SendMessageW(tooltip_.Window(), TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&toolInfo_));
  }
  if (x != tipX_ || y != tipY_) {
    tipX_ = x;
    tipY_ = y;
    if (otherText) lstrcpynW(tip_.text, next.text, QZMOUSETIP::kTextCapacity);
    PlaceToolTip(window, x, y);
  }
  if (!tipShown_) {
    lstrcpynW(tip_.text, next.text, QZMOUSETIP::kTextCapacity);
    SendMessageW(tooltip_.Window(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&toolInfo_));
    SendMessageW(tooltip_.Window(), TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&toolInfo_));
    tipShown_ = TRUE;
  } else if (otherText) {
    lstrcpynW(tip_.text, next.text, QZMOUSETIP::kTextCapacity);
    SendMessageW(tooltip_.Window(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&toolInfo_));
  }
  SetTimer(window, kTipTimer, kTipTimerPeriod, nullptr);
  return TRUE;
}
