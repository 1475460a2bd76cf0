/*
 * Computes the value of an envelope at a time in two steps: a search finds the point that starts
 * the segment, then that point's curve formula runs from its value to the next one's. The
 * functions on raw points and lists do this work; the evaluators taking an Envelope read its edit
 * list, while QZEnvelopeReadProxy reads the engine list and holds the envelope's lock from
 * construction to destruction. Envelope_ValueAtIndex has formulas of its own with guarded divisors
 * and a clamp. A change to a curve shape must therefore be made there, in
 * EnvelopePoints_SegmentValue and in CurveShape_Apply alike.
 */
#include "model/core/envelopeeval.h"

namespace {

const tQZENVELOPE_PT* Items(const tQZLIST* points) {
  return static_cast<const tQZENVELOPE_PT*>(points->items);
}

bool HasList(const tQZLIST* points) { return points && QzList_IsListFast(points); }

}  // namespace

int32_t EnvelopePoints_IndexAtTime(const tQZENVELOPE_PT* pts, int32_t count, int64_t time) {
  if (!pts || count <= 0) return -1;
  // First point later than time, by bisection; the answer is the one before it.
  int32_t lo = 0, hi = count;
  // Needs points in time order. With times 0, 100, 200 and `time` 150 the search ends at lo = 2
  // and 1 is returned; of points that share one time the last is found.
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (pts[mid].time <= time) lo = mid + 1;
    else hi = mid;
  }
  return lo > 0 ? lo - 1 : 0;
}

int32_t EnvelopePoints_IndexAtTime(const tQZLIST* points, int64_t time) {
  if (!HasList(points)) return -1;
  return EnvelopePoints_IndexAtTime(Items(points), points->count, time);
}

int32_t EnvelopePoints_IndexAtTimeFrom(const tQZENVELOPE_PT* pts, int32_t count, int64_t time,
                                       int32_t hint) {
  if (!pts || count <= 0) return -1;
  if (hint < 0 || hint >= count) return EnvelopePoints_IndexAtTime(pts, count, time);
  // The hint's segment or the next one answer most lookups of a time walk.
  if (pts[hint].time <= time || hint == 0) {
    // Tries the hint's segment and up to three after it before falling back to bisection. The
    // result is the same as that of the full search, so a stale hint costs time but gives no wrong
    // index.
    for (int32_t i = hint, steps = 0; steps < 4; ++i, ++steps) {
      if (i + 1 >= count || pts[i + 1].time > time) {
        if (pts[i].time <= time || i == 0) return i;
        break;
      }
    }
  }
  return EnvelopePoints_IndexAtTime(pts, count, time);
}

float EnvelopePoints_SegmentValue(const tQZENVELOPE_PT* pts, int32_t count, int32_t i,
                                  int64_t time, int64_t limit, int32_t* outIndex) {
  if (outIndex) *outIndex = -1;
  const tQZENVELOPE_PT& p0 = pts[i];
  if (i + 1 >= count) {
    if (outIndex) *outIndex = i;
    return p0.value;
  }
  const tQZENVELOPE_PT& p1 = pts[i + 1];
  int64_t t1 = p1.time;
  // Squeezes the whole curve into the time up to `limit`, so that the next point's value is
  // reached there: from 0 at time 0 to 1 at time 200, a limit of 100 makes a linear segment give
  // 0.5 at 50.
  if (limit >= 0 && t1 >= limit) t1 = limit;
  const double d = static_cast<double>(t1 - p0.time);
  // Points that meet at one time leave no length to divide by.
  if (d == 0.0) return p0.value;
  const double v0 = p0.value, v1 = p1.value, delta = v1 - v0;
  const double x = static_cast<double>(time - p0.time);
  switch (p0.curve) {
    case kCurveHold:
      // Apart from the last point, only a hold reports its index as constant; a segment between
      // two equal values still reports -1.
      if (outIndex) *outIndex = i;
      return p0.value;
    // From 0 to 1, halfway through, fast gives 0.75, slow 0.25, smooth and sharp 0.5. At a quarter
    // smooth gives about 0.16 and sharp about 0.44: sharp is steep at both ends and flat in the
    // middle.
    case kCurveFast: {
      const double r = d - x;
      return static_cast<float>(v1 - delta * (r * r) / (d * d));
    }
    case kCurveSlow:
      return static_cast<float>(v0 + delta * (x * x) / (d * d));
    case kCurveSmooth: {
      const double h = x / d;
      return static_cast<float>(v0 + delta * (3.0 * h * h - 2.0 * h * h * h));
    }
    case kCurveSharp: {
      const double h = x / d, h2 = h * h, h3 = h2 * h;
      return static_cast<float>(v0 + delta * ((3.0 * h2 - 2.0 * h3) + 3.0 * (h - 3.0 * h2 + 2.0 * h3)));
    }
    default:
      return static_cast<float>(v0 + delta * x / d);
  }
}

float EnvelopePoints_ValueAtTime(const tQZENVELOPE_PT* pts, int32_t count, int64_t time,
                                 int64_t limit, float defaultValue, int32_t* outIndex) {
  const int32_t i = EnvelopePoints_IndexAtTime(pts, count, time);
  if (i < 0) {
    if (outIndex) *outIndex = -1;
    return defaultValue;
  }
  return EnvelopePoints_SegmentValue(pts, count, i, time, limit, outIndex);
}

float EnvelopePoints_ValueAtTime(const tQZLIST* points, int64_t time, int64_t limit,
                                 float defaultValue, int32_t* outIndex) {
  if (!HasList(points)) {
    if (outIndex) *outIndex = -1;
    return defaultValue;
  }
  return EnvelopePoints_ValueAtTime(Items(points), points->count, time, limit, defaultValue,
                                    outIndex);
}

int32_t Envelope_PointIndexAtTime(const Envelope* e, int64_t time) {
  return e ? EnvelopePoints_IndexAtTime(e->editPoints, time) : -1;
}

float Envelope_ValueAtTime(const Envelope* e, int64_t time, int64_t limit) {
  if (!e) return 0.0f;
  return EnvelopePoints_ValueAtTime(e->editPoints, time, limit, e->defaultValue, nullptr);
}

float Envelope_ValueAtIndex(const Envelope* e, int32_t index, int64_t time) {
  if (!e) return 0.0f;
  const int32_t n = Envelope_PointCount(e);
  if (n <= 0) return e->defaultValue;
  const tQZENVELOPE_PT* pts = Envelope_Points(e);
  if (index < 0) index = 0;
  if (index >= n - 1) return pts[n - 1].value;
  const tQZENVELOPE_PT& p0 = pts[index];
  const tQZENVELOPE_PT& p1 = pts[index + 1];
  const double v0 = p0.value, delta = static_cast<double>(p1.value) - v0;
  const double d = static_cast<double>(p1.time - p0.time);
  const double x = static_cast<double>(time - p0.time);
  // For points in time order the floor of 1 takes effect just when both share one time, where it
  // prevents a division by zero.
  const double dl = d < 1.0 ? 1.0 : d;        // divisor of linear
  const double dd = d * d < 1.0 ? 1.0 : d * d;  // divisor of fast and slow
  double v;
  switch (p0.curve) {
    case kCurveHold: v = v0; break;
    case kCurveFast: v = p1.value - delta * (d - x) * (d - x) / dd; break;
    case kCurveSlow: v = v0 + delta * x * x / dd; break;
    case kCurveSmooth:
    case kCurveSharp: {
      if (d == 0.0) {
        v = v0;
        break;
      }
      const double h = x / d, h2 = h * h, h3 = h2 * h;
      const double smooth = 3.0 * h2 - 2.0 * h3;
      v = v0 + delta * (p0.curve == kCurveSmooth ? smooth : smooth + 3.0 * (h - 3.0 * h2 + 2.0 * h3));
      break;
    }
    default: v = v0 + delta * x / dl; break;
  }
  // A `time` outside the segment extrapolates the curve, and this keeps the result in range. The
  // last point's value, returned above, is not clamped.
  if (v < e->minimum) v = e->minimum;
  if (v > e->maximum) v = e->maximum;
  return static_cast<float>(v);
}

// Reverses EnvelopeShape_ToCurve for the six named codes; any other code becomes 0 and comes back
// as kCurveLinear.
int32_t EnvelopeCurve_ToShape(int32_t curve) {
  switch (curve) {
    case kCurveHold: return 1;
    case kCurveFast: return 3;
    case kCurveSmooth: return 4;
    case kCurveSharp: return 5;
    case kCurveSlow: return 2;
    default: return 0;
  }
}

int32_t EnvelopeShape_ToCurve(int32_t shape) {
  switch (shape) {
    case 1: return kCurveHold;
    case 2: return kCurveSlow;
    case 3: return kCurveFast;
    case 4: return kCurveSmooth;
    case 5: return kCurveSharp;
    default: return kCurveLinear;
  }
}

// Takes x as the passed share of the segment, 0 to 1; v0 + delta * s(x) matches
// EnvelopePoints_SegmentValue, as with shape 3, which gives 0.75 at 0.5.
double CurveShape_Apply(double x, int32_t shape) {
  switch (shape) {
    case 1: return x < 1.0 ? 0.0 : 1.0;
    case 2: return x * x;
    case 3: return 1.0 - (1.0 - x) * (1.0 - x);
    case 4: return 3.0 * x * x - 2.0 * x * x * x;
    case 5: {
      const double x2 = x * x, x3 = x2 * x;
      return 3.0 * (x + 2.0 * x3 - 3.0 * x2) + (3.0 * x2 - 2.0 * x3);
    }
    default: return x;
  }
}

QZEnvelopeReadProxy::QZEnvelopeReadProxy(Envelope* envelope) : points_(nullptr), envelope_(envelope) {
  if (envelope_) {
    // Must come before the pointer is read, since publishing switches enginePoints under this
    // lock. A publish waits as long as the proxy lives, and the thread that built the proxy must
    // also destroy it.
    EnterCriticalSection(&envelope_->lock);
    points_ = envelope_->enginePoints;
  }
}

QZEnvelopeReadProxy::~QZEnvelopeReadProxy() {
  if (envelope_) LeaveCriticalSection(&envelope_->lock);
}

float QZEnvelopeReadProxy::GetValueAt(int64_t time, int64_t limit) {
  return GetValueAt(time, limit, nullptr);
}

float QZEnvelopeReadProxy::GetValueAt(int64_t time, int64_t limit, int32_t* outIndex) {
  const float fallback = envelope_ ? envelope_->defaultValue : 0.0f;
  if (!HasList(points_) || points_->count <= 0) {
    if (outIndex) *outIndex = -1;
    return fallback;
  }
  const tQZENVELOPE_PT* pts = Items(points_);
  // The list is not empty here, so the index is never -1 and can go straight into the segment
  // rule.
  hint_ = EnvelopePoints_IndexAtTimeFrom(pts, points_->count, time, hint_);
  return EnvelopePoints_SegmentValue(pts, points_->count, hint_, time, limit, outIndex);
}
