/*
 * Moves, turns, scales and measures a quad held as four corners plus a separately stored centre
 * and angle. Rotate, Scale and GetBounds work on a local copy and write it out last, so dst may be
 * the same quad as src. The angle that Rotate accumulates later decides how GetWidth and GetHeight
 * measure. Only x and y are ever changed; z and w pass through.
 */
#include "motion/masks/pancropquad.h"

#include <cmath>

namespace {
void ForEachPoint(PanCropQuad* q, auto f) {
  for (PanCropPoint& p : q->corner) f(p);
  f(q->centre);
}
}  // namespace

void PanCropQuad_Offset(PanCropQuad* quad, float dx, float dy) {
  ForEachPoint(quad, [&](PanCropPoint& p) {
    p.x = static_cast<float>(static_cast<double>(p.x) + dx);
    p.y = static_cast<float>(static_cast<double>(p.y) + dy);
  });
}

void PanCropQuad_Rotate(PanCropQuad* dst, const PanCropQuad* src, double delta, const float* pivot) {
  if (delta == 0.0) {
    *dst = *src;
    return;
  }
  PanCropQuad q = *src;
  double px = pivot ? pivot[0] : q.centre.x, py = pivot ? pivot[1] : q.centre.y;
  double c = std::cos(delta), s = std::sin(delta);
  for (PanCropPoint& p : q.corner) {
    // The distance is rounded to float before it is turned, which affects the last bits of the
    // result. A quarter turn takes (1, 0) to (0, 1).
    double dx = static_cast<float>(p.x - px), dy = static_cast<float>(p.y - py);
    p.x = static_cast<float>(px + (dx * c - dy * s));
    p.y = static_cast<float>(py + (dy * c + dx * s));
  }
  q.angle = src->angle + delta;
  *dst = q;
}

void PanCropQuad_Scale(PanCropQuad* dst, const PanCropQuad* src, const float* pivot, float sx, float sy) {
  PanCropQuad q = *src;
  // Without a pivot this scales about the origin, not about the centre as Rotate does: x = 10 with
  // sx = 2 becomes 20.
  double px = pivot ? pivot[0] : 0.0, py = pivot ? pivot[1] : 0.0;
  ForEachPoint(&q, [&](PanCropPoint& p) {
    p.x = static_cast<float>(px + (p.x - px) * static_cast<double>(sx));
    p.y = static_cast<float>(py + (p.y - py) * static_cast<double>(sy));
  });
  *dst = q;
}

void PanCropQuad_GetBounds(PanCropQuad* dst, const PanCropQuad* src) {
  float minX = 1000000.0f, minY = 1000000.0f, maxX = -1000000.0f, maxY = -1000000.0f;
  for (const PanCropPoint& p : src->corner) {
    if (p.x <= minX) minX = p.x;
    if (p.x >= maxX) maxX = p.x;
    if (p.y <= minY) minY = p.y;
    if (p.y >= maxY) maxY = p.y;
  }
  // Centre and angle stay those of src, so a box made from a turned quad still carries a non-zero
  // angle.
  PanCropQuad q = *src;
  q.corner[0].x = minX, q.corner[0].y = minY;
  q.corner[1].x = maxX, q.corner[1].y = minY;
  q.corner[2].x = maxX, q.corner[2].y = maxY;
  q.corner[3].x = minX, q.corner[3].y = maxY;
  *dst = q;
}

void PanCropQuad_GetCentre(float* x, float* y, float* z, const PanCropQuad* q) {
  *x = static_cast<float>((static_cast<double>(q->corner[0].x) + q->corner[2].x) / 2);
  *y = static_cast<float>((static_cast<double>(q->corner[0].y) + q->corner[2].y) / 2);
  *z = static_cast<float>((static_cast<double>(q->corner[0].z) + q->corner[2].z) / 2);
}

namespace {
float Extent(const PanCropQuad* q, bool yAxis) {
  // With no rotation one edge gives the size; fabs covers quads mirrored by a negative scale.
  if (q->angle == 0.0) {
    const PanCropPoint& a = q->corner[0];
    const PanCropPoint& b = q->corner[yAxis ? 3 : 1];
    return static_cast<float>(std::fabs(yAxis ? static_cast<double>(b.y) - a.y : static_cast<double>(b.x) - a.x));
  }
  // A turned quad yields the extent of its bounding box, not its side: a 10 by 10 square at 45
  // degrees measures about 14.14.
  double lo = 1e10, hi = -1e10;
  for (const PanCropPoint& p : q->corner) {
    double v = yAxis ? p.y : p.x;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  return static_cast<float>(std::fabs(hi - lo));
}
}  // namespace

float PanCropQuad_GetWidth(const PanCropQuad* q) { return Extent(q, false); }
float PanCropQuad_GetHeight(const PanCropQuad* q) { return Extent(q, true); }
