/*
 * Mixes interleaved stereo through four gains that change every frame. Each present gain curve is
 * turned once into a start value and forward differences, and the frame loop then needs only
 * additions to follow the polynomial. Absent gains keep zeroed steppers and contribute nothing.
 */
#include "audio/engine/signal/curvemix.h"

namespace {

constexpr int32_t kGains = 4;

struct Stepper {
  double v = 0, d1 = 0, d2 = 0, d3 = 0;
  // The order matters: each term must take in the next higher one before that one moves on.
  void Step() {
    v += d1;
    d1 += d2;
    d2 += d3;
  }
};

// The polynomial's value at n = 0 and its forward differences there.
Stepper DifferenceForm(const GainCurve& c) {
  const double* a = c.coefficients;
  Stepper s;
  s.v = a[0];
  if (c.degree >= 1) s.d1 = a[1];
  // n^2 runs 0, 1, 4, so its first difference is 1 and its second 2; n^3 runs 0, 1, 8, 27, giving
  // 1, 6 and 6.
  if (c.degree >= 2) s.d1 += a[2], s.d2 = 2 * a[2];
  if (c.degree >= 3) s.d1 += a[3], s.d2 += 6 * a[3], s.d3 = 6 * a[3];
  return s;
}

}  // namespace

void CurveMix_Mix(const GainCurveSet* curves, const float* source, float* destination, uint32_t frames, bool add) {
  if (!curves->presence) {
    // With no gain the mix is silence: adding it changes nothing, while replacing must still write
    // zeros.
    if (!add)
      for (uint32_t i = 0; i < 2 * frames; ++i) destination[i] = 0.0f;
    return;
  }
  Stepper g[kGains];
  for (int i = 0; i < kGains; ++i)
    if (curves->presence & (1u << i)) g[i] = DifferenceForm(curves->gains[i]);
  for (uint32_t f = 0; f < frames; ++f) {
    // Both samples are read before either output is written, so a frame may be mixed in place.
    const double l = source[2 * f], r = source[2 * f + 1];
    const float first = float(g[0].v * l + g[3].v * r);
    const float second = float(g[1].v * r + g[2].v * l);
    destination[2 * f] = add ? destination[2 * f] + first : first;
    destination[2 * f + 1] = add ? destination[2 * f + 1] + second : second;
    for (Stepper& s : g) s.Step();
  }
}
