#include "timeline/headers/trackheaderspace.h"

#include <algorithm>
#include <climits>

void LayoutItem_Clear(LayoutItem* item) {
  if (item) *item = LayoutItem{};
}

void LayoutItem_Init(LayoutItem* item, int32_t minimum, int32_t preferred, int32_t level, RECT* rect) {
  if (item) *item = LayoutItem{minimum, std::max(preferred, minimum), level, 0, rect};
}

namespace {

// The rest `left` goes to the kept items still short of their wanted size:
// each in turn by the smallest gap while it reaches round, then evenly, then
// one unit each in order.
void ShareOut(LayoutItem* items, int count, int32_t level, int64_t left) {
  while (left > 0) {
    int64_t gap = INT64_MAX;
    int short_ = 0;
    for (int i = 0; i < count; ++i) {
      if (items[i].level > level || items[i].size >= items[i].preferred) continue;
      gap = std::min<int64_t>(gap, items[i].preferred - items[i].size);
      ++short_;
    }
    if (short_ == 0) return;
    const int64_t share = left >= gap * short_ ? gap : left / short_;
    if (share == 0) {
      for (int i = 0; i < count && left > 0; ++i) {
        if (items[i].level > level || items[i].size >= items[i].preferred) continue;
        ++items[i].size;
        --left;
      }
      return;
    }
    for (int i = 0; i < count; ++i) {
      if (items[i].level > level || items[i].size >= items[i].preferred) continue;
      items[i].size += static_cast<int32_t>(share);
      left -= share;
    }
  }
}

}  // namespace

void TrackHeader_DistributeSpace(BOOL horizontal, LayoutItem* items, int count, int left, int top, int right,
                                 int bottom, BOOL fillAfterDrop) {
  if (!items || count <= 0) return;
  const int64_t span = std::max(horizontal ? right - left : bottom - top, 0);
  int64_t least = 0, wanted = 0;
  int32_t level = INT32_MIN;
  for (int i = 0; i < count; ++i) {
    least += items[i].minimum;
    wanted += items[i].preferred;
    level = std::max(level, items[i].level);
  }
  if (span >= wanted) {
    for (int i = 0; i < count; ++i) items[i].size = items[i].preferred;
  } else {
    // The highest drop levels go until the least sizes of the rest fit.
    bool dropped = false;
    while (span < least) {
      --level;
      dropped = true;
      least = 0;
      for (int i = 0; i < count; ++i)
        if (items[i].level <= level) least += items[i].minimum;
    }
    for (int i = 0; i < count; ++i) items[i].size = items[i].level <= level ? items[i].minimum : 0;
    if (!dropped || fillAfterDrop) ShareOut(items, count, level, span - least);
  }
  int at = horizontal ? left : top;
  for (int i = 0; i < count; ++i) {
    const int size = items[i].size;
    if (items[i].rect) {
      if (horizontal) *items[i].rect = RECT{at, top, at + size, size ? bottom : top};
      else *items[i].rect = RECT{left, at, size ? right : left, at + size};
    }
    at += size;
  }
}
