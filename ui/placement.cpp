/*
 * Works out where a pop-up goes from a list of placement words in order of preference. Each word
 * gives one rectangle beside the anchor; the first that lies within the bounds wins, and otherwise
 * the first word's rectangle is shifted.
 */
#include "ui/placement.h"

#include <algorithm>

namespace {

constexpr DWORD kAlignMask = 0x3;
constexpr DWORD kInvalidAlign = 3;

bool Align(DWORD align, LONG start, LONG end, int size, LONG* outStart) {
  switch (align) {
    case QZPLACE_ALIGN_START: *outStart = start; return true;
    // From 10 to 110 with size 40 this gives 10 + 50 - 20 = 40.
    case QZPLACE_ALIGN_CENTRE: *outStart = start + (end - start) / 2 - size / 2; return true;
    case QZPLACE_ALIGN_END: *outStart = end - size; return true;
    default: return false;
  }
}

bool Inside(const RECT& r, const RECT& bounds) {
  return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom;
}

}  // namespace

HRESULT PlaceRectBesideAnchor(const RECT* anchor, RECT* out, int width, int height, const DWORD* placement) {
  if (!placement || !anchor || !out) return E_INVALIDARG;
  const DWORD side = *placement & QZPLACE_SIDEMASK;
  const bool inside = (*placement & QZPLACE_INSIDE) != 0;
  const bool vertical = side == QZPLACE_ABOVE || side == QZPLACE_BELOW;
  // Only the alignment bits of the axis in use are read, so an invalid value in the other pair
  // goes unnoticed. Below with end alignment is 3 | 2 << 2 = 11: an anchor from 100 to 180 and a
  // width of 50 give a left edge of 130.
  const DWORD align = (*placement >> (vertical ? QZPLACE_HALIGN_SHIFT : QZPLACE_VALIGN_SHIFT)) & kAlignMask;
  if (align == kInvalidAlign) return E_FAIL;
  RECT r{};
  switch (side) {
    case QZPLACE_LEFT: r.left = inside ? anchor->left : anchor->left - width; break;
    case QZPLACE_RIGHT: r.left = inside ? anchor->right - width : anchor->right; break;
    case QZPLACE_ABOVE: r.top = inside ? anchor->top : anchor->top - height; break;
    default: r.top = inside ? anchor->bottom - height : anchor->bottom; break;
  }
  if (vertical)
    Align(align, anchor->left, anchor->right, width, &r.left);
  else
    Align(align, anchor->top, anchor->bottom, height, &r.top);
  r.right = r.left + width;
  r.bottom = r.top + height;
  *out = r;
  return S_OK;
}

HRESULT PlacePopupNearRect(const RECT* bounds, const RECT* anchor, int width, int height, RECT* out,
                           const DWORD* placements, int count) {
  if (!bounds || !anchor || !out || !placements) return E_INVALIDARG;
  if (count < 1) return E_FAIL;
  // Shrinking first means that a shifted rectangle can fit.
  width = std::min<int>(width, bounds->right - bounds->left);
  height = std::min<int>(height, bounds->bottom - bounds->top);
  RECT first{};
  const HRESULT hr = PlaceRectBesideAnchor(anchor, &first, width, height, &placements[0]);
  if (FAILED(hr)) return E_FAIL;
  for (int i = 0; i < count; ++i) {
    RECT candidate;
    // A later word with invalid alignment is passed over; only the first one fails the call.
    if (SUCCEEDED(PlaceRectBesideAnchor(anchor, &candidate, width, height, &placements[i])) &&
        Inside(candidate, *bounds)) {
      *out = candidate;
      return S_OK;
    }
  }
  // None fits: move the first one into the bounds.
  LONG dx = 0, dy = 0;
  // One shift for each axis is enough, as the size is already limited. With bounds from 0 to 800,
  // a rectangle from 770 to 870 moves by -70 to end at 800. It may then cover the anchor.
  if (first.left < bounds->left) dx = bounds->left - first.left;
  else if (first.right > bounds->right) dx = bounds->right - first.right;
  if (first.top < bounds->top) dy = bounds->top - first.top;
  else if (first.bottom > bounds->bottom) dy = bounds->bottom - first.bottom;
  OffsetRect(&first, dx, dy);
  *out = first;
  return S_OK;
}
