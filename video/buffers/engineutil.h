// Small routines the layer preparation, the compositor and the event frame
// server share: polygon clipping against planes, the fill around a fitted
// picture with soft edges, red-eye correction of marked rectangles and the
// pass-kind question.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

class CImageBuffer;
class CImageBufferPool;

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

// 16,384 units of 18.14 fixed point per pixel.
constexpr int32_t kFixedOnePixel = 1 << 14;
// Fills the frame around the picture rectangle (18.14, top measured from the
// first row shown) within the clip region (18.14; null: the whole frame)
// with the colour (blue, green, red, alpha). With outer rounding the
// picture's bounds round outward and the rows and columns it covers only in
// part are moved toward the fill colour by their uncovered fraction; without
// it they round inward and those rows and columns are filled. 1 when anything changed.
int Frame_FillOutsideRect(const BITMAPINFOHEADER* header, void* pixels, int stride, const RECT* picture,
                          const RECT* region, const float colour[4], int outerRounding);

// Corrects the red eyes of the rectangle list (tQZLIST of RECTs in media
// pixels; all-zero records are skipped) in the frame: the buffer is made
// writable in the pixel type and gamma, each rectangle is moved by the offset
// and scaled from the media size to the frame size, and the ellipse in it is
// corrected with strength 0.2. The writable buffer (the caller's use passes
// to it), or null when it cannot be had.
CImageBuffer* RedEye_ApplyToFrame(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType, double gamma,
                                  const SIZE* mediaSize, const SIZE* frameSize, const POINT* offset,
                                  const tQZLIST* rectangles, int quality);

// 1 for the two field passes (kinds 2 and 3).
int PassKind_IsField(int passKind);
