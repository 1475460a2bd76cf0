// The curve types of pan/crop and track-motion keyframes: how values move
// from a keyframe to the next (the earlier keyframe's type shapes the segment).
#pragma once

#include <cstdint>

enum KeyframeCurveType : int32_t {
  kKeyframeLinear = 0,
  kKeyframeHold = 1,
  kKeyframeSlow = 2,
  kKeyframeFast = 3,
  kKeyframeSmooth = 4,
  kKeyframeSharp = 5,
};

// The eased fraction of x for a curve type; unknown types are linear. Not clamped.
double KeyframeCurve_Apply(double x, int type);
// The eased fraction of time inside [start, start + length); 0 for an empty segment.
double KeyframeCurve_Between(int64_t time, int64_t start, int64_t length, int type);

