// Placing a pop-up rectangle beside an anchor rectangle inside given bounds.
#pragma once

#include <windows.h>

// A placement word: the side of the anchor in bits 0-1, inside
// instead of outside in bit 6, the alignment along the other axis in bits 2-3
// (above and below) or 4-5 (left and right).
enum : DWORD {
  QZPLACE_LEFT = 0,
  QZPLACE_RIGHT = 1,
  QZPLACE_ABOVE = 2,
  QZPLACE_BELOW = 3,
  QZPLACE_SIDEMASK = 0x3,
  QZPLACE_INSIDE = 0x40,
  QZPLACE_HALIGN_SHIFT = 2,
  QZPLACE_VALIGN_SHIFT = 4,
  QZPLACE_ALIGN_START = 0,
  QZPLACE_ALIGN_CENTRE = 1,
  QZPLACE_ALIGN_END = 2,
};

constexpr DWORD QzPlacement(DWORD side, DWORD align, bool inside = false) {
  const DWORD shift = side >= QZPLACE_ABOVE ? DWORD{QZPLACE_HALIGN_SHIFT} : DWORD{QZPLACE_VALIGN_SHIFT};
  return side | (align << shift) | (inside ? DWORD{QZPLACE_INSIDE} : DWORD{0});
}

// E_INVALIDARG without a placement word or output; E_FAIL for the invalid alignment 3.
HRESULT PlaceRectBesideAnchor(const RECT* anchor, RECT* out, int width, int height, const DWORD* placement);
// The first placement wholly inside the bounds, else the first one moved into
// them; E_FAIL when count is below 1 or the first placement fails.
HRESULT PlacePopupNearRect(const RECT* bounds, const RECT* anchor, int width, int height, RECT* out,
                           const DWORD* placements, int count);
