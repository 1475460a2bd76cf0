/*
 * Evaluates an event's position and mask keyframes at a time and morphs mask paths between two
 * shapes. Position evaluation finds the neighbouring keyframes, blends them in square pixels with
 * their rotations taken out, then moves the pivot onto a smoothed path. Mask evaluation copies the
 * earlier mask and passes the copy down through Mask_Interpolate, Path_Interpolate and
 * Anchor_Interpolate, which change it in place. Both evaluations hold the project's read lock
 * while they use the keyframe lists.
 */
#include "motion/pancrop/pancropeval.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/base/qzlist.h"
#include "model/core/event.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "motion/trackmotion/keyframecurve.h"

namespace {

// Below this a cosine or sine counts as zero, so that quarter turns are exact.
constexpr double kSnap = 1e-6;
// A size read back from a float quad this close to the source size becomes the source size.
constexpr double kFrameSnap = 0.001;
// A handle this close to its point on both axes counts as absent.
constexpr double kHandleMissing = 0.001;
constexpr double kPi = 3.141592653589793;

// The cosine of a quarter turn comes out near 6e-17 rather than 0. Snapping it to 0 and the sine
// to 1 or -1 keeps the corners of an upright box free of rounding noise.
void SnappedCosSin(double angle, double* c, double* s) {
  *c = std::cos(angle), *s = std::sin(angle);
  if (std::fabs(*c) < kSnap) *c = 0, *s = *s < 0 ? -1 : 1;
  else if (std::fabs(*s) < kSnap) *s = 0, *c = *c < 0 ? -1 : 1;
}

// Null when a link from the record to its event, track or project is missing; ReadLock then takes
// no lock.
QZPROJECT* PanCropEvalProjectOf(const PanCropData* data) {
  return data && data->owner && data->owner->track ? data->owner->track->project : nullptr;
}

// Holds the project's read lock for a scope, so that early returns release it too. The project
// found at the start is kept, so the unlock goes to the one that was locked.
class ReadLock {
 public:
  explicit ReadLock(const PanCropData* data) : project_(PanCropEvalProjectOf(data)) {
    if (project_) Project_Lock(project_, QZLOCK_READ);
  }
  ~ReadLock() {
    if (project_) Project_Unlock(project_, QZLOCK_READ);
  }
  // A copy would unlock the project a second time.
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

 private:
  QZPROJECT* project_;
};

double Lerp(double a, double b, double f) { return a + f * (b - a); }
MaskPoint LerpP(const MaskPoint& a, const MaskPoint& b, double f) { return {Lerp(a.x, b.x, f), Lerp(a.y, b.y, f)}; }

// The pivot's path through every position keyframe: a cubic Hermite whose
// tangent at each keyframe blends the chord (smoothness 0: straight lines)
// with the neighbours' direction (smoothness 1), each segment's parameter
// shaped by its curve type.
bool SmoothedPivot(const tQZLIST* list, double aspect, int64_t t, double* px, double* py) {
  const int n = list->count;
  int i = -1;
  for (int k = 0; k + 1 < n; ++k) {
    const auto* a = QzList_Item<PanCropPositionKeyframe>(list, k);
    const auto* b = QzList_Item<PanCropPositionKeyframe>(list, k + 1);
    // A segment includes its start and excludes its end, so the last keyframe's time belongs to
    // none and two keyframes at the same time form none.
    if (a->header.time <= t && t < b->header.time) i = k;
  }
  if (i < 0) return false;
  // The curve is built in square pixels: x is stretched by the aspect here and divided by it at
  // the end. An aspect of 0 means no stretch.
  const double ax = aspect == 0 || aspect == 1 ? 1.0 : aspect;
  auto at = [&](int k, double* x, double* y, double* tension, double* time) {
    // Indexes before the first or past the last keyframe repeat the end one; the checks on i below
    // then keep the plain chord there.
    k = std::clamp(k, 0, n - 1);
    const auto* key = QzList_Item<PanCropPositionKeyframe>(list, k);
    *x = key->pivotX * ax, *y = key->pivotY, *tension = std::clamp(key->smoothness, 0.0, 1.0);
    *time = static_cast<double>(key->header.time);
  };
  double x0, y0, z0, t0, x1, y1, z1, t1, xb, yb, zb, tb, xa, ya, za, ta;
  at(i, &x0, &y0, &z0, &t0);
  at(i + 1, &x1, &y1, &z1, &t1);
  at(i - 1, &xb, &yb, &zb, &tb);
  at(i + 2, &xa, &ya, &za, &ta);
  const double dx = x1 - x0, dy = y1 - y0, span = t1 - t0;
  // Neighbour directions, in units of this segment's span.
  double c0x = dx, c0y = dy, c1x = dx, c1y = dy;
  // With times 0, 10, 20 and x at 0, 10, 40, the segment from 10 to 20 has the chord 30 and the
  // neighbour direction (40 - 0) * 10 / 20 = 20. A smoothness of 0.5 gives the tangent 25.
  if (i > 0 && t1 > tb) c0x = (x1 - xb) * span / (t1 - tb), c0y = (y1 - yb) * span / (t1 - tb);
  if (i + 2 < n && ta > t0) c1x = (xa - x0) * span / (ta - t0), c1y = (ya - y0) * span / (ta - t0);
  const double m0x = Lerp(dx, c0x, z0), m0y = Lerp(dy, c0y, z0), m1x = Lerp(dx, c1x, z1), m1y = Lerp(dy, c1y, z1);
  const auto* key = QzList_Item<PanCropPositionKeyframe>(list, i);
  const double s = KeyframeCurve_Between(t, key->header.time,
                                         QzList_Item<PanCropPositionKeyframe>(list, i + 1)->header.time - key->header.time,
                                         key->header.curveType);
  const double s2 = s * s, s3 = s2 * s;
  // The Hermite weights. When both tangents equal the chord the sum reduces to x0 + s * dx, a
  // straight line.
  const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  *px = (h00 * x0 + h10 * m0x + h01 * x1 + h11 * m1x) / ax;
  *py = h00 * y0 + h10 * m0y + h01 * y1 + h11 * m1y;
  return true;
}

}  // namespace

// ---- Keyframe geometry ----

void PanCropKeyframe_GetCorners(const PanCropPositionKeyframe* k, double corners[4][2]) {
  // The corners run round the box so that 0 to 1 follows the width and 0 to 3 the height, an order
  // PanCropKeyframe_FromQuad relies on. For centre (100, 50), size 40 by 20 and a quarter turn,
  // corner 0 is (110, 30).
  double c, s;
  SnappedCosSin(k->rotation, &c, &s);
  const double hw = k->width / 2, hh = k->height / 2;
  const double sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 4; ++i) {
    double x = sx[i] * hw, y = sy[i] * hh;
    corners[i][0] = k->centreX + c * x - s * y;
    corners[i][1] = k->centreY + s * x + c * y;
  }
}

void PanCropKeyframe_ToQuad(const PanCropPositionKeyframe* k, PanCropQuad* quad) {
  *quad = PanCropQuad{};
  double corners[4][2];
  PanCropKeyframe_GetCorners(k, corners);
  for (int i = 0; i < 4; ++i)
    quad->corner[i] = {static_cast<float>(corners[i][0]), static_cast<float>(corners[i][1]), 0.0f, 1.0f};
  // The quad's `centre` carries the pivot, not the middle of the box; PanCropKeyframe_FromQuad
  // reads it back the same way.
  quad->centre = {static_cast<float>(k->pivotX), static_cast<float>(k->pivotY), 0.0f, 1.0f};
  quad->angle = k->rotation;
}

void PanCropKeyframe_ToQuadWithAspect(const PanCropPositionKeyframe* k, PanCropQuad* quad, double a) {
  // Without a rotation, stretching x and shrinking it again would cancel out, so the plain
  // conversion does.
  if (a == 0 || a == 1 || k->rotation == 0) {
    PanCropKeyframe_ToQuad(k, quad);
    return;
  }
  // Turning has to happen in square pixels or the box would shear. A copy is stretched, turned
  // into corners, and the quad is then squeezed back about the origin; `k` keeps its values.
  PanCropPositionKeyframe square = *k;
  PanCropKeyframe_MultiplyX(&square, a);
  PanCropKeyframe_ToQuad(&square, quad);
  const float origin[2] = {0, 0};
  PanCropQuad_Scale(quad, quad, origin, static_cast<float>(1.0 / a), 1.0f);
}

void PanCropKeyframe_FromQuad(PanCropPositionKeyframe* k, const PanCropQuad* quad, int frameWidth, int frameHeight) {
  k->pivotX = quad->centre.x, k->pivotY = quad->centre.y;
  k->rotation = quad->angle;
  PanCropQuad turned;
  // Turning the quad back by its angle makes the box upright, so its sides can be compared along x
  // and y.
  PanCropQuad_Rotate(&turned, quad, -quad->angle, nullptr);
  float cx, cy, cz;
  PanCropQuad_GetCentre(&cx, &cy, &cz, quad);
  k->centreX = cx, k->centreY = cy;
  double w = PanCropQuad_GetWidth(&turned), h = PanCropQuad_GetHeight(&turned);
  // Undoes float rounding: 1919.9996 against a source width of 1920 becomes 1920. This comes
  // before the signs are set, since it compares with a positive size.
  if (std::fabs(w - frameWidth) < kFrameSnap) w = frameWidth;
  if (std::fabs(h - frameHeight) < kFrameSnap) h = frameHeight;
  // A corner 1 that does not lie to the right of corner 0 means a mirrored box, kept as a negative
  // width; the height works the same way.
  if (!(turned.corner[1].x > turned.corner[0].x)) w = -w;
  if (!(turned.corner[3].y > turned.corner[0].y)) h = -h;
  k->width = w, k->height = h;
}

// Swings the centre round the pivot and adds to the rotation. The sum is not wrapped, so several
// full turns survive. With the pivot at the origin and the centre at (10, 0), a quarter turn puts
// the centre at (0, 10).
void PanCropKeyframe_Rotate(PanCropPositionKeyframe* k, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  double dx = k->centreX - k->pivotX, dy = k->centreY - k->pivotY;
  k->centreX = k->pivotX + c * dx - s * dy;
  k->centreY = k->pivotY + s * dx + c * dy;
  k->rotation += angle;
}

// Factors 0 and 1 leave the keyframe alone here and in PanCropKeyframe_DivideX, so the pair undo
// each other and an aspect of 0 causes no division by zero.
void PanCropKeyframe_MultiplyX(PanCropPositionKeyframe* k, double f) {
  if (f == 0 || f == 1) return;
  k->width *= f, k->centreX *= f, k->pivotX *= f;
}

void PanCropKeyframe_DivideX(PanCropPositionKeyframe* k, double f) {
  if (f == 0 || f == 1) return;
  k->width /= f, k->centreX /= f, k->pivotX /= f;
}

// Scales about the origin, so the pivot moves along with the centre.
void PanCropKeyframe_Scale(PanCropPositionKeyframe* k, double sx, double sy) {
  k->width *= sx, k->centreX *= sx, k->pivotX *= sx;
  k->height *= sy, k->centreY *= sy, k->pivotY *= sy;
}

// ---- Evaluation ----

HRESULT PanCropData_EvaluateAt(const PanCropData* data, int64_t t, int* index, int* exactOut,
                               PanCropPositionKeyframe* result) {
  if (!data || !result) return E_POINTER;
  ReadLock lock(data);
  const tQZLIST* list = data->positionKeyframes;
  if (!list) {
    // An absent row returns before the time is set at the end, so the result keeps the time -1.
    PanCropKeyframe_Init(result, 0, 0, -1);
    if (index) *index = -1;
    if (exactOut) *exactOut = 0;
    return QZ_E_PANCROP_NOLIST;
  }
  int prev, next, exact;
  // At an exact hit the keyframe is copied as it is. Before the first or after the last keyframe
  // the nearest one holds.
  int at = PanCropData_FindKeyframe(list, t, &prev, &next, &exact);
  if (index) *index = at;
  if (exactOut) *exactOut = exact;
  HRESULT hr = S_OK;
  if (exact) *result = *QzList_Item<PanCropPositionKeyframe>(list, at);
  else if (prev >= 0 && next < 0) *result = *QzList_Item<PanCropPositionKeyframe>(list, prev);
  else if (prev < 0 && next >= 0) *result = *QzList_Item<PanCropPositionKeyframe>(list, next);
  else if (prev < 0 && next < 0) {
    PanCropKeyframe_Init(result, data->sourceWidth, data->sourceHeight, t);
    // A success code other than S_OK: the row exists but is empty, and the result is built from
    // the source size.
    hr = 1;
  } else {
    const double aspect = data->sourcePixelAspect;
    PanCropPositionKeyframe a = *QzList_Item<PanCropPositionKeyframe>(list, prev);
    PanCropPositionKeyframe b = *QzList_Item<PanCropPositionKeyframe>(list, next);
    PanCropKeyframe_MultiplyX(&a, aspect);
    PanCropKeyframe_MultiplyX(&b, aspect);
    // The earlier keyframe's curve type shapes the whole segment.
    const double f = KeyframeCurve_Between(t, a.header.time, b.header.time - a.header.time, a.header.curveType);
    PanCropPositionKeyframe r = a;
    // Has to be read before the two turns below, which bring the rotations of `a` and `b` to zero.
    const double theta = Lerp(a.rotation, b.rotation, f);
    r.width = Lerp(a.width, b.width, f), r.height = Lerp(a.height, b.height, f);
    r.pivotX = Lerp(a.pivotX, b.pivotX, f), r.pivotY = Lerp(a.pivotY, b.pivotY, f);
    r.smoothness = Lerp(a.smoothness, b.smoothness, f);
    // Centres are blended with both boxes turned upright about their own pivots. With the pivot at
    // the origin and the centre going from (10, 0) to (-10, 0) over half a turn, a plain blend
    // would pass through the pivot; here both upright centres are (10, 0), and the turn puts the
    // midpoint at (0, 10).
    PanCropKeyframe_Rotate(&a, -a.rotation);
    PanCropKeyframe_Rotate(&b, -b.rotation);
    r.centreX = Lerp(a.centreX, b.centreX, f), r.centreY = Lerp(a.centreY, b.centreY, f);
    // PanCropKeyframe_Rotate adds its angle, so starting from 0 the rotation ends at `theta`.
    r.rotation = 0;
    PanCropKeyframe_Rotate(&r, theta);
    double px, py;
    if (SmoothedPivot(list, aspect, t, &px, &py)) {
      // The path comes back in source pixels while `r` is still stretched, so x is stretched again
      // to match.
      if (aspect != 0 && aspect != 1) px *= aspect;
      // The centre takes the same shift as the pivot, so the box keeps its place relative to it.
      r.centreX += px - r.pivotX, r.centreY += py - r.pivotY;
      r.pivotX = px, r.pivotY = py;
    }
    PanCropKeyframe_DivideX(&r, aspect);
    *result = r;
  }
  result->header.time = t;
  return hr;
}

HRESULT PanCropData_GetMaskAt(const PanCropData* data, int64_t t, Mask* reuseMask, PanCropMaskKeyframe* result,
                              int* index, int* exactOut) {
  if (!data || !result) return E_POINTER;
  ReadLock lock(data);
  const tQZLIST* list = data->maskKeyframes;
  // Gives failures one shape: an empty result with the time -1, index -1 and no exact hit.
  auto unset = [&](HRESULT hr) {
    PanCropMaskKeyframe_InitEmpty(result, -1);
    if (index) *index = -1;
    if (exactOut) *exactOut = 0;
    return hr;
  };
  if (!list) return unset(QZ_E_PANCROP_NOLIST);
  int prev, next, exact;
  int at = PanCropData_FindKeyframe(list, t, &prev, &next, &exact);
  if (index) *index = at;
  if (exactOut) *exactOut = exact;
  if (prev < 0 && next < 0) {
    PanCropMaskKeyframe_InitEmpty(result, t);
    // An empty row is not a failure: the result is an empty keyframe at `t`.
    return 1;
  }
  // The result gets its own mask, never the list's: the caller's `reuseMask` filled with the
  // source, or a new clone. A null return for a non-null source means the copy failed.
  auto copyMask = [&](const Mask* source) -> Mask* {
    if (!source) return nullptr;
    if (reuseMask) return reuseMask->CopyFrom(*source) ? reuseMask : nullptr;
    return source->Clone();
  };
  const PanCropMaskKeyframe* p = prev >= 0 ? QzList_Item<PanCropMaskKeyframe>(list, prev) : nullptr;
  const PanCropMaskKeyframe* n = next >= 0 ? QzList_Item<PanCropMaskKeyframe>(list, next) : nullptr;
  const PanCropMaskKeyframe* source;
  if (!exact && p && n && p->mask && n->mask) {
    *result = *p;
    // The structure copy above brought along the pointer to the list's mask. It must be replaced
    // before the interpolation writes through it, or the stored keyframe would change.
    result->mask = copyMask(p->mask);
    if (!result->mask) return unset(E_OUTOFMEMORY);
    Mask_Interpolate(KeyframeCurve_Between(t, p->header.time, n->header.time - p->header.time, p->header.curveType),
                     result->mask, n->mask);
    result->header.time = t;
    return S_OK;
  }
  // Without two masks to blend, one keyframe is taken whole: the exact hit, else the next, else
  // the previous.
  source = exact ? QzList_Item<PanCropMaskKeyframe>(list, at) : (n ? n : p);
  *result = *source;
  // A source without a mask gives a null mask, and `reuseMask` is then left untouched.
  result->mask = nullptr;
  if (source->mask && !(result->mask = copyMask(source->mask))) return unset(E_OUTOFMEMORY);
  result->header.time = t;
  return S_OK;
}

// ---- Morphing ----

namespace {

bool Missing(const MaskPoint& handle, const MaskPoint& point) {
  return std::fabs(handle.x - point.x) < kHandleMissing && std::fabs(handle.y - point.y) < kHandleMissing;
}

// Brings an angle difference into the range above -pi up to pi, the shorter way round: 3.5 becomes
// about -2.78.
double Wrap(double d) {
  while (d > kPi) d -= 2 * kPi;
  while (d <= -kPi) d += 2 * kPi;
  return d;
}

// Polar form of a handle: the direction from the handle to the point and the distance.
void Polar(const MaskPoint& handle, const MaskPoint& point, double* angle, double* distance) {
  *angle = std::atan2(point.y - handle.y, point.x - handle.x);
  *distance = std::hypot(point.x - handle.x, point.y - handle.y);
}

// Undoes `Polar`, whose angle runs from the handle to the point, hence the subtraction. For the
// point (10, 0), angle 0 and distance 6 the handle is (4, 0).
MaskPoint FromPolar(const MaskPoint& point, double angle, double distance) {
  return {point.x - distance * std::cos(angle), point.y - distance * std::sin(angle)};
}

}  // namespace

// Blends the point in a straight line but turns the handles about it where it can, so that a
// rotating tangent keeps its length. The ends of the range copy an anchor unchanged, with its own
// tangent type.
void Anchor_Interpolate(Anchor* result, const Anchor& from, const Anchor& to, double f) {
  if (f <= 0) {
    result->Set(from.point, from.in, from.out, from.tangentType);
    return;
  }
  if (f >= 1) {
    result->Set(to.point, to.in, to.out, to.tangentType);
    return;
  }
  const MaskPoint point = LerpP(from.point, to.point, f);
  const bool fromInMissing = Missing(from.in, from.point), fromOutMissing = Missing(from.out, from.point);
  const bool toInMissing = Missing(to.in, to.point), toOutMissing = Missing(to.out, to.point);
  // An anchor with both handles on its point counts as having no tangents, whatever its type says.
  const int fromType = from.tangentType == kTangentNone || (fromInMissing && fromOutMissing) ? kTangentNone : from.tangentType;
  const int toType = to.tangentType == kTangentNone || (toInMissing && toOutMissing) ? kTangentNone : to.tangentType;
  if (fromType == kTangentNone && toType == kTangentNone) {
    result->Set(point, point, point, kTangentNone);
    return;
  }
  // With tangents on one side only there is no angle to turn from, so the handles move straight
  // and the type comes from the side that has them.
  if (fromType == kTangentNone || toType == kTangentNone) {
    result->Set(point, LerpP(from.in, to.in, f), LerpP(from.out, to.out, f), fromType == kTangentNone ? toType : fromType);
    return;
  }
  // Split on either side wins, symmetric needs both sides, and other mixtures become locked.
  int type = fromType == kTangentSplit || toType == kTangentSplit ? kTangentSplit
             : (fromType == kTangentSymmetric && toType == kTangentSymmetric ? kTangentSymmetric : kTangentLocked);
  auto handle = [&](const MaskPoint& fh, bool fMissing, const MaskPoint& fOther, const MaskPoint& th, bool tMissing,
                    const MaskPoint& tOther, bool* polar) {
    double fa, fd, ta, td;
    Polar(fh, from.point, &fa, &fd);
    Polar(th, to.point, &ta, &td);
    // A missing handle points away from its partner.
    if (fMissing) Polar(fOther, from.point, &fa, &fd), fa += kPi, fd = 0;
    // The partner's direction plus half a turn, with length 0, lets the handle shrink into or grow
    // out of its point opposite the partner.
    if (tMissing) Polar(tOther, to.point, &ta, &td), ta += kPi, td = 0;
    // Straight movement is used when there is no direction to turn through: both handles missing,
    // one missing opposite a split anchor, or directions less than 0.001 apart.
    bool linear = (fMissing && tMissing) || (fMissing && toType == kTangentSplit) ||
                  (tMissing && fromType == kTangentSplit) || std::fabs(Wrap(ta - fa)) < 0.001;
    *polar = !linear;
    if (linear) return LerpP(fh, th, f);
    // Turns the shorter way. From 3.0 to -3.0 the wrapped difference is 0.28, so halfway lies near
    // 3.14 rather than at 0.
    return FromPolar(point, fa + f * Wrap(ta - fa), Lerp(fd, td, f));
  };
  bool inPolar = false, outPolar = false;
  // `in` is settled first, because a symmetric or locked `out` is derived from it.
  MaskPoint in = handle(from.in, fromInMissing, from.out, to.in, toInMissing, to.out, &inPolar);
  MaskPoint out;
  double fa, fd, ta, td;
  Polar(from.out, from.point, &fa, &fd);
  Polar(to.out, to.point, &ta, &td);
  bool outLinear = (fromOutMissing && toOutMissing) || (fromOutMissing && toType == kTangentSplit) ||
                   (toOutMissing && fromType == kTangentSplit) || std::fabs(Wrap(ta - fa)) < 0.001;
  if (outLinear) out = LerpP(from.out, to.out, f);
  else if (type == kTangentSymmetric) out = {2 * point.x - in.x, 2 * point.y - in.y};
  else if (type == kTangentLocked && inPolar) {
    // A locked `out` lies on the line through `in` and the point, on the far side, but keeps its
    // own blended length.
    double ia, id;
    Polar(in, point, &ia, &id);
    out = FromPolar(point, ia + kPi, Lerp(fd, td, f));
  } else {
    out = handle(from.out, fromOutMissing, from.in, to.out, toOutMissing, to.in, &outPolar);
  }
  result->Set(point, in, out, type);
}

namespace {

// Points on one Bezier segment at increasing parameters, as anchors (point
// and the control points an anchor inserted there gets).
std::vector<Anchor> SplitPoints(const MaskPoint seg[4], const std::vector<double>& params) {
  std::vector<Anchor> out;
  MaskPoint rest[4] = {seg[0], seg[1], seg[2], seg[3]};
  double done = 0;
  for (double t : params) {
    // `rest` is what remains after the last cut, so t is converted to a parameter of that
    // remainder. For 0.25 and 0.5 the second cut is at 0.25 / 0.75, a third of the way. The
    // parameters must not decrease.
    double local = done < 1 ? (t - done) / (1 - done) : 0;
    MaskPoint five[5];
    Bezier_InsertPoint(rest, local, five);
    Anchor a;
    // The middle of the five points is the new anchor; its neighbours become the incoming and
    // outgoing handles.
    a.Set(five[2], five[1], five[3], kTangentLocked);
    out.push_back(a);
    MaskPoint l[4], r[4];
    Bezier_Split(rest, local, l, r);
    std::copy(r, r + 4, rest);
    done = t;
  }
  return out;
}

double SquaredDistance(const MaskPoint& a, const MaskPoint& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// An anchor with both control points on its point and no tangents.
Anchor Collapsed(const Anchor& a) {
  // Keeps the id and the other fields, so an anchor can shrink to or grow from a bare point.
  Anchor c = a;
  c.Set(a.point, a.point, a.point, kTangentNone);
  return c;
}

// Chord-length parameters of n points strictly inside a run.
std::vector<double> ChordParams(const std::vector<MaskPoint>& run) {
  std::vector<double> cum(run.size(), 0.0);
  for (size_t i = 1; i < run.size(); ++i)
    cum[i] = cum[i - 1] + std::hypot(run[i].x - run[i - 1].x, run[i].y - run[i - 1].y);
  double total = cum.empty() ? 0 : cum.back();
  // Points that practically coincide would give a division by zero; the parameters then stay close
  // to 0.
  if (total < 0.001) total = 1;
  std::vector<double> t;
  // The two ends are left out, so a run of three points with chords 30 and 10 gives the single
  // parameter 0.75.
  for (size_t i = 1; i + 1 < run.size(); ++i) t.push_back(cum[i] / total);
  return t;
}

}  // namespace

// Changes `path` toward `target` in place. Matched anchors split both paths into runs, and
// leftover anchors are placed on the other path's curve, so shapes with different anchor counts
// can be blended. If either path is empty nothing changes.
void Path_Interpolate(Path* path, const Path* target, double f) {
  if (!path || !target || path->AnchorCount() == 0 || target->AnchorCount() == 0) return;
  path->SetOpacity(Lerp(path->opacity, target->opacity, f));
  path->feather = Lerp(path->feather, target->feather, f);
  // Anchors matched by id, the target searched forward from the last match.
  struct Match {
    int64_t pathId, targetId;
  };
  std::vector<Match> matches;
  int from = 0;
  for (int i = 0; i < path->AnchorCount(); ++i) {
    // Starting after the last match keeps the order the same on both paths. For ids 1, 2, 3
    // against 1, 3, 2 the anchors 1 and 2 match, and 3 is left to its run or open end.
    for (int j = from; j < target->AnchorCount(); ++j)
      if (target->AnchorAt(j)->id == path->AnchorAt(i)->id) {
        matches.push_back({path->AnchorAt(i)->id, target->AnchorAt(j)->id});
        from = j + 1;
        break;
      }
  }
  // Paths without a common id are matched by position. Both have anchors, so at least one match
  // exists, which the run count below needs.
  if (matches.empty()) {
    int n = std::min(path->AnchorCount(), target->AnchorCount());
    for (int i = 0; i < n; ++i) matches.push_back({path->AnchorAt(i)->id, target->AnchorAt(i)->id});
  }
  const bool closed = path->IsClosed() && target->IsClosed();
  // The anchors between consecutive matches: pair what pairs, insert the
  // target's extras on the path's segment, move the path's extras onto the
  // target's segment. Work on copies of the original shapes.
  const Path original = *path;
  std::vector<std::pair<int64_t, Anchor>> results;  // path anchor id -> interpolated anchor
  std::vector<std::pair<int64_t, Anchor>> inserts;  // after path anchor id -> new anchor (target id)
  // A closed path also has the run from the last match back to the first; with a single match that
  // run goes all the way round.
  const size_t runs = closed ? matches.size() : matches.size() - 1;
  for (size_t m = 0; m < runs; ++m) {
    const Match& a = matches[m];
    const Match& b = matches[(m + 1) % matches.size()];
    std::vector<int> pRun, tRun;  // indexes from a to b inclusive
    for (int i = original.FindAnchorIndex(a.pathId);; i = original.Next(i)) {
      pRun.push_back(i);
      // The size check lets a run that starts and ends at the same anchor go round once instead of
      // stopping at its start.
      if (original.AnchorAt(i)->id == b.pathId && pRun.size() > 1) break;
      if (original.Next(i) < 0 || pRun.size() > static_cast<size_t>(original.AnchorCount())) break;
    }
    for (int j = target->FindAnchorIndex(a.targetId);; j = target->Next(j)) {
      tRun.push_back(j);
      if (target->AnchorAt(j)->id == b.targetId && tRun.size() > 1) break;
      if (target->Next(j) < 0 || tRun.size() > static_cast<size_t>(target->AnchorCount())) break;
    }
    // Counts of the anchors strictly between the two matches, on the path and on the target.
    const int pa = static_cast<int>(pRun.size()) - 2, tb = static_cast<int>(tRun.size()) - 2;
    if (pa < 0 || tb < 0) continue;
    // Equal runs pair in order; otherwise half the shorter side's anchors
    // pair from each end inward, and a last one of the shorter side goes with
    // the end it lies nearer.
    std::vector<std::pair<int, int>> pairs;
    int left = pa, right = 0;
    // With 3 anchors against 5, one pairs from each end; the third goes to the nearer end, the
    // front on a tie. Two target anchors stay unpaired.
    if (pa != tb) {
      const int shorter = std::min(pa, tb);
      left = right = shorter / 2;
      if (shorter % 2 != 0) {
        const Path& shortSide = tb > pa ? original : *target;
        const std::vector<int>& shortRun = tb > pa ? pRun : tRun;
        const MaskPoint& one = shortSide.AnchorAt(shortRun[static_cast<size_t>(left) + 1])->point;
        const MaskPoint& front = shortSide.AnchorAt(shortRun[static_cast<size_t>(left)])->point;
        const MaskPoint& back = shortSide.AnchorAt(shortRun[shortRun.size() - 1 - static_cast<size_t>(right)])->point;
        if (SquaredDistance(one, front) <= SquaredDistance(one, back)) ++left;
        else ++right;
      }
    }
    for (int i = 0; i < left; ++i) pairs.push_back({pRun[1 + i], tRun[1 + i]});
    // Counts back from the last inner anchor, which sits at index `pa` on the path and `tb` on the
    // target.
    for (int i = 0; i < right; ++i) pairs.push_back({pRun[pa - i], tRun[tb - i]});
    for (auto [pi, tj] : pairs) {
      Anchor r = *original.AnchorAt(pi);
      Anchor_Interpolate(&r, *original.AnchorAt(pi), *target->AnchorAt(tj), f);
      results.push_back({original.AnchorAt(pi)->id, r});
    }
    if (pa == tb) continue;
    // The unpaired middle of the longer side, on the shorter side's segment
    // between its innermost paired anchors.
    const bool targetLonger = tb > pa;
    const Path& longSide = targetLonger ? *target : original;
    const Path& shortSide = targetLonger ? original : *target;
    const std::vector<int>& longRun = targetLonger ? tRun : pRun;
    const std::vector<int>& shortRun = targetLonger ? pRun : tRun;
    // The shorter side's inner anchors are all paired, so the leftovers fall on the one segment
    // that starts at its last front pair.
    const int shortStart = shortRun[static_cast<size_t>(left)];
    std::vector<MaskPoint> chord;
    chord.push_back(longSide.AnchorAt(longRun[static_cast<size_t>(left)])->point);
    std::vector<int> extras;
    for (size_t i = static_cast<size_t>(left) + 1; i + static_cast<size_t>(right) + 1 < longRun.size(); ++i) {
      extras.push_back(longRun[i]);
      chord.push_back(longSide.AnchorAt(longRun[i])->point);
    }
    chord.push_back(longSide.AnchorAt(longRun[longRun.size() - 1 - static_cast<size_t>(right)])->point);
    MaskPoint seg[4];
    Path_Segment(shortSide, shortStart, seg);
    // The extras divide the shorter side's segment in the proportions of their chord lengths on
    // the longer side.
    std::vector<Anchor> onShort = SplitPoints(seg, ChordParams(chord));
    for (size_t e = 0; e < extras.size() && e < onShort.size(); ++e) {
      const Anchor& extra = *longSide.AnchorAt(extras[e]);
      Anchor r = extra;
      if (targetLonger) {
        // An extra of the target starts on the path's own curve, so it does not disturb the shape
        // at the beginning, and moves to its place in the target.
        Anchor_Interpolate(&r, onShort[e], extra, f);
        // The first goes after the segment's start and the later ones after the anchor inserted
        // just before, which keeps the target's order.
        inserts.push_back({e == 0 ? shortSide.AnchorAt(shortStart)->id : inserts.back().second.id, r});
        inserts.back().second.id = extra.id;
      } else {
        // An extra of the path slides onto the target's segment, where it no longer bends the
        // outline when f nears 1.
        Anchor_Interpolate(&r, extra, onShort[e], f);
        results.push_back({extra.id, r});
      }
    }
  }
  // The matched anchors themselves.
  for (const Match& m : matches) {
    const Anchor* a = original.FindAnchor(m.pathId);
    const Anchor* b = target->FindAnchor(m.targetId);
    if (!a || !b) continue;
    Anchor r = *a;
    Anchor_Interpolate(&r, *a, *b, f);
    results.push_back({m.pathId, r});
  }
  // Open ends, before the first match and after the last: anchors pair
  // outward from the match as far as both paths have them; the path's extras
  // converge on the outermost paired target anchor, and the target's extras
  // join the path, growing out of its outermost paired anchor.
  std::vector<Anchor> prepends, appends;  // in the path's order
  if (!closed) {
    // -1 walks outward from the first match toward the start, 1 from the last match toward the
    // end.
    for (const int step : {-1, 1}) {
      const Match& end = step < 0 ? matches.front() : matches.back();
      const int p0 = original.FindAnchorIndex(end.pathId), t0 = target->FindAnchorIndex(end.targetId);
      if (p0 < 0 || t0 < 0) continue;
      const int pCount = step < 0 ? p0 : original.AnchorCount() - 1 - p0;
      const int tCount = step < 0 ? t0 : target->AnchorCount() - 1 - t0;
      const int m = std::min(pCount, tCount);
      for (int i = 1; i <= m; ++i) {
        const Anchor& a = *original.AnchorAt(p0 + step * i);
        Anchor r = a;
        Anchor_Interpolate(&r, a, *target->AnchorAt(t0 + step * i), f);
        results.push_back({a.id, r});
      }
      // With no pairs beyond the match, m is 0 and these are the matched anchors themselves.
      const Anchor& outerT = *target->AnchorAt(t0 + step * m);
      const Anchor& outerP = *original.AnchorAt(p0 + step * m);
      for (int i = m + 1; i <= pCount; ++i) {
        const Anchor& a = *original.AnchorAt(p0 + step * i);
        Anchor r = a;
        Anchor_Interpolate(&r, a, Collapsed(outerT), f);
        results.push_back({a.id, r});
      }
      std::vector<Anchor>& grown = step < 0 ? prepends : appends;
      for (int i = m + 1; i <= tCount; ++i) {
        const Anchor& b = *target->AnchorAt(t0 + step * i);
        Anchor r = b;
        Anchor_Interpolate(&r, Collapsed(outerP), b, f);
        r.id = b.id;
        grown.push_back(r);
      }
    }
  }
  // Applied after the runs and open ends are worked out. Inserts follow, since they look up their
  // predecessors by id, including ones inserted just before.
  for (auto& [id, r] : results)
    if (Anchor* a = path->FindAnchor(id)) a->Set(r.point, r.in, r.out, r.tangentType);
  for (auto& [after, r] : inserts) path->AddAnchorAfter(r.id, r.point, r.in, r.out, r.tangentType, after);
  // `prepends` runs outward from the first anchor; each goes in front of the
  // last, so the farthest ends first.
  for (const Anchor& r : prepends) path->AddAnchor(r.id, r.point, r.in, r.out, r.tangentType, true);
  for (const Anchor& r : appends) path->AddAnchor(r.id, r.point, r.in, r.out, r.tangentType, false);
  path->RecalculateBox();
}

// Walks the paths of `mask` and finds each partner by id. A path without a partner, or with an
// empty one, stays as it is, and paths found only in the target are not added.
void Mask_Interpolate(double f, Mask* mask, const Mask* target) {
  if (!mask || !target) return;
  for (int i = 0; i < mask->PathCount(); ++i) {
    Path* p = mask->PathAt(i);
    if (p->AnchorCount() == 0) continue;
    const Path* t = target->FindPath(p->id);
    if (t && t->AnchorCount() > 0) Path_Interpolate(p, t, f);
  }
  // Comes last, since the paths' own boxes may have changed in the loop.
  mask->RecalculateBox();
}
