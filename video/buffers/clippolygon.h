// Clipping a polygon against planes: the layer preparation's and the scene
// pruning's polygons, and the planes along a polygon's edges.
#pragma once

#include <cstdint>

constexpr int kClipPolygonMaxVertices = 36;
constexpr int kClipVertexFloats = 7;  // x, y, z and four attributes

// A polygon of up to 36 vertices (1,016 bytes).
struct ClipPolygon {
  float vertices[kClipPolygonMaxVertices][kClipVertexFloats];
  int32_t count;
  int32_t reserved;
};
static_assert(sizeof(ClipPolygon) == 1016, "clip polygon record");

// A point p is inside when dot(normal, p) >= d.
struct ClipPlane {
  float d;
  float normal[3];
};

// Sutherland-Hodgman clip of the polygon by the plane into out (which may
// not be the input). A vertex on the plane is inside and adds no duplicate.
// 1 when more than 2 vertices remain; 0 otherwise, also when the result would
// pass 36 vertices (out is then empty).
int Polygon_ClipToPlane(ClipPolygon* out, const ClipPolygon* polygon, const ClipPlane* plane);
// Clips by the planes in order, stopping as soon as 2 vertices or fewer remain.
int Polygon_ClipToPlanes(ClipPolygon* polygon, const ClipPlane* planes, int count);
// One plane per edge bounding the outline seen along z (normal: the unit
// normal of the edge vector and (0, 0, -1)); edges of zero length give none.
// out holds room for the polygon's vertex count. The number of planes.
int Polygon_EdgePlanes(ClipPlane* out, const ClipPolygon* polygon);
