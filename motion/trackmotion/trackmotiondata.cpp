/*
 * Creates, copies, searches and edits motion sets, each made of three keyframe lists, and tells
 * whether a set has any effect. The searches and the interpolation between neighbours depend on
 * lists in ascending time. Edits by time go through TrackMotion_InsertKeyframe, which finds a
 * keyframe or makes one that fits the row's motion; the setters then overwrite one part of it.
 * TrackMotion_SortRow restores the order after times were changed in place. Init and Copy
 * overwrite a set without releasing its lists, so a set in use goes through TrackMotion_Free
 * first.
 */
#include "motion/trackmotion/trackmotiondata.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/video/videocontext.h"
#include "motion/trackmotion/trackmotionrows.h"
#include "motion/trackmotion/keyframecurve.h"
#include "motion/trackmotion/newkeyframeprefs.h"
#include "motion/trackmotion/trackmotioneval.h"

namespace {

// Steps by the list's own item size, because Position and effect rows hold records of different
// sizes. Indexing an array of heads would land inside a record. The index is not checked.
TrackMotionKeyframeHead* Head(const tQZLIST* list, int i) {
  return reinterpret_cast<TrackMotionKeyframeHead*>(static_cast<uint8_t*>(list->items) +
                                                    static_cast<size_t>(i) * list->itemSize);
}

const QZPROJECT* ProjectOf(const TrackMotionData* set) {
  return set && set->track ? set->track->project : nullptr;
}

double Lerp(double a, double b, double u) { return a + u * (b - a); }

// Keyframe i of the list shifted to `time` as a fresh copy.
void CopyAt(const tQZLIST* list, int i, int64_t time, void* out) {
  std::memcpy(out, Head(list, i), static_cast<size_t>(list->itemSize));
  auto* head = static_cast<TrackMotionKeyframeHead*>(out);
  head->time = time;
  // The script id stays with the source keyframe, so the copy does not share it.
  head->scriptId = 0;
}

// Builds the keyframe that splits the segment from a to a + 1, so a must not be the last index.
// The box comes from the evaluator; the other numbers are blended here with the segment's curve.
void Interpolated(const TrackMotionData* set, int row, const tQZLIST* list, int a, int64_t time, void* out) {
  const TrackMotionKeyframeHead* A = Head(list, a);
  const TrackMotionKeyframeHead* B = Head(list, a + 1);
  std::memset(out, 0, static_cast<size_t>(list->itemSize));
  auto* head = static_cast<TrackMotionKeyframeHead*>(out);
  head->time = time;
  head->curve = A->curve;
  TrackMotion_Evaluate(&head->box, nullptr, nullptr, ProjectOf(set), set, TrackMotion_IsParent(set), row, time,
                       FALSE, 0.0);
  const int64_t span = B->time - A->time;
  // Fraction of the segment passed: with A at 0, B at 1000 and time 250, f is 0.25. A zero span
  // gives 0 instead of a division by zero. The curve then turns f into the blend weight u.
  const double f = span ? static_cast<double>(time - A->time) / static_cast<double>(span) : 0.0;
  const double u = KeyframeCurve_Apply(f, A->curve);
  head->smoothness = Lerp(A->smoothness, B->smoothness, u);
  if (row == kTrackMotionRowPosition) {
    const auto* ea = &static_cast<const TrackMotionKeyframe*>(A)->extras;
    const auto* eb = &static_cast<const TrackMotionKeyframe*>(B)->extras;
    auto* e = &static_cast<TrackMotionKeyframe*>(out)->extras;
    // The mode is a set of bits and cannot be blended, so the segment's starting keyframe decides
    // it.
    e->mode = ea->mode;
    for (int i = 0; i < 3; ++i) e->vector[i] = Lerp(ea->vector[i], eb->vector[i], u);
    e->last = 1.0;
  } else {
    const auto* fa = &static_cast<const TrackMotionFxKeyframe*>(A)->fx;
    const auto* fb = &static_cast<const TrackMotionFxKeyframe*>(B)->fx;
    auto* fx = &static_cast<TrackMotionFxKeyframe*>(out)->fx;
    for (int i = 0; i < 4; ++i) fx->colour[i] = static_cast<float>(Lerp(fa->colour[i], fb->colour[i], u));
    fx->blur = Lerp(fa->blur, fb->blur, u);
    fx->intensity = Lerp(fa->intensity, fb->intensity, u);
  }
}

// Keeps the list object and leaves one default keyframe at time 0, the same content
// TrackMotion_Init gives the row.
void ResetRow(TrackMotionData* set, int row) {
  tQZLIST* list = set->rows[row];
  if (!list) return;
  QzList_DeleteList(list, 0, -1, 0);
  TrackMotionAnyKeyframe k;
  TrackMotion_InitKeyframe(&k, row, 0, TrackMotion_IsParent(set), ProjectOf(set));
  QzList_InsertList(list, -1, &k, 1);
}

}  // namespace

int TrackMotion_RowItemSize(int row) {
  return row == kTrackMotionRowPosition ? static_cast<int>(sizeof(TrackMotionKeyframe))
                                        : static_cast<int>(sizeof(TrackMotionFxKeyframe));
}

bool TrackMotion_IsPresent(const TrackMotionData* set) { return set && (set->flags & kTrackMotionPresent); }
bool TrackMotion_IsParent(const TrackMotionData* set) { return set && (set->flags & kTrackMotionParent); }

int32_t TrackMotion_GoverningMode(const TrackMotionData* set) {
  if (!set || !set->track) return 0;
  // Block 1 holds the parent compositing mode and block 0 the track's own.
  return set->track->video.blocks[TrackMotion_IsParent(set) ? 1 : 0].mode;
}

bool TrackMotion_Is3D(const TrackMotionData* set) { return TrackMotion_GoverningMode(set) == kCompositing3DSourceAlpha; }

double TrackMotion_ProjectAspect(const QZPROJECT* project) {
  if (!project) return 1.0;
  const double aspect = Project_GetDisplayAspect(const_cast<QZPROJECT*>(project), 0);
  // The comparison is also false for a NaN, so that falls back to 1 as well.
  return aspect > 0 ? aspect : 1.0;
}

// An own Position box is as wide as the project aspect and 0.05 deep, while a parent's keeps the
// plain default. A shadow is shifted by 0.05 and -0.05, and a glow is 5 percent larger than the
// default in x and y.
void TrackMotion_DefaultBox(tBOUNDINGEDITBOX* box, int row, BOOL parent, const QZPROJECT* project) {
  box->SetToDefault();
  if (row == kTrackMotionRowPosition) {
    if (!parent) {
      box->size.x = TrackMotion_ProjectAspect(project);
      box->size.z = kTrackMotionOwnDepth;
    }
  } else if (row == kTrackMotionRowShadow) {
    box->position.x = 0.05;
    box->position.y = -0.05;
  } else if (row == kTrackMotionRowGlow) {
    box->size.x = box->size.y = 1.05;
  }
}

void TrackMotion_InitKeyframe(void* out, int row, int64_t time, BOOL parent, const QZPROJECT* project) {
  // Fields not assigned below rely on this: flags, script id and mode start at 0, and so do the
  // smoothness and intensity of an effect row.
  std::memset(out, 0, static_cast<size_t>(TrackMotion_RowItemSize(row)));
  auto* head = static_cast<TrackMotionKeyframeHead*>(out);
  head->time = time;
  head->curve = NewKeyframe_CurveType();
  TrackMotion_DefaultBox(&head->box, row, parent, project);
  if (row == kTrackMotionRowPosition) {
    head->smoothness = NewKeyframe_Smoothness(g_appPrefs.trackMotionSmoothness);
    auto* e = &static_cast<TrackMotionKeyframe*>(out)->extras;
    e->vector[2] = -1.0;
    e->last = 1.0;
    return;
  }
  auto* fx = &static_cast<TrackMotionFxKeyframe*>(out)->fx;
  const float glow = row == kTrackMotionRowGlow ? 1.0f : 0.0f;
  fx->colour[0] = 0, fx->colour[1] = glow, fx->colour[2] = glow, fx->colour[3] = 1;
  fx->blur = 0.05;
}

// Gives each row a list with one default keyframe at time 0. A null track is accepted: no lock is
// taken and the project aspect counts as 1.
HRESULT TrackMotion_Init(TrackMotionData* set, QZTRACK* track, double aspect, BOOL parent, BOOL lock) {
  if (!set) return E_POINTER;
  // With `lock` the set of a track of a project is made under its modify lock.
  QZPROJECT* locked = lock && track ? track->project : nullptr;
  ProjectLockGuard guard(locked, QZLOCK_MODIFY);
  *set = TrackMotionData{};
  set->aspect = aspect;
  set->flags = parent ? static_cast<uint32_t>(kTrackMotionParent) : 0u;
  set->revision = 1;
  set->track = track;
  const QZPROJECT* project = track ? track->project : nullptr;
  for (int row = 0; row < kTrackMotionRows; ++row) {
    HRESULT hr = QzList_CreateExZ(&set->rows[row], TrackMotion_RowItemSize(row), -1, -1, kTrackMotionListFlags,
                                  nullptr, nullptr, nullptr);
    TrackMotionAnyKeyframe k;
    TrackMotion_InitKeyframe(&k, row, 0, parent, project);
    if (SUCCEEDED(hr)) hr = QzList_InsertList(set->rows[row], -1, &k, 1);
    // A failure in a later row also destroys the lists of the earlier ones and leaves the set
    // zeroed, without the present flag.
    if (FAILED(hr)) {
      for (tQZLIST* list : set->rows)
        if (list) QzList_Destroy(list);
      *set = TrackMotionData{};
      return hr;
    }
  }
  // Set last, so a set marked present has all three lists.
  set->flags |= kTrackMotionPresent;
  return S_OK;
}

void TrackMotion_Free(TrackMotionData* set) {
  if (!set) return;
  // The row view is dropped while the lists still exist. Afterwards the set is zeroed, so a
  // repeated call finds no list to destroy.
  TrackMotion_DropRowView(set);
  for (tQZLIST* list : set->rows)
    if (list) QzList_Destroy(list);
  *set = TrackMotionData{};
}

HRESULT TrackMotion_Copy(TrackMotionData* dst, const TrackMotionData* src, QZTRACK* track) {
  if (!dst || !src) return E_POINTER;
  *dst = *src;
  dst->track = track;
  // The struct assignment above also copied the list pointers. They are cleared before anything
  // can fail, because TrackMotion_Free on dst would otherwise destroy the source's lists.
  for (tQZLIST*& list : dst->rows) list = nullptr;
  for (int row = 0; row < kTrackMotionRows; ++row) {
    const tQZLIST* from = src->rows[row];
    if (!from) continue;
    HRESULT hr = QzList_CreateExZ(&dst->rows[row], TrackMotion_RowItemSize(row), -1, -1, kTrackMotionListFlags,
                                  nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr) && from->count) hr = QzList_InsertList(dst->rows[row], -1, from->items, from->count);
    if (FAILED(hr)) {
      TrackMotion_Free(dst);
      return hr;
    }
    for (int i = 0; i < dst->rows[row]->count; ++i) Head(dst->rows[row], i)->scriptId = 0;
  }
  return S_OK;
}

// A negative request means the selected row. The result is then capped: in 3-D with a track only
// row 0 remains, so a request for 2 gives 0; otherwise a request for 5 gives 2.
int TrackMotion_GetRow(const TrackMotionData* set, int32_t governingMode, int requested) {
  int row = requested;
  if (row < 0) row = set ? set->selectedRow : 0;
  if (row < 0) row = 0;
  const int last = set && set->track && governingMode == kCompositing3DSourceAlpha ? 0 : 2;
  return std::min(row, last);
}

// Returns null for a null set or a row outside 0 to 2, so callers need a single check on the list.
tQZLIST* TrackMotion_RowList(const TrackMotionData* set, int row) {
  if (!set || row < 0 || row >= kTrackMotionRows) return nullptr;
  return set->rows[row];
}

int TrackMotion_FindKeyframe(const tQZLIST* list, int64_t time) {
  if (!list) return -1;
  for (int i = 0; i < list->count; ++i)
    if (Head(list, i)->time == time) return i;
  return -1;
}

// Scans from the end, so the first hit is the latest keyframe not after the time. With keyframes
// at 0, 1000 and 2000, time 1500 gives index 1, and so does 1000 itself.
int TrackMotion_FindAtOrBefore(const tQZLIST* list, int64_t time) {
  if (!list) return -1;
  for (int i = list->count - 1; i >= 0; --i)
    if (Head(list, i)->time <= time) return i;
  return -1;
}

// Strictly later: with keyframes at 0, 1000 and 2000, time 1000 gives index 2 and time 2000 gives
// -1.
int TrackMotion_FindAfter(const tQZLIST* list, int64_t time) {
  if (!list) return -1;
  for (int i = 0; i < list->count; ++i)
    if (Head(list, i)->time > time) return i;
  return -1;
}

// Leaves the set unchanged. An empty or missing row gives the defaults and an exact hit a full
// copy, script id included. Before the first or after the last keyframe the nearest one is held,
// and between two the values are interpolated.
void TrackMotion_GetKeyframeAt(const TrackMotionData* set, int row, int64_t time, void* out) {
  const tQZLIST* list = TrackMotion_RowList(set, row);
  if (!list || !list->count) {
    TrackMotion_InitKeyframe(out, row, time, TrackMotion_IsParent(set), ProjectOf(set));
    return;
  }
  const int exact = TrackMotion_FindKeyframe(list, time);
  if (exact >= 0) {
    std::memcpy(out, Head(list, exact), static_cast<size_t>(list->itemSize));
    return;
  }
  const int before = TrackMotion_FindAtOrBefore(list, time);
  if (before < 0) return CopyAt(list, 0, time, out);
  if (before == list->count - 1) return CopyAt(list, before, time, out);
  Interpolated(set, row, list, before, time, out);
}

// Returns the index of the keyframe, or -1 if the row is missing or the insertion fails. Without
// unique, a keyframe already at the time is returned as it is. With unique, the time moves on by
// single units until it is free: with keyframes at 300 and 301, a request for 300 lands at 302.
int TrackMotion_InsertKeyframe(TrackMotionData* set, int row, int64_t time, BOOL unique) {
  tQZLIST* list = TrackMotion_RowList(set, row);
  if (!list) return -1;
  int existing = TrackMotion_FindKeyframe(list, time);
  if (existing >= 0 && !unique) return existing;
  while (existing >= 0) existing = TrackMotion_FindKeyframe(list, ++time);
  TrackMotionAnyKeyframe k;
  int at = list->count;
  if (!list->count) {
    TrackMotion_InitKeyframe(&k, row, time, TrackMotion_IsParent(set), ProjectOf(set));
    at = 0;
  } else {
    const int before = TrackMotion_FindAtOrBefore(list, time);
    if (before < 0) {
      std::memcpy(&k, Head(list, 0), static_cast<size_t>(list->itemSize));
      at = 0;
    } else if (before == list->count - 1) {
      std::memcpy(&k, Head(list, before), static_cast<size_t>(list->itemSize));
    } else {
      Interpolated(set, row, list, before, time, &k);
      // Goes directly behind its predecessor, which keeps the list in time order.
      at = before + 1;
    }
    k.head.time = time;
    k.head.scriptId = 0;
  }
  if (FAILED(QzList_InsertList(list, at, &k, 1))) return -1;
  return at;
}

int TrackMotion_SetKeyframeBox(TrackMotionData* set, int row, int64_t time, const tBOUNDINGEDITBOX* box,
                               BOOL relative) {
  tQZLIST* list = TrackMotion_RowList(set, row);
  if (!list || !box) return 0;
  // Works on a copy, so taking out the Position box does not alter the caller's box.
  tBOUNDINGEDITBOX stored = *box;
  // Shadow and glow boxes are stored relative to the Position box. With relative set, the box
  // passed in still contains that motion, so the Position box at the same time is taken out first.
  if (row != kTrackMotionRowPosition && relative) {
    tBOUNDINGEDITBOX base;
    TrackMotion_GetBoxAt(&base, ProjectOf(set), set, TrackMotion_IsParent(set), kTrackMotionRowPosition, time,
                         FALSE, 0.0);
    stored.Unmerge(base);
  }
  // TrackMotion_InsertKeyframe returns an index for both found and new keyframes, so only the
  // count tells them apart. The result is 1 for an added keyframe and 0 for an overwritten one or
  // a failure.
  const int before = list->count;
  const int index = TrackMotion_InsertKeyframe(set, row, time, FALSE);
  if (index < 0) return 0;
  Head(list, index)->box = stored;
  return list->count > before ? 1 : 0;
}

int TrackMotion_SetKeyframeExtras(const TrackMotionKeyframeExtras* extras, TrackMotionData* set, int row,
                                  int64_t time) {
  tQZLIST* list = TrackMotion_RowList(set, row);
  // Only Position records carry extras; writing them into a shadow or glow record would overlay
  // its colour and blur.
  if (row != kTrackMotionRowPosition || !list || !extras) return 0;
  const int before = list->count;
  const int index = TrackMotion_InsertKeyframe(set, row, time, FALSE);
  if (index < 0) return 0;
  reinterpret_cast<TrackMotionKeyframe*>(Head(list, index))->extras = *extras;
  return list->count > before ? 1 : 0;
}

int TrackMotion_SetKeyframeFx(const TrackMotionFxParams* params, TrackMotionData* set, int row, int64_t time) {
  tQZLIST* list = TrackMotion_RowList(set, row);
  if (row == kTrackMotionRowPosition || !list || !params) return 0;
  const int before = list->count;
  const int index = TrackMotion_InsertKeyframe(set, row, time, FALSE);
  if (index < 0) return 0;
  auto* fx = &reinterpret_cast<TrackMotionFxKeyframe*>(Head(list, index))->fx;
  // Copied member by member because the parameters are a different type with a row of their own.
  // That row is not consulted; the argument decides.
  std::memcpy(fx->colour, params->colour, sizeof(fx->colour));
  fx->blur = params->blur;
  fx->intensity = params->intensity;
  return list->count > before ? 1 : 0;
}

// Sorts by time and then makes the times strictly ascending. It orders indices and not records,
// since the record size is known only at run time.
void TrackMotion_SortRow(tQZLIST* list, BOOL selectedFirst) {
  if (!list || list->count < 2) return;
  const size_t size = static_cast<size_t>(list->itemSize);
  std::vector<int> order(static_cast<size_t>(list->count));
  for (int i = 0; i < list->count; ++i) order[static_cast<size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const TrackMotionKeyframeHead* ka = Head(list, a);
    const TrackMotionKeyframeHead* kb = Head(list, b);
    if (ka->time != kb->time) return ka->time < kb->time;
    // Keyframes with equal times keep their order through the stable sort, unless a selected one
    // is to go ahead of an unselected one. Being first, it also keeps its exact time in the pass
    // below.
    if (!selectedFirst) return false;
    return (ka->flags & kTrackMotionKeySelected) && !(kb->flags & kTrackMotionKeySelected);
  });
  std::vector<uint8_t> sorted(size * order.size());
  for (size_t i = 0; i < order.size(); ++i) std::memcpy(&sorted[i * size], Head(list, order[i]), size);
  std::memcpy(list->items, sorted.data(), sorted.size());
  // Each collision moves the later keyframe one unit past its predecessor, and this carries on:
  // 100, 100, 101 becomes 100, 101, 102.
  for (int i = 1; i < list->count; ++i)
    if (Head(list, i)->time <= Head(list, i - 1)->time) Head(list, i)->time = Head(list, i - 1)->time + 1;
}

// Converts the stored keyframes only and does not touch the track's compositing mode. Going to 3-D
// discards the shadow and glow keyframes, and going back does not restore them.
void TrackMotion_SetMode3D(TrackMotionData* set, BOOL to3D) {
  if (!TrackMotion_IsPresent(set)) return;
  if (to3D) {
    set->flags &= ~(kTrackMotionShadowOn | kTrackMotionGlowOn);
    ResetRow(set, kTrackMotionRowShadow);
    ResetRow(set, kTrackMotionRowGlow);
    return;
  }
  // The flattened boxes get the depth of a default box of this kind of set, 0.05 for an own set
  // and 1 for a parent.
  const double depth = TrackMotion_IsParent(set) ? kTrackMotionParentDepth : kTrackMotionOwnDepth;
  if (tQZLIST* list = set->rows[kTrackMotionRowPosition])
    for (int i = 0; i < list->count; ++i) Head(list, i)->box.FlattenTo2D(depth);
}

void TrackMotion_RescaleAspect(TrackMotionData* set, double aspect) {
  if (!TrackMotion_IsPresent(set) || TrackMotion_IsParent(set) || aspect <= 0) return;
  // Horizontal values already contain the old aspect, so they are scaled by the ratio. From 1.5 to
  // 3 the factor is 2, and a width of 1.5 becomes 3. A stored aspect of 0 leaves them unchanged.
  const double factor = set->aspect != 0 ? aspect / set->aspect : 1.0;
  if (tQZLIST* list = set->rows[kTrackMotionRowPosition])
    for (int i = 0; i < list->count; ++i) {
      tBOUNDINGEDITBOX& box = Head(list, i)->box;
      box.centreOffset.x *= factor, box.position.x *= factor, box.size.x *= factor;
    }
  // Stored after the scaling, because the next call derives its factor from it.
  set->aspect = aspect;
}

int TrackMotion_HasMotion(const TrackMotionData* set, uint32_t what) {
  if (!TrackMotion_IsPresent(set)) return 0;
  if ((what & kTrackMotionAskShadow) && (set->flags & kTrackMotionShadowOn)) return 1;
  if ((what & kTrackMotionAskGlow) && (set->flags & kTrackMotionGlowOn)) return 1;
  if (!(what & kTrackMotionAskTransform)) return 0;
  const tQZLIST* list = set->rows[kTrackMotionRowPosition];
  if (!list || !list->count) return 0;
  // More than one keyframe, or a first one after time 0, counts as motion without a look at the
  // values.
  if (list->count > 1 || Head(list, 0)->time > 0) return 1;
  tBOUNDINGEDITBOX box = Head(list, 0)->box;
  const double aspect = set->aspect != 0 ? set->aspect : 1.0;
  // Undoes the aspect, and below the own depth, on a local copy, so an untouched full-frame box
  // compares as identity: width 1.5 at aspect 1.5 gives 1, and depth 0.05 / 0.05 gives 1.
  box.centreOffset.x /= aspect, box.position.x /= aspect, box.size.x /= aspect;
  if (!TrackMotion_IsParent(set)) box.size.z /= kTrackMotionOwnDepth;
  return box.IsIdentity() ? 0 : 1;
}

int TrackMotion_IsRowOn(const TrackMotionData* set, int row) {
  // Position has no switch and is reported on even for a null or absent set, which is why this
  // comes before the presence check.
  if (row == kTrackMotionRowPosition) return 1;
  if (!TrackMotion_IsPresent(set)) return 0;
  if (row == kTrackMotionRowShadow) return (set->flags & kTrackMotionShadowOn) ? 1 : 0;
  if (row == kTrackMotionRowGlow) return (set->flags & kTrackMotionGlowOn) ? 1 : 0;
  return 0;
}
