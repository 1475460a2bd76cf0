/*
 * Computes a row's box, effect values and extras at a given time from the keyframes on either side
 * of it. TrackMotion_Evaluate does the work: it finds the neighbours, holds the end values or
 * blends between them, and for shadow and glow rows calls itself once for the position row to
 * merge onto. The other public functions wrap it, asking for one output each. Nothing is cached
 * between calls; the path object is built anew for each blended evaluation.
 */
#include "motion/trackmotion/trackmotioneval.h"

#include <cmath>
#include <cstring>

#include "kernel/base/qzlist.h"
#include "kernel/maths/qzxspline.h"
#include "motion/trackmotion/keyframecurve.h"

namespace {

// An aspect whose magnitude does not exceed this counts as not given, so the width stays
// uncorrected.
constexpr double kNoAspect = 0.0001;

// Steps by the list's own item size, because the row's items are larger structures that begin with
// this head. Plain array indexing on the head type would land inside an item.
const TrackMotionKeyframeHead* TrackMotionEvalHead(const tQZLIST* list, int i) {
  return reinterpret_cast<const TrackMotionKeyframeHead*>(static_cast<const uint8_t*>(list->items) +
                                                          static_cast<size_t>(i) * list->itemSize);
}

double TrackMotionEvalLerp(double a, double b, double u) { return a + u * (b - a); }

void LerpVector(tQZBOXVECTOR* out, const tQZBOXVECTOR& a, const tQZBOXVECTOR& b, double u) {
  out->x = TrackMotionEvalLerp(a.x, b.x, u), out->y = TrackMotionEvalLerp(a.y, b.y, u), out->z = TrackMotionEvalLerp(a.z, b.z, u), out->w = TrackMotionEvalLerp(a.w, b.w, u);
}

// The path of the row's positions. The kernel path is planar, so depth rides
// a second pass with (time, z) in place of (x, y).
struct PathContext {
  const tQZLIST* list;
  int row;
  bool depth;
};

int PathCount(void* user, int) { return static_cast<PathContext*>(user)->list->count; }

// Packs a keyframe into the path's point: smoothness travels in z, and the depth pass puts the
// position's z in x with y at 0. A negative return reports a row out of range.
int PathPoint(void* user, int, int index, tQZXSPLINEPOINT* point) {
  const auto* c = static_cast<PathContext*>(user);
  if (c->row < 0 || c->row >= kTrackMotionRows) return -1;
  const TrackMotionKeyframeHead* k = TrackMotionEvalHead(c->list, index);
  point->time = static_cast<double>(k->time);
  point->x = c->depth ? k->box.position.z : k->box.position.x;
  point->y = c->depth ? 0.0 : k->box.position.y;
  point->w = 0;
  point->z = k->smoothness;
  return 0;
}

double PathShape(void* user, int, int index, double x) {
  return KeyframeCurve_Apply(x, TrackMotionEvalHead(static_cast<PathContext*>(user)->list, index)->curve);
}

// Overwrites x and y in the first pass and z in the second, and leaves w alone. The caller must
// fill the position beforehand: if a pass fails, the components not yet written keep those values,
// so a failed depth pass gives x and y from the path and z from the straight blend.
void PathPosition(const tQZLIST* list, int row, int64_t time, tQZBOXVECTOR* position) {
  for (bool depth : {false, true}) {
    PathContext context{list, row, depth};
    CQzXSpline path;
    path.EnableUltraSmoothing(TRUE);  // the keyframes' smoothness bends the path
    tQZXSPLINEPOINT p{};
    if (FAILED(path.Init(PathCount, PathPoint, PathShape, &context, 0)) ||
        FAILED(path.Evaluate(static_cast<double>(time), &p, nullptr)))
      return;
    if (depth) {
      position->z = p.x;
    } else {
      position->x = p.x, position->y = p.y;
    }
  }
}

void FxOf(TrackMotionFxParams* fx, const TrackMotionKeyframeHead* k, int row) {
  const auto& src = static_cast<const TrackMotionFxKeyframe*>(k)->fx;
  std::memcpy(fx->colour, src.colour, sizeof(fx->colour));
  fx->blur = src.blur;
  fx->intensity = src.intensity;
  fx->row = row;
}

}  // namespace

int TrackMotion_Evaluate(tBOUNDINGEDITBOX* box, TrackMotionFxParams* fx, TrackMotionKeyframeExtras* extras,
                         const QZPROJECT* project, const TrackMotionData* set, BOOL parent, int row, int64_t time,
                         BOOL merge, double aspect) {
  if (!TrackMotion_IsPresent(set) || TrackMotion_IsParent(set) != (parent != FALSE) || row < 0 ||
      row >= kTrackMotionRows)
    return 0;
  const tQZLIST* list = set->rows[row];
  if (!list || !list->count) return 0;
  const bool scaling = !parent && std::fabs(aspect) > kNoAspect && set->aspect != 0;
  const double scale = scaling ? aspect / set->aspect : 1.0;
  const bool merged = merge && row != kTrackMotionRowPosition;

  // Ends at the first keyframe later than the time, so a time equal to a keyframe's belongs to the
  // segment that starts there. Index 0 means before the row's start and the count means at or
  // after its last keyframe; both hold the end value.
  int next = 0;
  while (next < list->count && TrackMotionEvalHead(list, next)->time <= time) ++next;
  const bool hold = next == list->count || next == 0;

  tBOUNDINGEDITBOX value;
  if (hold) {
    const TrackMotionKeyframeHead* k = TrackMotionEvalHead(list, next == 0 ? 0 : list->count - 1);
    value = k->box;
    if (fx && row != kTrackMotionRowPosition) FxOf(fx, k, row);
    if (extras && row == kTrackMotionRowPosition) *extras = static_cast<const TrackMotionKeyframe*>(k)->extras;
  } else {
    const TrackMotionKeyframeHead* P = TrackMotionEvalHead(list, next - 1);
    const TrackMotionKeyframeHead* N = TrackMotionEvalHead(list, next);
    const int64_t span = N->time - P->time;
    // For keyframes at 100 and 300 and a time of 150, the fraction is 50 / 200 = 0.25 before the
    // earlier keyframe's curve reshapes it.
    const double f = span ? static_cast<double>(time - P->time) / static_cast<double>(span) : 0.0;
    const double u = KeyframeCurve_Apply(f, P->curve);
    LerpVector(&value.centreOffset, P->box.centreOffset, N->box.centreOffset, u);
    LerpVector(&value.position, P->box.position, N->box.position, u);
    LerpVector(&value.size, P->box.size, N->box.size, u);
    LerpVector(&value.rotation, P->box.rotation, N->box.rotation, u);
    value.orientation = P->box.orientation.Slerp(N->box.orientation, u);
    PathPosition(list, row, time, &value.position);
    const float uf = static_cast<float>(u);
    if (fx && row != kTrackMotionRowPosition) {
      const auto& a = static_cast<const TrackMotionFxKeyframe*>(P)->fx;
      const auto& b = static_cast<const TrackMotionFxKeyframe*>(N)->fx;
      for (int i = 0; i < 4; ++i) fx->colour[i] = a.colour[i] + uf * (b.colour[i] - a.colour[i]);
      fx->blur = a.blur + uf * (b.blur - a.blur);
      fx->intensity = a.intensity + uf * (b.intensity - a.intensity);
      fx->row = row;
    }
    if (extras && row == kTrackMotionRowPosition) {
      const auto& a = static_cast<const TrackMotionKeyframe*>(P)->extras;
      const auto& b = static_cast<const TrackMotionKeyframe*>(N)->extras;
      // The mode cannot be blended, so the earlier keyframe's applies until the next is reached.
      // The last field is set to 1.0 here, whereas a held keyframe passes on its stored value.
      extras->mode = a.mode;
      for (int i = 0; i < 3; ++i) extras->vector[i] = a.vector[i] + uf * (b.vector[i] - a.vector[i]);
      extras->last = 1.0;
    }
  }
  if (merged) {
    tBOUNDINGEDITBOX base;
    // The inner call passes FALSE for merge, which ends the recursion after one level. It also
    // applies the aspect correction to the position box, which is why the merged branch does not
    // scale the width again.
    if (!TrackMotion_Evaluate(&base, nullptr, nullptr, project, set, parent, kTrackMotionRowPosition, time, FALSE,
                              aspect))
      TrackMotion_DefaultBox(&base, kTrackMotionRowPosition, parent, project);
    base.Merge(value);
    value = base;
  } else if (scaling) {
    // With an output aspect of 2.0 and a set aspect of 1.0 the width doubles.
    value.size.x *= scale;
  }
  if (box) *box = value;
  return 1;
}

void TrackMotion_GetBoxAt(tBOUNDINGEDITBOX* box, const QZPROJECT* project, const TrackMotionData* set, BOOL parent,
                          int row, int64_t time, BOOL merge, double aspect) {
  if (!box) return;
  if (!TrackMotion_Evaluate(box, nullptr, nullptr, project, set, parent, row, time, merge, aspect))
    TrackMotion_DefaultBox(box, row, parent, project);
}

int TrackMotion_GetExtrasAt(TrackMotionKeyframeExtras* extras, const QZPROJECT* project, const TrackMotionData* set,
                            int row, int64_t time) {
  // The null test has to come first, since the parent bit is read from the set to match whatever
  // kind it is. No box is requested, so the merge and aspect arguments do not affect the extras.
  if (row != kTrackMotionRowPosition || !set) return 0;
  return TrackMotion_Evaluate(nullptr, nullptr, extras, project, set, TrackMotion_IsParent(set), row, time, TRUE, 1.0);
}

int TrackMotion_GetFxAt(TrackMotionFxParams* fx, const QZPROJECT* project, const TrackMotionData* set, int row,
                        int64_t time) {
  if (row == kTrackMotionRowPosition || !set) return 0;
  return TrackMotion_Evaluate(nullptr, fx, nullptr, project, set, TrackMotion_IsParent(set), row, time, TRUE, 1.0);
}
