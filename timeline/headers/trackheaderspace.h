// The space distributor of the header layouts: items with a least and a
// wanted size share a span; when the span is short the items of the highest
// drop level go first, and what is left over is shared out, smallest gaps
// first.
#pragma once

#include <windows.h>

#include <cstdint>

// One item to place: its least and wanted size, its drop level (items of a
// higher level go first), the size it got and the rectangle it is laid into.
struct LayoutItem {
  int32_t minimum;
  int32_t preferred;
  int32_t level;
  int32_t size;
  RECT* rect;
};

void LayoutItem_Clear(LayoutItem* item);
void LayoutItem_Init(LayoutItem* item, int32_t minimum, int32_t preferred, int32_t level, RECT* rect);

// Shares the span [left, right) (horizontal) or [top, bottom) among the
// items and lays their rectangles out one after another across the other
// extent; a dropped item gets size 0 and an empty rectangle. The leftover
// after a drop is shared out only with `fillAfterDrop`.
void TrackHeader_DistributeSpace(BOOL horizontal, LayoutItem* items, int count, int left, int top, int right,
                                 int bottom, BOOL fillAfterDrop);
