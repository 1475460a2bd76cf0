/*
 * Turns an envelope segment into a start value and three forward differences, so that a mixer can
 * follow any of the curve shapes by additions alone. The curve code is first classified into a
 * shape, and the shape then selects closed formulas or, for the cubics, sampled differences.
 * Separately, point times are converted to frames, and a binary search over the points finds the
 * one that governs a position.
 */
#include "audio/engine/signal/envelopesegment.h"

#include <cmath>

namespace {

constexpr int32_t kCurveSmoothBit = 0x4;
constexpr int32_t kCurveQuadraticMagnitude = 2;
constexpr double kTicksPerSecond = 10000000.0;

// trunc(x + 0.5), the rounding of envelope times.
int64_t RoundHalfUp(double x) { return int64_t(x + 0.5); }

double ValueAt(const EnvelopeSegment* s, SegmentShape shape, double frame) {
  // A length below 1 counts as 1, which keeps the division defined; the setup below applies the
  // same rule.
  const double length = s->length < 1 ? 1.0 : double(s->length);
  return s->startValue + (double(s->endValue) - s->startValue) * EnvelopeSegment_Fraction(shape, frame / length);
}

}  // namespace

SegmentShape EnvelopeSegment_Shape(int32_t curve) {
  const int32_t magnitude = curve < 0 ? -curve : curve;
  // The smooth bit is tested before the size, so 4 is smooth and -5 is sharp, whereas 2 and 8 lack
  // the bit and are fast.
  if (magnitude & kCurveSmoothBit) return curve > 0 ? SEGMENT_SMOOTH : SEGMENT_SHARP;
  if (magnitude >= kCurveQuadraticMagnitude) return curve > 0 ? SEGMENT_FAST : SEGMENT_SLOW;
  return curve ? SEGMENT_LINEAR : SEGMENT_HOLD;
}

double EnvelopeSegment_Fraction(SegmentShape shape, double t) {
  switch (shape) {
    case SEGMENT_HOLD: return 0.0;
    case SEGMENT_LINEAR: return t;
    case SEGMENT_FAST: return 1.0 - (1.0 - t) * (1.0 - t);
    case SEGMENT_SLOW: return t * t;
    case SEGMENT_SMOOTH: return 3 * t * t - 2 * t * t * t;
    case SEGMENT_SHARP: return 4 * t * t * t - 6 * t * t + 3 * t;
  }
  return t;
}

SegmentSteps EnvelopeSegment_Setup(const EnvelopeSegment* s) {
  const SegmentShape shape = EnvelopeSegment_Shape(s->curve);
  const double length = s->length < 1 ? 1.0 : double(s->length);
  const double S = s->startValue, E = s->endValue;
  const double m = double(s->offset);
  switch (shape) {
    case SEGMENT_HOLD: return {S, 0, 0, 0};
    case SEGMENT_LINEAR: {
      const double d1 = (E - S) / length;
      return {S + d1 * m, d1, 0, 0};
    }
    case SEGMENT_SLOW: {
      const double k = (E - S) / (length * length);
      // The step from k m^2 to k (m+1)^2 is k (2m+1). From 0 to 1 over 4 frames at offset 1, k is
      // 1/16: the value is 1/16, d1 is 3/16, and the next frame gets 4/16, which is (2/4)^2.
      return {S + k * m * m, k * (2 * m + 1), 2 * k, 0};
    }
    case SEGMENT_FAST: {
      const double k = (E - S) / (length * length);
      // The fast curve is the slow one seen from its end: r frames remain, and r shrinks by one
      // per frame, hence 2r - 1 and a negative second difference.
      const double r = length - m;
      return {E - k * r * r, k * (2 * r - 1), -2 * k, 0};
    }
    default: {
      // Cubics: the exact forward differences of the curve at the offset.
      const double f0 = ValueAt(s, shape, m), f1 = ValueAt(s, shape, m + 1);
      const double f2 = ValueAt(s, shape, m + 2), f3 = ValueAt(s, shape, m + 3);
      // A cubic's third difference is constant, so four samples fix the whole curve. Samples past
      // the segment's end are harmless here, as they only extend the same polynomial.
      return {f0, f1 - f0, f2 - 2 * f1 + f0, f3 - 3 * f2 + 3 * f1 - f0};
    }
  }
}

int64_t Envelope_PointFrame(int64_t time, uint32_t rate, double factor) {
  return int64_t(double(RoundHalfUp(double(time) * 1e-7 * rate)) * factor);
}

// The points must be in ascending time order, as the search halves the range by time. A null or
// empty list gives 0, the same answer as a position before the second point.
extern "C" uint32_t WINAPI FindEnvelopePoint(const tQZENVELOPE_PT* points, uint32_t count, uint32_t rate,
                                             int64_t position, double factor) {
  if (!points || count == 0) return 0;
  // The last 100-ns tick before the next frame.
  const int64_t t = rate ? int64_t(double(RoundHalfUp(double(position + 1) * kTicksPerSecond / rate)) / factor) - 1
                         : -1;
  uint32_t lo = 0, hi = count - 1;
  while (hi - lo > 1) {
    const uint32_t mid = (lo + hi) / 2;
    if (points[mid].time <= t) lo = mid;
    else hi = mid;
  }
  if (lo == hi) return lo;
  // The upper candidate is decided by its own rounded frame. With points at 0 and 10000000 ticks,
  // rate 48000 and factor 1, position 47999 gives index 0 and 48000 gives 1.
  return Envelope_PointFrame(points[hi].time, rate, factor) <= position ? hi : lo;
}
