/*
 * Turns stored preferences into usable keyframe defaults: a curve type outside linear to sharp
 * becomes linear, and 150 percent becomes 1.0.
 */
#include "motion/trackmotion/newkeyframeprefs.h"

#include <algorithm>

#include "framework/appprefs.h"
#include "motion/trackmotion/keyframecurve.h"

int32_t NewKeyframe_CurveType() {
  const int32_t type = g_appPrefs.defaultVideoMotionKeyframeType;
  return type >= kKeyframeLinear && type <= kKeyframeSharp ? type : kKeyframeLinear;
}

double NewKeyframe_Smoothness(double percent) {
  constexpr double kPercent = 100.0;
  return std::clamp(percent / kPercent, 0.0, 1.0);
}
