// Fitting an event's video-motion keyframes to a new source frame.
#pragma once

#include <windows.h>

#include "motion/motiondata.h"

// Resets the source rectangle to the frame and scales every keyframe.
HRESULT VideoMotion_RescaleToFrameSize(VideoMotionRecord* record, int width, int height, double pixelAspect);
