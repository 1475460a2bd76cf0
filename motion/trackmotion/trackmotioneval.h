// Track motion at a time: the Position box of a set (its position along a
// path through every keyframe of the row, the rest blended with the earlier
// keyframe's curve, the orientation slerped), the shadow and glow boxes merged
// onto it with their colour, blur and intensity, and the row-0 extras. Only
// reads the set; render threads call it concurrently under the read lock.
#pragma once

#include <windows.h>

#include "motion/trackmotion/trackmotiondata.h"

// 1 with a value; 0 (outputs untouched) for an absent set, a set whose parent
// bit differs from `parent`, a negative row or a row without keyframes.
// `aspect` (0: none) corrects the width of a 2-D own box for the output aspect.
int TrackMotion_Evaluate(tBOUNDINGEDITBOX* box, TrackMotionFxParams* fx, TrackMotionKeyframeExtras* extras,
                         const QZPROJECT* project, const TrackMotionData* set, BOOL parent, int row, int64_t time,
                         BOOL merge, double aspect);
// The box; the row's default box when there is none.
void TrackMotion_GetBoxAt(tBOUNDINGEDITBOX* box, const QZPROJECT* project, const TrackMotionData* set, BOOL parent,
                          int row, int64_t time, BOOL merge, double aspect);
int TrackMotion_GetExtrasAt(TrackMotionKeyframeExtras* extras, const QZPROJECT* project, const TrackMotionData* set,
                            int row, int64_t time);
int TrackMotion_GetFxAt(TrackMotionFxParams* fx, const QZPROJECT* project, const TrackMotionData* set, int row,
                        int64_t time);
