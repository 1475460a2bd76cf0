/*
 * Eases a fraction of a keyframe segment by curve type; KeyframeCurve_Between derives the fraction
 * from times and passes it on unclamped.
 */
#include "motion/trackmotion/keyframecurve.h"

double KeyframeCurve_Apply(double x, int type) {
  switch (type) {
    case kKeyframeHold: return x >= 1.0 ? 1.0 : 0.0;
    case kKeyframeSlow: return x * x;
    case kKeyframeFast: return 1.0 - (1.0 - x) * (1.0 - x);
    case kKeyframeSmooth: return 3 * x * x - 2 * x * x * x;
    // At x = 0.25 this gives 0.15625 + 0.28125 = 0.4375.
    case kKeyframeSharp: return (3 * x * x - 2 * x * x * x) + 3 * (x + 2 * x * x * x - 3 * x * x);
    default: return x;
  }
}

double KeyframeCurve_Between(int64_t time, int64_t start, int64_t length, int type) {
  if (length == 0) return 0.0;
  return KeyframeCurve_Apply(static_cast<double>(time - start) / static_cast<double>(length), type);
}

