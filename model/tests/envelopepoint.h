// Building envelope points in tests.
#pragma once

#include "model/core/envelope.h"

inline tQZENVELOPE_PT Pt(int64_t time, float value, int32_t curve = kCurveLinear) {
  tQZENVELOPE_PT p{};
  p.time = time;
  p.value = value;
  p.curve = curve;
  return p;
}
