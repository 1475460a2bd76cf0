/*
 * Clips polygons against half-spaces, paints the part of a frame that a fitted picture leaves
 * open, and corrects red eyes in marked rectangles. Polygon_EdgePlanes turns an outline into
 * planes of the kind Polygon_ClipToPlanes takes, and that one runs Polygon_ClipToPlane plane by
 * plane over two work polygons. The frame fill computes in whole pixels counted from the first row
 * shown and turns them into memory rows just before it calls the DIB kernels. The red-eye pass
 * first gets a writable buffer from the pool, so a caller must go on with the returned pointer. No
 * state is kept between calls.
 */
#include "video/buffers/engineutil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kernel/dib/qzdibfill.h"
#include "kernel/dib/qzredeye.h"
#include "kernel/maths/qzvector3d.h"
#include "kernel/dib/qzdibops.h"
#include "video/buffers/imagebufferpool.h"

namespace {

constexpr double kRedEyeStrength = 0.2;
constexpr DWORD kEngInEuTILFillMode = 3;

// Sums in double so that the inside tests and the crossing fraction in Polygon_ClipToPlane lose
// little to float rounding. Just the first three floats of a vertex take part.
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
  // Appends one vertex, or returns false once 36 are stored. The callers below then give up, and
  // out->count is still 0 because the real count is written only at the end.
  auto emit = [&](const float* v) {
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
      // t is the crossing's place on the way from a to b: with d = 0, da = 1 and db = -1 it is (0
      // - 1) / (-1 - 1) = 0.5, the midpoint. The divisor cannot be zero, since the two ends lie on
      // different sides. All seven floats are interpolated, so the attributes follow the position.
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
  // The comparison is bitwise over all seven floats: two vertices at one position with different
  // attributes both stay. The loop after this one compares the last vertex with the first, because
  // the outline is closed.
  for (int i = 0; i < count; ++i) {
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
  // The two buffers swap roles after each plane, because a clip's output may not be its input. The
  // caller's polygon is overwritten with the last result even when 0 is returned.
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
    // A skipped edge does not advance planes, so out is filled without gaps and a plane's index
    // need not equal its edge's index.
    if (!QzVector3DUnitNormal(&normal, edge, QZVECTOR3F{0.0f, 0.0f, -1.0f})) continue;
    ClipPlane& plane = out[planes++];
    plane.normal[0] = normal.x;
    plane.normal[1] = normal.y;
    plane.normal[2] = normal.z;
    // Taking d from the edge's own start vertex puts the plane through the edge.
    plane.d = QzVector3D_Dot(QZVECTOR3F{a[0], a[1], a[2]}, normal);
  }
  return planes;
}

namespace {

// Integer division would round toward zero and turn -1 into pixel 0; floor gives -1. A value of
// 24,576 (1.5 pixels) floors to 1 and ceils to 2.
int32_t FloorPixel(int32_t fixed) { return static_cast<int32_t>(std::floor(fixed / double(kFixedOnePixel))); }
int32_t CeilPixel(int32_t fixed) { return static_cast<int32_t>(std::ceil(fixed / double(kFixedOnePixel))); }

struct FrameRows {
  const BITMAPINFOHEADER* header;
  void* pixels;
  int stride;
  int height;
  bool bottomUp;
  // Rows counted from the first shown to the kernel's rows in memory order.
  RECT ToMemory(LONG left, LONG top, LONG right, LONG bottom) const {
    if (!bottomUp) return RECT{left, top, right, bottom};
    // With 100 rows, shown rows 10 to 30 become memory rows 70 to 90. Top and bottom trade places
    // so that the rectangle stays upright.
    return RECT{left, height - bottom, right, height - top};
  }
};

}  // namespace

int Frame_FillOutsideRect(const BITMAPINFOHEADER* header, void* pixels, int stride, const RECT* picture,
                          const RECT* region, const float colour[4], int outerRounding) {
  if (!header || !picture || !colour) return 0;
  const int32_t width = header->biWidth, height = std::abs(header->biHeight);
  if (width <= 0 || height <= 0) return 0;
  FrameRows frame{header, pixels, stride, height, header->biHeight > 0};
  // The 32-bit products hold for frame sides up to 131,071 pixels.
  const RECT whole{0, 0, width * kFixedOnePixel, height * kFixedOnePixel};
  const RECT& clip = region ? *region : whole;
  // The region in whole pixels, every pixel it touches, within the frame.
  const LONG rl = std::clamp<LONG>(FloorPixel(clip.left), 0, width);
  const LONG rt = std::clamp<LONG>(FloorPixel(clip.top), 0, height);
  // The lower bound is the left edge already clamped, so a reversed region shrinks to nothing and
  // the test below ends the call.
  const LONG rr = std::clamp<LONG>(CeilPixel(clip.right), rl, width);
  const LONG rb = std::clamp<LONG>(CeilPixel(clip.bottom), rt, height);
  if (rr <= rl || rb <= rt) return 0;
  LONG l, t, r, b;
  if (outerRounding) {
    l = FloorPixel(picture->left);
    t = FloorPixel(picture->top);
    r = CeilPixel(picture->right);
    b = CeilPixel(picture->bottom);
  } else {
    l = CeilPixel(picture->left);
    t = CeilPixel(picture->top);
    r = FloorPixel(picture->right);
    b = FloorPixel(picture->bottom);
  }
  int changed = 0;
  auto fade = [&](LONG x0, LONG y0, LONG x1, LONG y1, double uncovered) {
    x0 = std::max(x0, rl), x1 = std::min(x1, rr), y0 = std::max(y0, rt), y1 = std::min(y1, rb);
    // A picture edge that falls exactly on a pixel boundary leaves nothing uncovered, and its row
    // or column is not touched.
    if (x1 <= x0 || y1 <= y0 || !(uncovered > 0.0)) return;
    const RECT rect = frame.ToMemory(x0, y0, x1, y1);
    if (SUCCEEDED(QzDibFadeToColor(header, pixels, &rect, stride, colour, static_cast<float>(uncovered), kEngInEuTILFillMode)))
      changed = 1;
  };
  auto fill = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
    x0 = std::max(x0, rl), x1 = std::min(x1, rr), y0 = std::max(y0, rt), y1 = std::min(y1, rb);
    if (x1 <= x0 || y1 <= y0) return;
    const RECT rect = frame.ToMemory(x0, y0, x1, y1);
    if (SUCCEEDED(QzDibFillRect(header, pixels, &rect, stride, colour, kEngInEuTILFillMode))) changed = 1;
  };
  if (outerRounding && r > l && b > t) {
    // Edge rows and columns the picture covers in part take the fill colour
    // by the part it leaves uncovered; a picture within one row or column
    // leaves what its two edges leave together.
    const double one = kFixedOnePixel;
    // A left edge at 1.25 pixels (20,480) gives l = 1 and left = 0.25, so column 1 moves a quarter
    // of the way to the fill colour.
    const double top = (picture->top - t * one) / one, bottom = (b * one - picture->bottom) / one;
    const double left = (picture->left - l * one) / one, right = (r * one - picture->right) / one;
    // A picture from row 2.25 to row 2.75 has t = 2 and b = 3: its single row gets one fade of
    // 0.25 + 0.25 = 0.5.
    if (b - t == 1) {
      fade(l, t, r, b, top + bottom);
    } else {
      fade(l, t, r, t + 1, top);
      fade(l, b - 1, r, b, bottom);
    }
    if (r - l == 1) {
      fade(l, t, r, b, left + right);
    } else {
      fade(l, t, l + 1, b, left);
      fade(r - 1, t, r, b, right);
    }
  }
  fill(rl, rt, rr, std::min(t, rb));       // above
  fill(rl, std::max(b, rt), rr, rb);       // below
  fill(rl, t, std::min(l, rr), b);         // left
  fill(std::max(r, rl), t, rr, b);         // right
  return changed;
}

CImageBuffer* RedEye_ApplyToFrame(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType, double gamma,
                                  const SIZE* mediaSize, const SIZE* frameSize, const POINT* offset,
                                  const tQZLIST* rectangles, int /*quality*/) {
  if (!buffer || !pool) return buffer;
  // Done before the checks for rectangles and sizes, so the caller gets the buffer in the
  // requested type and gamma even when there is nothing to correct.
  CImageBuffer* writable = pool->MakeWritable(buffer, pixelType, gamma, kEngInEuTILFillMode, 0);
  if (!writable || !rectangles || !mediaSize || !frameSize) return writable;
  const POINT origin = offset ? *offset : POINT{0, 0};
  const bool transform = mediaSize->cx != frameSize->cx || mediaSize->cy != frameSize->cy || origin.x || origin.y;
  const BITMAPINFOHEADER* header = writable->GetHeader();
  const RECT frame{0, 0, header->biWidth, std::abs(header->biHeight)};
  const bool bottomUp = header->biHeight > 0;
  BYTE* firstShown = writable->GetData(bottomUp ? 1 : 0);
  if (!firstShown) return writable;
  const int stride = writable->GetStride(bottomUp ? 1 : 0);
  for (int i = 0; i < rectangles->count; ++i) {
    RECT rect = *QzList_Item<RECT>(rectangles, i);
    if (!rect.left && !rect.top && !rect.right && !rect.bottom) continue;
    if (transform && mediaSize->cx > 0 && mediaSize->cy > 0) {
      // The offset is in media pixels and comes off before scaling: with an offset of 100, a media
      // width of 1920 and a frame width of 960, left 300 becomes (300 - 100) * 960 / 1920 = 100.
      // MulDiv multiplies in 64 bits and rounds to the nearest pixel.
      rect.left = MulDiv(rect.left - origin.x, frameSize->cx, mediaSize->cx);
      rect.right = MulDiv(rect.right - origin.x, frameSize->cx, mediaSize->cx);
      rect.top = MulDiv(rect.top - origin.y, frameSize->cy, mediaSize->cy);
      rect.bottom = MulDiv(rect.bottom - origin.y, frameSize->cy, mediaSize->cy);
    }
    RECT inside;
    // The overlap is only tested. The kernel gets the whole rectangle, because the ellipse is
    // fitted to it and a clipped one would change the ellipse's shape.
    if (!IntersectRect(&inside, &rect, &frame)) continue;
    Dib_ReduceRedEye(header, firstShown, stride, &rect, writable->GetPixelType(), kRedEyeStrength);
  }
  return writable;
}

int PassKind_IsField(int passKind) { return passKind == 2 || passKind == 3 ? 1 : 0; }
