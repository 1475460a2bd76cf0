/*
 * Tests for the drop-down end of a button and fills a row with ExtTextOutW's opaque rectangle,
 * which needs no brush.
 */
#include "timeline/headers/headerroutines.h"

#include <algorithm>

int Button_InDropDownPart(const RECT* rect, POINT point) {
  if (!rect) return 0;
  // With right at 100, x from 90 to 99 hits.
  return point.x >= rect->right - kDropDownPartWidth && point.x < rect->right && point.y >= rect->top &&
                 point.y < rect->bottom
             ? 1
             : 0;
}

BOOL Gdi_FillHorizontalLine(HDC dc, int x1, int x2, int y) {
  const RECT line = {x1, y, std::max(x1, x2), y + 1};
  return ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
}
