// The manager's placing painters: a fill, a control's state or an image at
// its natural size, placed in a rectangle by the placement flags (clipped to
// the rectangle when the flags ask) or put at a point. An id of no element of
// the kind paints the rectangle black, and nothing at a point.
#include "skins/placement.h"
#include "skins/skincontrols.h"
#include "skins/skinfills.h"
#include "skins/wskynmanager.h"

namespace {

bool IsFill(CQzWSkynElement* element) { return element && element->Kind() == WSKYN_KIND_FILL; }
bool IsControl(CQzWSkynElement* element) { return element && element->Kind() == WSKYN_KIND_CONTROL; }
bool IsImage(CQzWSkynElement* element) { return element && element->Kind() == WSKYN_KIND_IMAGE; }

// The rectangle of an item of that size at (x, y).
RECT At(int x, int y, const SIZE& size) { return RECT{x, y, x + size.cx, y + size.cy}; }

}  // namespace

void CQzWSkynManager::PaintFillPlaced(HDC dc, int32_t id, const RECT* rect, DWORD placeFlags,
                                      const WSKYN_FILL_PAINT_PARAMS* params) {
  if (!rect) return;
  // Not a fill: the rectangle painter's black rectangle.
  if (!IsFill(FindElement(id))) return PaintFillRect(nullptr, dc, id, rect, FALSE, params);
  SIZE size{};
  GetFillPreferredSize(id, &size);
  RECT target{};
  if (!WSkyn_PlaceInRect(&target, size.cx, size.cy, *rect, placeFlags)) return;
  WSKYN_FILL_PAINT_PARAMS scratch{};
  PaintFillRect(nullptr, dc, id, &target, FALSE, WSkyn_ClipPaintParams(*rect, placeFlags, target, &scratch, params));
}

void CQzWSkynManager::PaintFillAt(HDC dc, int32_t id, int x, int y, const WSKYN_FILL_PAINT_PARAMS* params) {
  if (!IsFill(FindElement(id))) return;
  SIZE size{};
  GetFillPreferredSize(id, &size);
  const RECT rect = At(x, y, size);
  PaintFillPlaced(dc, id, &rect, 0, params);
}

void CQzWSkynManager::PaintControlPlaced(HDC dc, int32_t id, int32_t state, const RECT* rect, DWORD placeFlags,
                                         const WSKYN_FILL_PAINT_PARAMS* params) {
  if (!rect) return;
  if (!IsControl(FindElement(id))) return PaintElementRect(nullptr, dc, id, state, rect, FALSE, params);
  SIZE size{};
  GetControlStateSize(id, state, &size);
  RECT target{};
  if (!WSkyn_PlaceInRect(&target, size.cx, size.cy, *rect, placeFlags)) return;
  WSKYN_FILL_PAINT_PARAMS scratch{};
  PaintElementRect(nullptr, dc, id, state, &target, FALSE,
                   WSkyn_ClipPaintParams(*rect, placeFlags, target, &scratch, params));
}

void CQzWSkynManager::PaintControlAt(HDC dc, int32_t id, int32_t state, int x, int y,
                                     const WSKYN_FILL_PAINT_PARAMS* params) {
  if (!IsControl(FindElement(id))) return;
  SIZE size{};
  GetControlStateSize(id, state, &size);
  const RECT rect = At(x, y, size);
  PaintControlPlaced(dc, id, state, &rect, 0, params);
}

int CQzWSkynManager::PlaceImage(int32_t id, RECT* out, const RECT& rect, DWORD placeFlags) {
  if (!out) return 0;
  if (!IsImage(FindElement(id))) {
    *out = rect;
    return 1;
  }
  SIZE size{};
  GetImageSize(id, &size);
  return WSkyn_PlaceInRect(out, size.cx, size.cy, rect, placeFlags);
}

void CQzWSkynManager::PaintImagePlaced(HDC dc, int32_t id, const RECT* rect, DWORD placeFlags, float opacity) {
  if (!rect) return;
  if (!IsImage(FindElement(id))) return PaintImageRect(dc, id, rect, opacity);
  RECT target{};
  if (!PlaceImage(id, &target, *rect, placeFlags)) return;
  const bool clip = (placeFlags & WSKYN_PLACE_CLIP) && (rect->right - rect->left < target.right - target.left ||
                                                         rect->bottom - rect->top < target.bottom - target.top);
  const int saved = clip ? SaveDC(dc) : 0;
  if (clip) IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  PaintImageRect(dc, id, &target, opacity);
  if (saved) RestoreDC(dc, saved);
}

void CQzWSkynManager::PaintImageAt(HDC dc, int32_t id, int x, int y, float opacity) {
  if (!IsImage(FindElement(id))) return;
  SIZE size{};
  GetImageSize(id, &size);
  const RECT rect = At(x, y, size);
  PaintImageRect(dc, id, &rect, opacity);
}
