// Placing an item of a natural size in a rectangle: shrunk or grown to fit
// (keeping its proportions), centred or against an edge on each axis; and the
// paint parameters that clip a placed item to the caller's rectangle.
#pragma once

#include <windows.h>

#include <cstdint>

#include "skins/skinelement.h"

enum : DWORD {
  WSKYN_PLACE_CENTRE_X = 0x001,  // else left
  WSKYN_PLACE_RIGHT = 0x002,
  WSKYN_PLACE_CENTRE_Y = 0x004,  // else top
  WSKYN_PLACE_BOTTOM = 0x008,
  WSKYN_PLACE_CLIP = 0x100,      // what lies outside the rectangle is not painted
  WSKYN_PLACE_SHRINK = 0x200,    // an item larger than the rectangle is scaled down to fit
  WSKYN_PLACE_GROW = 0x400,      // an item smaller than the rectangle is scaled up to fit
};

// The item's place in rect (all zero first); 0 when there is nothing to draw
// (an empty rectangle or item), else 1.
int WSkyn_PlaceInRect(RECT* out, int width, int height, const RECT& rect, DWORD flags);

// The parameters to paint the placed item with: params itself, or, when the
// flags clip and the placed item reaches outside rect, a copy of params (the
// defaults when there are none) in scratch clipped to rect.
const WSKYN_FILL_PAINT_PARAMS* WSkyn_ClipPaintParams(const RECT& rect, DWORD flags, const RECT& placed,
                                                     WSKYN_FILL_PAINT_PARAMS* scratch,
                                                     const WSKYN_FILL_PAINT_PARAMS* params);
