// Older projects kept a track's placement, shadow and glow as a video-motion
// record; this builds the track's own motion set from one.
#pragma once

#include <windows.h>

#include "model/core/motiondata.h"
#include "motion/trackmotion/trackmotiondata.h"

// Builds the own set (initialised when absent, aspect 1: horizontal values
// relative to the frame width until the next aspect rescale) so that each
// row holds exactly the old keyframes. Nothing (S_FALSE) unless the old
// record is valid and has its rows; the caller frees the old record.
HRESULT TrackMotion_ConvertLegacy(TrackMotionData* set, const VideoMotionRecord* record, QZTRACK* track);
