/*
 * Moves, resizes or deletes the markers of the timeline's bars when time is inserted or removed,
 * and finds the neighbouring snap points and CD track starts. MarkerBar_RippleMarkers runs
 * MarkerBar_RippleBar for each bar in use, which opens an undo step if the caller has none and
 * picks one of two ways to change the list: insert or remove a time range, or shift what lies from
 * a time on. Both record the list before its first change and sort it after the last. The snap
 * list is rebuilt once the bars are done, because the snap search relies on it.
 */
#include "timeline/rulers/markerripple.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/appprefs.h"
#include "kernel/base/qzlist.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/rulers/markerbar.h"
#include "timeline/rulers/markerbarcommands.h"
#include "timeline/view/layout/trackviewmapping.h"
#include "timeline/view/layout/trackviewpaint.h"

namespace {

constexpr int64_t kMarkerRippleCdFramesPerSecond = 75;
constexpr int64_t kMarkerRippleUnitsPerSecond = 10000000;

_qzmarker* MarkerAt(const tQZLIST* list, int i) { return *QzList_Item<_qzmarker*>(list, i); }
bool MarkerRippleIsRegion(const _qzmarker* m) { return (m->flags & QZMARKER_F_REGION) != 0; }
int Count(const tQZLIST* list) { return list ? list->count : 0; }

// Anything but the three named bars counts as the CD bar, here and in UndoCodeOf.
int RecordKindOf(int kind) {
  switch (kind) {
    case kBarMarkers: return kUndoKindMarkers;
    case kBarCommands: return kUndoKindCommandMarkers;
    case kBarKeyframes: return kUndoKindKeyframeMarkers;
    default: return kUndoKindCdMarkers;
  }
}

// Records the list once before its first change; false when the change
// cannot be undone although the project keeps undo.
class ListRecord {
 public:
  ListRecord(QZPROJECT* project, int kind) : project_(project), kind_(kind) {}
  // Call it right before each write. Only the first call records; since a refusal can come only
  // then, a caller that stops on false leaves the list untouched.
  bool Before() {
    if (recorded_ || !project_) return true;
    // E_FAIL: the undo store keeps no list of this kind, so the change could
    // not be undone; without a store or an open step nothing records at all.
    if (UndoRecordMarker(project_, nullptr, RecordKindOf(kind_)) == E_FAIL) return false;
    recorded_ = true;
    return true;
  }

 private:
  QZPROJECT* project_;
  int kind_;
  bool recorded_ = false;
};

void SortList(tQZLIST* list, int kind) {
  // CD markers have an order of their own, so the bar's kind has to match the list.
  if (list && list->count > 1) QzList_Sort(list, nullptr, kind == kBarCd ? CDMarker_Compare : Marker_CompareTime);
}

// Deletes the item unless the bar keeps items with a second text; true when deleted.
bool DeleteItem(tQZLIST* list, int index, int kind) {
  return MarkerBar_DeleteMarker(list, index, kind != kBarCommands) == S_OK;
}

int UndoCodeOf(int kind, bool inserting) {
  switch (kind) {
    case kBarMarkers: return inserting ? kUndoRippleMarkersInsert : kUndoRippleMarkersRemove;
    case kBarCommands: return inserting ? kUndoRippleCommandsInsert : kUndoRippleCommandsRemove;
    case kBarKeyframes: return inserting ? kUndoRippleKeyframesInsert : kUndoRippleKeyframesRemove;
    default: return inserting ? kUndoRippleCdInsert : kUndoRippleCdRemove;
  }
}

}  // namespace

// Fits an amount to whole CD frames, 75 a second, in units of 10,000,000 a second. Inserting
// rounds to the nearest frame, removing rounds down. An amount of 1,000,000 is 7.5 frames:
// inserted it becomes 8 frames or 1,066,666, removed 7 frames or 933,333. Small amounts can become
// 0.
int64_t MarkerBar_CdFrameAmount(int64_t amount, bool inserting) {
  const double frames = static_cast<double>(amount) * kMarkerRippleCdFramesPerSecond / kMarkerRippleUnitsPerSecond;
  const double whole = inserting ? std::floor(frames + 0.5) : std::floor(frames);
  // The small addend keeps a result that floating point left just under a whole number from losing
  // a unit.
  return static_cast<int64_t>(std::floor(whole * kMarkerRippleUnitsPerSecond / kMarkerRippleCdFramesPerSecond + 0.00001));
}

namespace {

int64_t EndOf(const TrackViewContext* ctx) {
  return ctx->project ? Project_GetLength(ctx->project) : TrackView_GetTimelineLengthOf(ctx);
}

}  // namespace

// Inserts n at a, or removes the range from a to a + n. Returns whether the list changed; a null
// list or an n of 0 or less does nothing.
bool MarkerBar_InsertOrRemoveTime(QZPROJECT* project, tQZLIST* list, int kind, bool inserting, int64_t a,
                                  int64_t n) {
  if (!list || n <= 0) return false;
  const bool cd = kind == kBarCd;
  const int64_t b = a + n;
  ListRecord record(project, kind);
  bool changed = false;
  // Backwards, so that deleting an item doesn't move the ones still to be visited.
  for (int i = list->count - 1; i >= 0; --i) {
    _qzmarker* m = MarkerAt(list, i);
    if (!m) continue;
    const int64_t s = m->position, e = m->position + m->length;
    int64_t newStart = s, newLength = m->length;
    bool remove = false;
    if (inserting) {
      if (MarkerRippleIsRegion(m)) {
        // A region that ends exactly at the insertion point stays as it is, except an empty one
        // outside the CD bar, which grows by n.
        const bool before = e < a || (e == a && (cd || m->length != 0));
        if (before) continue;
        // Inserting 50 at 100 turns a region from 100 to 200 into 100 to 250, but on the CD bar
        // into 150 to 250: a track starting there moves instead of growing.
        if (cd ? s < a : s <= a) newLength += n;
        else newStart += n;
      } else {
        if (s <= a) continue;
        newStart += n;
      }
    } else if (MarkerRippleIsRegion(m)) {
      if (e <= a) continue;
      if (s >= b) newStart -= n;
      else if (s >= a && e <= b) remove = true;
      else if (s < a && e >= b) newLength -= n;
      else if (s < a) newLength = a - s;
      else newStart = a, newLength = e - b;
    } else {
      // A marker exactly at the start of the range stays, and one exactly at its end moves back to
      // the start.
      if (s <= a) continue;
      if (s < b) remove = true;
      else newStart -= n;
    }
    if (!record.Before()) return changed;
    if (remove) {
      // If the bar refuses the deletion, the item keeps its old position.
      changed |= DeleteItem(list, i, kind);
      continue;
    }
    m->position = newStart;
    m->length = newLength;
    changed = true;
  }
  if (changed) SortList(list, kind);
  return changed;
}

// Moves items at or after time by d, which may be negative. Stretching also resizes regions that
// reach across time and deletes nothing; otherwise lengths stay and items that run into each other
// are deleted.
bool MarkerBar_ShiftFrom(QZPROJECT* project, tQZLIST* list, int kind, int64_t time, int64_t d, bool stretch) {
  if (!list || d == 0) return false;
  ListRecord record(project, kind);
  bool changed = false;
  if (stretch) {
    for (int i = 0; i < list->count; ++i) {
      _qzmarker* m = MarkerAt(list, i);
      if (!m) continue;
      if (m->position >= time) {
        if (!record.Before()) return changed;
        int64_t start = m->position + d;
        // A region pushed below zero loses the part before zero: with a new start of -30 and a
        // length of 50 it becomes 0 to 20.
        if (MarkerRippleIsRegion(m) && start < 0) {
          const int64_t end = start + m->length;
          m->length = end > 0 ? end : 0;
        }
        m->position = std::max<int64_t>(start, 0);
        // The region starts before time and reaches it, so its start stays and its end moves, at
        // the least back to the start.
        changed = true;
      } else if (MarkerRippleIsRegion(m) && m->position + m->length >= time) {
        if (!record.Before()) return changed;
        m->length = std::max<int64_t>(m->length + d, 0);
        if (m->position < 0) {
          m->length = std::max<int64_t>(m->position + m->length, 0);
          m->position = 0;
        }
        changed = true;
      }
    }
  } else {
    bool haveMoved = false;
    int64_t previous = 0;
    // The index advances only when nothing was deleted, since a deletion brings the next item to
    // the same index. Comparing with the previous item relies on the list being in time order.
    for (int i = 0; i < list->count;) {
      _qzmarker* m = MarkerAt(list, i);
      if (!m || m->position < time) {
        ++i;
        continue;
      }
      if (!record.Before()) return changed;
      const int64_t start = std::max<int64_t>(m->position + d, 0);
      // Shifting 30, 60 and 250 by -100 puts the first at 0, deletes the second because it lands
      // there too, and moves the third to 150. If the deletion is refused, the item is moved all
      // the same.
      if (haveMoved && start <= previous && DeleteItem(list, i, kind)) {
        changed = true;
        continue;
      }
      m->position = start;
      previous = start;
      haveMoved = true;
      changed = true;
      ++i;
    }
  }
  if (changed) SortList(list, kind);
  return changed;
}

bool MarkerBar_RippleBar(TrackViewPane* pane, TrackViewContext* ctx, int64_t time, int64_t amount, bool inserting,
                         bool stepOpen, int shiftMode) {
  if (!ctx || !pane || !MainTimeline_FromContext(ctx) || amount <= 0) return false;
  const int kind = MarkerBar_PaneKind(ctx, pane);
  tQZLIST* list = MarkerBar_GetList(ctx, pane);
  if (!list) return false;
  // Rounding to frames can leave nothing to do, hence the second check of the amount.
  if (kind == kBarCd) amount = MarkerBar_CdFrameAmount(amount, inserting);
  if (amount <= 0) return false;
  QZPROJECT* project = ctx->project;
  // The step has to be open before the list is recorded. A step the caller opened is neither ended
  // nor marked modified here.
  const bool open = !stepOpen && project && SUCCEEDED(UndoBegin(project, UndoCodeOf(kind, inserting), nullptr));
  bool changed;
  if (shiftMode != kMarkerShiftInsertRemove)
    changed = MarkerBar_ShiftFrom(project, list, kind, time, inserting ? amount : -amount,
                                  shiftMode == kMarkerShiftStretch);
  else
    changed = MarkerBar_InsertOrRemoveTime(project, list, kind, inserting, time, amount);
  if (open) {
    if (changed) UndoMarkModified(project);
    UndoEnd(project, FALSE);
  }
  return changed;
}

// Returns 1 when a bar changed, else 0. With stepOpen false each bar opens a step of its own; for
// a single undo the caller opens one first and passes true.
int MarkerBar_RippleMarkers(TrackViewContext* ctx, int64_t time, int64_t amount, bool inserting, bool stepOpen,
                            int shiftMode) {
  if (!ctx || !MainTimeline_FromContext(ctx)) return 0;
  bool changed = MarkerBar_RippleBar(ctx->panes[kPaneMarkerBar], ctx, time, amount, inserting, stepOpen, shiftMode);
  if (MarkerBar_State(ctx->panes[kPaneCdBar]))
    changed |= MarkerBar_RippleBar(ctx->panes[kPaneCdBar], ctx, time, amount, inserting, stepOpen, shiftMode);
  if (g_appPrefs.editing.commandBarShown && MarkerBar_State(ctx->panes[kPaneCommandBar]))
    changed |= MarkerBar_RippleBar(ctx->panes[kPaneCommandBar], ctx, time, amount, inserting, stepOpen, shiftMode);
  if (!changed) return 0;
  Project_SetChanged(ctx->project, kChangeMarkerList);
  MarkerBar_NotifyEdited(ctx);
  if (ctx->window) TrackView_Invalidate(ctx, kBandsRulerAndBars);
  MarkerBar_RebuildSnapList(ctx);
  return 1;
}

// Finds the k-th snap point after t, or before it for a negative k; a point at t itself doesn't
// count. Past the last point it gives the end, before the first 0, and index is then -1. The
// points have to be in ascending order for the binary searches.
int64_t MarkerBar_FindSnapPoint(const TrackViewContext* ctx, int64_t t, int k, int* index) {
  if (index) *index = -1;
  const std::vector<MarkerSnapPoint>& points = MarkerBar_SnapPoints(ctx);
  int64_t end = EndOf(ctx);
  if (!points.empty()) end = std::max(end, points.back().time);
  if (points.empty()) return k < 0 ? 0 : end;
  if (k == 0) return std::min(t, end);
  const int count = static_cast<int>(points.size());
  if (k > 0) {
    const auto after = std::upper_bound(points.begin(), points.end(), t,
                                        [](int64_t v, const MarkerSnapPoint& p) { return v < p.time; });
    // With points 10, 20, 30 and t = 20, k = 1 gives 30 and k = 2 the end.
    const int at = static_cast<int>(after - points.begin()) + k - 1;
    if (at >= count) return end;
    if (index) *index = at;
    return points[at].time;
  }
  const auto from = std::lower_bound(points.begin(), points.end(), t,
                                     [](const MarkerSnapPoint& p, int64_t v) { return p.time < v; });
  // With the same points, k = -1 gives 10 and k = -2 falls below the first, giving 0.
  const int at = static_cast<int>(from - points.begin()) - 1 + (k + 1);
  if (at < 0) return 0;
  if (index) *index = at;
  return points[at].time;
}

// Finds the nearest item start strictly after time, or strictly before it when direction isn't
// positive. With starts at 0, 100 and 200 and a time of 100 that is 200 or 0. Region ends aren't
// considered, and the full scan needs no sorted list.
int64_t CDLayout_FindBoundary(const TrackViewContext* ctx, int64_t time, int direction, bool includeIndices) {
  const tQZLIST* list = ctx && ctx->project ? ctx->project->cdTracks : nullptr;
  bool found = false;
  int64_t best = 0;
  for (int i = 0; i < Count(list); ++i) {
    const _qzmarker* m = MarkerAt(list, i);
    if (!m || (!includeIndices && !MarkerRippleIsRegion(m))) continue;
    const int64_t s = m->position;
    if (direction > 0 ? s > time && (!found || s < best) : s < time && (!found || s > best)) {
      best = s;
      found = true;
    }
  }
  if (found) return best;
  return direction > 0 && ctx ? EndOf(ctx) : 0;
}
