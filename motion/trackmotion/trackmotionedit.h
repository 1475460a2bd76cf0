// Timeline edits of a time range applied to a track motion set: the
// keyframes of every row follow the range's deletion, ripple or opening.
#pragma once

#include <windows.h>

#include <cstdint>

#include "motion/trackmotion/trackmotiondata.h"

enum TrackMotionEditKind : int {
  kTrackMotionEditDelete = 0,        // keyframes inside the range go
  kTrackMotionEditDeleteClose = 1,   // ... and later ones move back by its length
  kTrackMotionEditOpen = 2,          // keyframes at or after its start move on by its length
  kTrackMotionEditOpenReorder = 3,   // as open, then the row is put back in time order
};

// Applies the edit of [start, start + length) to every row of the set (one
// row for a 3-D set). With `respectPins`, pinned keyframes stay where they
// are. A row left empty gets one default keyframe at time 0. The opening
// kinds take a negative length too (the ripple back; times stop at 0).
// S_FALSE for an absent set; E_INVALIDARG for an unknown kind or a negative
// length of a deletion.
HRESULT TrackMotion_ApplyTimelineEdit(TrackMotionData* set, int64_t start, int64_t length, int kind,
                                      BOOL respectPins);
