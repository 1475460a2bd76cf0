#include "shell/docking/dockdrop.h"

#include <algorithm>

#include "shell/docking/dockarea.h"

namespace {

constexpr int kStrictTopAbove = 12;
constexpr int kFallbackTopAbove = 24;
constexpr int kTopBelow = 48;
constexpr int kStrictLeftOutside = 12;
constexpr int kStrictLeftBeyondTwoThirds = 24;

}  // namespace

bool DockDrop_AreaTakes(const RECT& areaRect, POINT cursor, const RECT& moving, bool mainFallback) {
  const int above = mainFallback ? kFallbackTopAbove : kStrictTopAbove;
  if (moving.top < areaRect.top - above || moving.top > areaRect.top + kTopBelow) return false;
  if (mainFallback) return moving.left >= areaRect.left && moving.left < areaRect.right;
  if (!PtInRect(&areaRect, cursor)) return false;
  const int width = areaRect.right - areaRect.left;
  return moving.left >= areaRect.left - kStrictLeftOutside &&
         moving.left <= areaRect.left + width * 2 / 3 + kStrictLeftBeyondTwoThirds;
}

void DockDrop_ComputeSlot(const DockArea* area, const RECT& moving, uint32_t* slotA, uint32_t* slotB, RECT* slot) {
  RECT client{};
  GetClientRect(area->window, &client);
  InflateRect(&client, -1, -1);
  *slotA = DockWordA(area->index, kDockWordColumnNamed);
  const int c = DockArea_FindColumnAt(area, moving.left + kDockSlotProbeOffset);
  if (c < 0) {
    const int left = area->columns.empty() ? client.left : std::max(static_cast<int>(moving.left), static_cast<int>(area->columns.back().rect.right) + kDockSplitterWidth);
    *slotB = DockWordB(left, static_cast<int>(area->columns.size()), 0, true);
    *slot = RECT{left, client.top, client.right, client.bottom};
    if (area->columns.empty()) *slot = client;
    return;
  }
  const DockColumn& column = area->columns[c];
  const int width = column.rect.right - column.rect.left;
  const int snap = std::min(kDockTabSnapMax, std::max(column.minWidth, width / 2));
  if (std::abs(moving.left - column.rect.left) <= snap) {
    *slotA |= kDockWordTabbed;
    *slotB = DockWordB(column.rect.left, c, static_cast<int>(column.windows.size()), true);
    *slot = column.rect;
    return;
  }
  const int left = static_cast<int>(moving.left);
  *slotB = DockWordB(left, c + 1, 0, true);
  *slot = RECT{left, column.rect.top, column.rect.right, column.rect.bottom};
}
