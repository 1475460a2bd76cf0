// Fitting an event's video-motion keyframes to a new source frame.
#pragma once

#include <windows.h>

#include "model/core/motiondata.h"

// Resets the source rectangle to the frame and scales every keyframe.
HRESULT VideoMotion_RescaleToFrameSize(VideoMotionRecord* record, int width, int height, double pixelAspect);
