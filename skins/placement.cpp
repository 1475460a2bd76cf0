/*
 * Places an item of a given size in a rectangle, scaling it if asked, and narrows its paint
 * parameters to that rectangle when it comes out larger. The placed rectangle from the first
 * function is meant as input to the second.
 */
#include "skins/placement.h"

#include <cmath>

namespace {

// One axis: centred (integer halving towards zero), against the far edge, or against the near edge.
void PlaceAxis(LONG nearEdge, LONG farEdge, int size, bool centre, bool toFarEdge, LONG* outNear, LONG* outFar) {
  // Centring wins over the far edge. A size of 15 in 0 to 10 gives -5 / 2 = -2, so it runs from -2
  // to 13.
  if (centre) *outNear = nearEdge + (farEdge - nearEdge - size) / 2;
  else if (toFarEdge) *outNear = farEdge - size;
  else *outNear = nearEdge;
  *outFar = *outNear + size;
}

}  // namespace

int WSkyn_PlaceInRect(RECT* out, int width, int height, const RECT& rect, DWORD flags) {
  // The result is cleared before rect is read, so out must not point at rect.
  if (!out) return 0;
  *out = RECT{};
  if (rect.left >= rect.right || rect.top >= rect.bottom || width <= 0 || height <= 0) return 0;
  if (flags & (WSKYN_PLACE_SHRINK | WSKYN_PLACE_GROW)) {
    // The smaller ratio keeps the aspect and fits both axes: 200 by 100 in 50 by 50 scales by 0.25
    // to 50 by 25.
    const double scale = std::fmin(static_cast<double>(rect.bottom - rect.top) / height,
                                   static_cast<double>(rect.right - rect.left) / width);
    if ((scale < 1 && (flags & WSKYN_PLACE_SHRINK)) || (scale > 1 && (flags & WSKYN_PLACE_GROW))) {
      width = static_cast<int>(std::floor(width * scale + 0.5));
      height = static_cast<int>(std::floor(height * scale + 0.5));
    }
  }
  PlaceAxis(rect.left, rect.right, width, (flags & WSKYN_PLACE_CENTRE_X) != 0, (flags & WSKYN_PLACE_RIGHT) != 0,
            &out->left, &out->right);
  PlaceAxis(rect.top, rect.bottom, height, (flags & WSKYN_PLACE_CENTRE_Y) != 0, (flags & WSKYN_PLACE_BOTTOM) != 0,
            &out->top, &out->bottom);
  return 1;
}

const WSKYN_FILL_PAINT_PARAMS* WSkyn_ClipPaintParams(const RECT& rect, DWORD flags, const RECT& placed,
                                                     WSKYN_FILL_PAINT_PARAMS* scratch,
                                                     const WSKYN_FILL_PAINT_PARAMS* params) {
  if (!(flags & WSKYN_PLACE_CLIP) || !scratch) return params;
  // Only sizes are compared, not positions.
  const bool reachesOut = rect.right - rect.left < placed.right - placed.left ||
                          rect.bottom - rect.top < placed.bottom - placed.top;
  if (!reachesOut) return params;
  // Without parameters the item paints at full opacity: clipped all the same.
  *scratch = params ? *params : WSKYN_FILL_PAINT_PARAMS{1.0f, 0, RECT{}, 0, POINT{}, 1.0f, 1.0f};
  // Any clip the caller had set is replaced, in the copy only. The result then points to scratch,
  // which must outlive its use.
  scratch->hasClip = 1;
  scratch->clip = rect;
  return scratch;
}
