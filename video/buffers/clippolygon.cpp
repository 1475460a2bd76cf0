/*
 * Cuts polygons by half-spaces. Polygon_ClipToPlane walks the edges in order, keeping inside
 * vertices and adding crossing points; Polygon_ClipToPlanes chains it over several planes, and
 * Polygon_EdgePlanes turns a polygon's outline into planes of the same form. Side tests and
 * interpolation run in double, while vertices are stored as float.
 */
#include "video/buffers/clippolygon.h"

#include <cmath>
#include <cstring>

#include "kernel/maths/qzvector3d.h"

namespace {

double PlaneDot(const ClipPlane& plane, const float* v) {
  return double(plane.normal[0]) * v[0] + double(plane.normal[1]) * v[1] + double(plane.normal[2]) * v[2];
}

}  // namespace

int Polygon_ClipToPlane(ClipPolygon* out, const ClipPolygon* polygon, const ClipPlane* plane) {
  out->count = 0;
  const int n = polygon->count;
  if (n < 3 || n > kClipPolygonMaxVertices) return 0;
  const double d = plane->d;
  int count = 0;
  auto emit = [&](const float* v) {
    // The count is local and out->count stays 0 until the end, so running out of room leaves out
    // empty.
    if (count == kClipPolygonMaxVertices) return false;
    std::memcpy(out->vertices[count++], v, sizeof(float) * kClipVertexFloats);
    return true;
  };
  for (int i = 0; i < n; ++i) {
    const float* a = polygon->vertices[i];
    const float* b = polygon->vertices[(i + 1) % n];
    const double da = PlaneDot(*plane, a), db = PlaneDot(*plane, b);
    const bool aInside = da >= d, bInside = db >= d;
    if (aInside && !emit(a)) return 0;
    // A crossing adds its point unless that point is a vertex already kept.
    if (aInside != bInside && da != d && db != d) {
      // Position and attributes are interpolated alike. With d = 0, da = -1 and db = 3, t is 1 /
      // 4, a quarter of the way from a to b.
      const double t = (d - da) / (db - da);
      float v[kClipVertexFloats];
      for (int c = 0; c < kClipVertexFloats; ++c) v[c] = static_cast<float>(a[c] + (double(b[c]) - a[c]) * t);
      if (!emit(v)) {
        out->count = 0;
        return 0;
      }
    }
  }
  // Equal neighbours (a degenerate polygon's crossings meet) are one vertex.
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    // Compares bytes, so vertices merge only when position and attributes are all identical.
    if (kept > 0 && std::memcmp(out->vertices[kept - 1], out->vertices[i], sizeof(out->vertices[i])) == 0) continue;
    if (kept != i) std::memcpy(out->vertices[kept], out->vertices[i], sizeof(out->vertices[i]));
    ++kept;
  }
  while (kept > 1 && std::memcmp(out->vertices[kept - 1], out->vertices[0], sizeof(out->vertices[0])) == 0) --kept;
  out->count = kept;
  return kept > 2 ? 1 : 0;
}

int Polygon_ClipToPlanes(ClipPolygon* polygon, const ClipPlane* planes, int count) {
  if (polygon->count < 3) return 0;
  // Two buffers swap roles because a clip's output may not be its input. The last result is copied
  // back even when too few vertices remain.
  ClipPolygon work[2];
  std::memcpy(&work[0], polygon, sizeof(ClipPolygon));
  int current = 0;
  for (int i = 0; i < count; ++i) {
    Polygon_ClipToPlane(&work[1 - current], &work[current], &planes[i]);
    current = 1 - current;
    if (work[current].count <= 2) break;
  }
  std::memcpy(polygon, &work[current], sizeof(ClipPolygon));
  return polygon->count > 2 ? 1 : 0;
}

int Polygon_EdgePlanes(ClipPlane* out, const ClipPolygon* polygon) {
  const int n = polygon->count;
  if (n < 2 || n > kClipPolygonMaxVertices) return 0;
  int planes = 0;
  for (int i = 0; i < n; ++i) {
    const float* a = polygon->vertices[i];
    const float* b = polygon->vertices[(i + 1) % n];
    const QZVECTOR3F edge{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    QZVECTOR3F normal;
    if (!QzVector3DUnitNormal(&normal, edge, QZVECTOR3F{0.0f, 0.0f, -1.0f})) continue;
    // Advances only for usable edges, so out is packed and a plane's index need not match its
    // edge's.
    ClipPlane& plane = out[planes++];
    plane.normal[0] = normal.x;
    plane.normal[1] = normal.y;
    plane.normal[2] = normal.z;
    // The normal is perpendicular to the edge, so d taken at a puts b on the plane too.
    plane.d = QzVector3D_Dot(QZVECTOR3F{a[0], a[1], a[2]}, normal);
  }
  return planes;
}
