// What the skinned dialog controls ask of the manager beyond the element
// entry points: the parent's background under a control and the push offset.
#include <uxtheme.h>

#include "skins/wskynmanager.h"

void CQzWSkynManager::PaintParentBackground(HWND window, HDC dc, const RECT* rect) {
  if (!window || !dc || !rect || IsRectEmpty(rect)) return;
  HWND parent = GetParent(window);
  if (!parent || !(GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) {
    HBRUSH brush = CreateSolidBrush(GetColorRef(WSkyn_ColourIdOfIndex(COLOR_BTNFACE)));
    if (brush) {
      FillRect(dc, rect, brush);
      DeleteObject(brush);
    }
    return;
  }
  // The parent erases and paints itself into the rectangle, through the
  // dialog skin when the skin paints dialog backgrounds.
  RECT area = *rect;
  DrawThemeParentBackground(window, dc, &area);
}

POINT WSkyn_GetButtonPushOffset(CQzWSkynManager* manager) {
  if (!manager) return POINT{0, 0};
  return POINT{manager->GetMetric(1052), manager->GetMetric(1053)};
}
