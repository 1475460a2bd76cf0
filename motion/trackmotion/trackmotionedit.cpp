/*
 * Walks the keyframe rows of a set in place, deleting or shifting keyframes by comparing their
 * times with the edited range, then restores what that walk can upset.
 * TrackMotion_ApplyTimelineEdit checks the arguments, has EditRow change one row at a time,
 * refills a row left empty and sorts where the time order may have changed.
 */
#include "motion/trackmotion/trackmotionedit.h"

#include "kernel/base/qzlist.h"

namespace {

TrackMotionKeyframeHead* Head(tQZLIST* list, int i) { return QzList_Item<TrackMotionKeyframeHead>(list, i); }

// Applies the edit to one row; true when a kept pinned keyframe needs the row sorted.
bool EditRow(tQZLIST* list, int64_t start, int64_t length, int kind, BOOL respectPins) {
  const int64_t end = start + length;
  bool keptPinned = false;
  // The index advances only past a keyframe that stays, because a deletion brings the next one to
  // the same index.
  for (int i = 0; i < list->count;) {
    TrackMotionKeyframeHead* k = Head(list, i);
    k->flags &= ~kTrackMotionKeyMoved;
    if (respectPins && (k->flags & kTrackMotionKeyPinned)) {
      keptPinned = true;
      ++i;
      continue;
    }
    const bool inside = k->time >= start && k->time < end;
    if ((kind == kTrackMotionEditDelete || kind == kTrackMotionEditDeleteClose) && inside) {
      QzList_DeleteList(list, i, 1, 0);
      continue;
    }
    // With start 100 and length 50, a keyframe at 120 is deleted and one at 150 lands on 100.
    if (kind == kTrackMotionEditDeleteClose && k->time >= end) k->time -= length;
    if ((kind == kTrackMotionEditOpen || kind == kTrackMotionEditOpenReorder) && k->time >= start) {
      k->time = k->time + length < 0 ? 0 : k->time + length;
      if (kind == kTrackMotionEditOpenReorder) k->flags |= kTrackMotionKeyMoved;
    }
    ++i;
  }
  return keptPinned;
}

}  // namespace

HRESULT TrackMotion_ApplyTimelineEdit(TrackMotionData* set, int64_t start, int64_t length, int kind,
                                      BOOL respectPins) {
  if (kind < kTrackMotionEditDelete || kind > kTrackMotionEditOpenReorder) return E_INVALIDARG;
  if (length < 0 && kind < kTrackMotionEditOpen) return E_INVALIDARG;
  if (!TrackMotion_IsPresent(set)) return S_FALSE;
  const int rows = TrackMotion_Is3D(set) ? 1 : kTrackMotionRows;
  for (int row = 0; row < rows; ++row) {
    tQZLIST* list = TrackMotion_RowList(set, row);
    if (!list) continue;
    const bool keptPinned = EditRow(list, start, length, kind, respectPins);
    if (!list->count && TrackMotion_InsertKeyframe(set, row, 0, FALSE) < 0) return E_OUTOFMEMORY;
    // The moved marks stay set through the sort and are cleared only after it.
    if (kind == kTrackMotionEditOpenReorder) {
      TrackMotion_SortRow(list, FALSE);
      for (int i = 0; i < list->count; ++i) Head(list, i)->flags &= ~kTrackMotionKeyMoved;
    } else if (keptPinned) {
      // Neighbours can cross a pinned keyframe: closing 100 units takes one from 250 to 150, past
      // a pin at 200.
      TrackMotion_SortRow(list, FALSE);
    }
  }
  return S_OK;
}
