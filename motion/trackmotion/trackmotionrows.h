// A track motion set offered to the project model as rows of keyframes, so
// that the timeline's edits of time ranges (insert time, delete, ripple) and
// the post-edit ripple move its keyframes. One view per set, made on first
// use and dropped when the set is freed.
#pragma once

#include "model/core/trackmotionkeyframes.h"
#include "motion/trackmotion/trackmotiondata.h"

// The set's view (null for null or when out of memory).
ITrackMotionKeyframes* TrackMotion_RowView(TrackMotionData* set);
// Drops the set's view (before the set is freed).
void TrackMotion_DropRowView(TrackMotionData* set);
