// The surround panner window's side of the timeline's panner service: the
// track headers, bus rows and keyframe lanes open the panner through it.
#pragma once

#include "timeline/headers/surroundpanneropen.h"

ITimelineSurroundPanner* SurroundPanner_TimelineService();
