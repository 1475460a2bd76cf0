/*
 * Scales the caller's aspect in place; null returns 0 like an unaffected layout.
 */
#include "model/video/stereolayout.h"

int StereoLayout_AdjustPixelAspect(int layout, double* aspect) {
  if (!aspect) return 0;
  if (layout == 3) {
    *aspect *= 0.5;
    return 1;
  }
  if (layout == 5) {
    *aspect *= 2.0;
    return 1;
  }
  return 0;
}
