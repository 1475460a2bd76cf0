/*
 * Divides the frame's client area into stacked bands and turns mouse movement at the split into a
 * new dock height. Frame_ComputeLayout is plain arithmetic on the values, and the splitter
 * functions test the mouse against its result. A drag runs through press, moves and release with
 * its state in FrameSplitterDrag; these change the layout values but not the layout, which has to
 * be computed again to show the effect.
 */
#include "shell/app/framelayout.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kDockAreaLeft = 3;
constexpr int kDockAreaWidthLoss = 5;
constexpr int kPaneInset = 3;
constexpr int kPaneTopInsetBelowDock = 5;
constexpr int kPaneTopInset = 1;
constexpr int kPaneSizeLoss = 6;
constexpr int kSplitterSlack = 2;
constexpr int kMinimumDockSpan = 4;

}  // namespace

FrameLayoutResult Frame_ComputeLayout(const FrameLayoutValues& v, int width, int height) {
  FrameLayoutResult r{};
  r.areaBottom = std::max(0, height - v.statusHeight);
  const int top = std::min(r.areaBottom, v.bandHeight);
  int upperExtent = 0, lowerExtent = 0;
  if (v.dockAttached && v.dockAtTop) upperExtent = v.dockMinimized ? kFrameMinimizedDockExtent : v.upperHeight;
  if (v.dockAttached && !v.dockAtTop) lowerExtent = v.dockMinimized ? kFrameMinimizedDockExtent : v.lowerHeight;
  r.upperSplit = std::min(top + upperExtent, r.areaBottom);
  // The main pane's minimum height wins over the lower dock's extent when the two compete for
  // room.
  r.lowerSplit = std::max(r.areaBottom - lowerExtent, r.upperSplit + kFrameMinMainPaneHeight);
  const int left = std::min(v.leftMargin, width);
  const int right = std::max(width - v.rightMargin, left);
  const int mainHeight = r.lowerSplit - r.upperSplit;
  const int paneTop = r.upperSplit + (v.dockAtTop ? kPaneTopInsetBelowDock : kPaneTopInset);
  // With height 600, status 20, band 30, a 100-pixel dock on top, width 800 and no margins, the
  // splits are 130 and 580 and the pane spans 3 to 797 across and 135 to 579 down.
  r.mainPane = RECT{left + kPaneInset, paneTop, left + kPaneInset + std::max(0, right - left - kPaneSizeLoss),
                    paneTop + std::max(0, mainHeight - kPaneSizeLoss)};
  int areaTop = v.dockAtTop ? v.bandHeight : r.lowerSplit;
  int areaBottom = v.dockAtTop ? r.upperSplit : r.areaBottom - 1;
  // A minimized dock's 3 pixels always fall under this, so its window gets no height while the
  // split still leaves the gap.
  if (areaBottom - areaTop <= kMinimumDockSpan) areaBottom = areaTop;
  r.dockArea = v.dockAttached ? RECT{kDockAreaLeft, areaTop, kDockAreaLeft + std::max(0, width - kDockAreaWidthLoss), areaBottom}
                              : RECT{};
  return r;
}

// Only the height of the point counts. With the dock on top and the split at 130, y from 128 to
// 135 hits; for a lower dock it is 4 pixels above to 2 below.
FrameZone Frame_SplitterZone(const FrameLayoutValues& v, const FrameLayoutResult& layout, POINT client) {
  if (!v.dockAttached) return FRAMEZONE_NONE;
  if (v.dockAtTop) {
    const int y = layout.upperSplit;
    return client.y >= y - kSplitterSlack && client.y <= y + kPaneTopInsetBelowDock ? FRAMEZONE_UPPER_SPLITTER : FRAMEZONE_NONE;
  }
  const int y = layout.lowerSplit;
  return client.y >= y - kMinimumDockSpan && client.y <= y + kSplitterSlack ? FRAMEZONE_LOWER_SPLITTER : FRAMEZONE_NONE;
}

bool FrameSplitter_Press(FrameSplitterDrag* drag, const FrameLayoutValues& values, const FrameLayoutResult& layout,
                         POINT client) {
  const FrameZone zone = Frame_SplitterZone(values, layout, client);
  if (zone == FRAMEZONE_NONE) return false;
  drag->phase = 1;
  drag->zone = zone;
  drag->press = client;
  return true;
}

bool FrameSplitter_Move(FrameSplitterDrag* drag, FrameLayoutValues* v, const FrameLayoutResult& layout, POINT client) {
  if (drag->phase == 0) return false;
  if (drag->phase == 1) {
    const int dx = (GetSystemMetrics(SM_CXDRAG) + 1) / 2, dy = (GetSystemMetrics(SM_CYDRAG) + 1) / 2;
    if (std::abs(client.x - drag->press.x) <= dx && std::abs(client.y - drag->press.y) <= dy) return false;
    drag->phase = 2;
    // Taken once as the drag begins; later moves measure from these and the press point, so
    // clamping in one move does not add up over the next.
    drag->startMinimized = v->dockMinimized;
    drag->startHeight = drag->zone == FRAMEZONE_UPPER_SPLITTER ? v->upperHeight : v->lowerHeight;
  }
  // A minimized dock starts from 3, so the mouse must travel 9 pixels to reach 12 and open it.
  const int base = drag->startMinimized ? kFrameMinimizedDockExtent : std::max(kFrameMinMainPaneHeight, drag->startHeight);
  const bool upper = drag->zone == FRAMEZONE_UPPER_SPLITTER;
  const int wanted = base + (upper ? client.y - drag->press.y : drag->press.y - client.y);
  int& height = upper ? v->upperHeight : v->lowerHeight;
  const int before = height;
  const bool minimizedBefore = v->dockMinimized;
  // The height stays as the last move left it; only the flag changes here.
  if (wanted < kFrameMinMainPaneHeight) {
    v->dockMinimized = true;
  } else {
    const int limit = upper ? layout.areaBottom - v->bandHeight - kFrameMinMainPaneHeight
                            : layout.areaBottom - v->bandHeight - kFrameMinMainPaneHeight;
    // The inner max keeps the result at 12 or more in a frame too small to give the limit room.
    height = std::min(wanted, std::max(limit, kFrameMinMainPaneHeight));
    v->dockMinimized = false;
  }
  return height != before || v->dockMinimized != minimizedBefore;
}

void FrameSplitter_Release(FrameSplitterDrag* drag, FrameLayoutValues* v) {
  if (drag->phase == 2) {
    int& height = drag->zone == FRAMEZONE_UPPER_SPLITTER ? v->upperHeight : v->lowerHeight;
    if (v->dockMinimized) {
      // Moves on the way down have already shrunk the height: dragged from 200 through 40 to
      // minimized, it holds 40 and gets the stored 200 back. A stored value under 12, such as an
      // initial 0, is ignored.
      if (drag->storedHeight >= kFrameMinMainPaneHeight) height = drag->storedHeight;
    } else {
      drag->storedHeight = height;
    }
  }
  drag->phase = 0;
}
