// The curve mixer: a stereo source through a 2-by-2 matrix whose gains are
// polynomials over the block's frame index, used by surround pan envelopes.
#pragma once

#include <cstdint>

// Presence bits of the four gains, in the order of tQZENGINE_PAN2STEREO.
constexpr uint32_t CURVEMIX_G0 = 0x1;  // left to first
constexpr uint32_t CURVEMIX_G1 = 0x2;  // right to second
constexpr uint32_t CURVEMIX_G2 = 0x4;  // left to second
constexpr uint32_t CURVEMIX_G3 = 0x8;  // right to first

struct GainCurve {
  int32_t degree;         // 0 .. 3
  double coefficients[4]; // a0 + a1 n + a2 n^2 + a3 n^3
};

struct GainCurveSet {
  uint32_t presence;
  GainCurve gains[4];
};

// first (+)= g0 x left + g3 x right, second (+)= g1 x right + g2 x left, each gain
// stepped per frame by its forward differences; absent gains are 0.
void CurveMix_Mix(const GainCurveSet* curves, const float* source, float* destination, uint32_t frames, bool add);
