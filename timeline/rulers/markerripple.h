// Markers, regions, CD items and command markers following time inserted
// into or removed from the main timeline (each bar's shift one undo step
// unless the caller's step is open), and the marker navigation the timeline
// uses: the n-th snap point before or after a time and the neighbouring CD
// item.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/markers.h"
#include "timeline/view/layout/trackviewtypes.h"

struct QZPROJECT;

// Undo step codes of the ripple shifts by bar: inserting and removing time.
enum : int {
  kUndoRippleMarkersInsert = 3,
  kUndoRippleMarkersRemove = 5,
  kUndoRippleCommandsInsert = 80,
  kUndoRippleCommandsRemove = 81,
  kUndoRippleKeyframesInsert = 86,
  kUndoRippleKeyframesRemove = 87,
  kUndoRippleCdInsert = 1164,
  kUndoRippleCdRemove = 1165,
};

// How the items after the edit point move (the marker shift mode preference,
// `AppEditingPrefs::markerShiftMode`).
enum : int32_t {
  kMarkerShiftInsertRemove = 0,  // items in removed time are deleted, regions cut
  kMarkerShiftCollapse = 1,      // items shift; those pushed onto one time collapse
  kMarkerShiftStretch = 2,       // items shift; regions over the edit point stretch
};


// All bars of the main timeline (0 for another strip); 1 when a list changed.
int MarkerBar_RippleMarkers(TrackViewContext* ctx, int64_t time, int64_t amount, bool inserting, bool stepOpen,
                            int shiftMode);
bool MarkerBar_RippleBar(TrackViewPane* pane, TrackViewContext* ctx, int64_t time, int64_t amount, bool inserting,
                         bool stepOpen, int shiftMode);
// Insert or remove [time, time + amount) in one list of a bar kind.
bool MarkerBar_InsertOrRemoveTime(QZPROJECT* project, tQZLIST* list, int kind, bool inserting, int64_t time,
                                  int64_t amount);
// Items at or after the time move by the signed amount; stretch lets regions
// over the time change their length, else items squeezed together collapse.
bool MarkerBar_ShiftFrom(QZPROJECT* project, tQZLIST* list, int kind, int64_t time, int64_t amount, bool stretch);

// A CD shift is a whole number of CD frames: the nearest when inserting,
// rounded down when removing.
int64_t MarkerBar_CdFrameAmount(int64_t amount, bool inserting);

// count > 0: the count-th snap point after the time; count < 0 the |count|-th
// before it; 0 the time itself (never past the end). index is -1 unless a
// snap point is returned.
int64_t MarkerBar_FindSnapPoint(const TrackViewContext* ctx, int64_t time, int count, int* index);
// The first CD item start after (direction > 0) or the last before the time;
// CD indices count only with includeIndices.
int64_t CDLayout_FindBoundary(const TrackViewContext* ctx, int64_t time, int direction, bool includeIndices);
