/*
 * Finds places for windows and brings document windows forward. Two routines work purely on the
 * rectangles they are given: one searches outward from a preferred spot for the least overlap, the
 * other steps diagonally away from occupied corners. Their wrappers collect the visible,
 * unattached tool windows from the frame context and supply the bounds. The overlap search runs in
 * the frame's client coordinates, the cascade in screen coordinates.
 */
#include "shell/docking/dockplacement.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/app/framecontext.h"

namespace {

constexpr int kObstacleMargin = 10;

// Rectangles that merely touch have an empty intersection and count 0. The product is taken in 64
// bits so large areas do not overflow.
int64_t Overlap(const RECT& a, const RECT& b) {
  RECT both{};
  if (!IntersectRect(&both, &a, &b)) return 0;
  return static_cast<int64_t>(both.right - both.left) * (both.bottom - both.top);
}

bool Inside(const RECT& r, const RECT& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom;
}

}  // namespace

void Window_FindFreePositionAmong(RECT* rect, const RECT& bounds, const std::vector<RECT>& obstacles) {
  if (!rect) return;
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  // Starts centred across and a third of the spare height down: a 400 by 100 window in 1000 by 700
  // starts at 300, 200.
  const int left = bounds.left + (bounds.right - bounds.left - width) / 2;
  const int top = bounds.top + (bounds.bottom - bounds.top - height) / 3;
  *rect = RECT{left, top, left + width, top + height};
  // The largest gap to a side of the bounds; a longer shift in a listed direction would leave
  // them. In the example above the gaps are 300, 300, 200 and 400, so the reach is 400.
  const int reach = std::max({static_cast<int>(rect->left - bounds.left), static_cast<int>(bounds.right - rect->right),
                              static_cast<int>(rect->top - bounds.top), static_cast<int>(bounds.bottom - rect->bottom),
                              0});
  bool found = false;
  int64_t best = 0;
  POINT bestOffset{};
  for (int n = 0; n <= reach; ++n) {
    const int m = -n;
    // Up, down, left, right, then the diagonals. An equal score does not replace the best, so the
    // nearer ring and the earlier direction win.
    const POINT offsets[] = {{0, m}, {0, n}, {m, 0}, {n, 0}, {m, m}, {n, m}, {m, n}, {n, n}};
    for (const POINT& o : offsets) {
      RECT candidate = *rect;
      OffsetRect(&candidate, o.x, o.y);
      if (!Inside(candidate, bounds)) continue;
      int64_t score = 0;
      // Where obstacles overlap each other, the shared part counts once for each.
      for (const RECT& obstacle : obstacles) score += Overlap(candidate, obstacle);
      if (!found || score < best) {
        found = true;
        best = score;
        bestOffset = o;
      }
      // Nothing beats 0, and an earlier 0 would have returned already, so bestOffset is this
      // candidate's.
      if (score == 0) {
        OffsetRect(rect, bestOffset.x, bestOffset.y);
        return;
      }
    }
  }
  // No place was free, so the least covered one is taken. A window larger than the bounds never
  // fits inside and keeps the starting position.
  if (found) OffsetRect(rect, bestOffset.x, bestOffset.y);
}

void Window_FindFreePosition(RECT* rect, const RECT& bounds) {
  FrameContext* context = Frame_GetContext();
  std::vector<RECT> obstacles;
  if (context && context->docks && context->frame) {
    // The obstacles are built from client rectangles, so the caption and edges are added back
    // along with the margin.
    const int caption = GetSystemMetrics(SM_CYCAPTION) + kObstacleMargin;
    const int edgeX = GetSystemMetrics(SM_CXEDGE) + kObstacleMargin;
    const int edgeY = GetSystemMetrics(SM_CYEDGE) + kObstacleMargin;
    for (const DockWindow* w : context->docks->windows) {
      if ((w->flags & DOCKF_ATTACHED) || !IsWindowVisible(w->window)) continue;
      RECT r{};
      GetClientRect(w->window, &r);
      MapWindowPoints(w->window, context->frame, reinterpret_cast<POINT*>(&r), 2);
      obstacles.push_back(RECT{r.left - edgeX, r.top - caption, r.right + edgeX, r.bottom + edgeY});
    }
  }
  Window_FindFreePositionAmong(rect, bounds, obstacles);
}

void Window_PlaceAtFreePosition(HWND window) {
  FrameContext* context = Frame_GetContext();
  if (!window || !context || !context->frame) return;
  RECT bounds{}, rect{};
  if (!GetClientRect(context->frame, &bounds) || !GetWindowRect(window, &rect)) return;
  // A window larger than the frame's client area stays where it is.
  if (rect.right - rect.left > bounds.right - bounds.left || rect.bottom - rect.top > bounds.bottom - bounds.top) return;
  // The search needs frame client coordinates; the result goes back to screen coordinates before
  // the move.
  MapWindowPoints(nullptr, context->frame, reinterpret_cast<POINT*>(&rect), 2);
  Window_FindFreePosition(&rect, bounds);
  MapWindowPoints(context->frame, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  SetWindowPos(window, nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window_CascadeAmong(RECT* rect, const RECT& bounds, const std::vector<POINT>& taken, int step) {
  if (!rect || step < 1) return;
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  // Reads rect afresh on each call, so it tests the current position. With step 30 and a corner
  // taken at 100, 100, a window at 110, 95 is crowded; one step on, at 140, 125, it is not.
  auto crowds = [&](const POINT& p) { return std::abs(p.x - rect->left) < step && std::abs(p.y - rect->top) < step; };
  int pass = 0;
  // Bounded: one try more than there are places taken.
  for (size_t tries = 0; tries <= taken.size(); ++tries) {
    if (std::none_of(taken.begin(), taken.end(), crowds)) return;
    OffsetRect(rect, step, step);
    if (rect->right > bounds.right || rect->bottom > bounds.bottom) {
      ++pass;
      // Each restart at the top begins one step further right, so it does not repeat the last
      // diagonal. The left is capped so the window still fits across; one wider than the bounds
      // starts at their left edge.
      const int left = std::min(static_cast<int>(bounds.left) + pass * step, std::max(static_cast<int>(bounds.left), static_cast<int>(bounds.right) - width));
      *rect = RECT{left, bounds.top, left + width, bounds.top + height};
    }
  }
}

void Window_CascadeFloating(RECT* rect) {
  FrameContext* context = Frame_GetContext();
  if (!rect || !context || !context->docks || !context->frame) return;
  std::vector<POINT> taken;
  for (const DockWindow* w : context->docks->windows) {
    if ((w->flags & DOCKF_ATTACHED) || !w->window || !IsWindowVisible(w->window)) continue;
    RECT r{};
    GetWindowRect(w->window, &r);
    taken.push_back(POINT{r.left, r.top});
  }
  MONITORINFO monitor{sizeof(monitor)};
  // The primary screen's size stands in when the monitor query fails.
  RECT bounds{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (GetMonitorInfoW(MonitorFromWindow(context->frame, MONITOR_DEFAULTTONEAREST), &monitor)) bounds = monitor.rcWork;
  // One caption plus the sizing border, so the title bar of the window underneath stays in view.
  const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYSIZEFRAME);
  Window_CascadeAmong(rect, bounds, taken, step);
}

// Does nothing for the window already in the active-document slot, and does not change that slot
// itself.
void Frame_ShowDocumentWindow(FrameContext* context, DockWindow* window) {
  if (!context || !context->docks || !window || !window->window) return;
  if (context->docks->activeDocument == window) return;
  HWND w = window->window;
  if (context->docks->documentMaximize) {
    // An already maximised window only needs raising; otherwise showing it maximised does the
    // work.
    if (IsZoomed(w)) BringWindowToTop(w);
    else ShowWindow(w, SW_SHOWMAXIMIZED);
    return;
  }
  if (IsWindowVisible(w)) BringWindowToTop(w);
  else ShowWindow(w, SW_SHOW);
}

void Frame_SelectDockKind(FrameContext* context, int kind) {
  if (context) DockManager_SelectKind(context->docks, kind);
}
