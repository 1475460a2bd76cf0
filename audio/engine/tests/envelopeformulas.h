// The envelope curve shapes and an envelope's value at a frame, written out
// from their definitions for the engine tests' reference mixes.
#pragma once

#include <cstdint>
#include <vector>

#include "model/core/envelope.h"

inline double Shape(int32_t curve, double s, double e, double t) {
  switch (curve) {
    case 0: return s;
    case 2: return e + (s - e) * (1 - t) * (1 - t);
    case -2: return s + (e - s) * t * t;
    case 4: return s + (e - s) * (3 * t * t - 2 * t * t * t);
    case -4: return s + (e - s) * (4 * t * t * t - 6 * t * t + 3 * t);
    default: return s + (e - s) * t;
  }
}

inline int64_t PointFrameAt(const tQZENVELOPE_PT& p, uint32_t rate) { return int64_t(double(p.time) * 1e-7 * rate + 0.5); }

// 1 without points; the last point's value after it.
inline double EnvelopeValueAt(const std::vector<tQZENVELOPE_PT>& points, int64_t frame, uint32_t rate) {
  if (points.empty()) return 1.0;
  size_t h = 0;
  while (h + 1 < points.size() && PointFrameAt(points[h + 1], rate) <= frame) ++h;
  if (h + 1 == points.size()) return points[h].value;
  const int64_t a = PointFrameAt(points[h], rate), b = PointFrameAt(points[h + 1], rate);
  return Shape(points[h].curve, points[h].value, points[h + 1].value, double(frame - a) / double(b - a));
}
