// What new pan/crop and track-motion keyframes take from the preferences:
// the curve type of new video motion keyframes ("eDefEnvVideoMotionType";
// unknown types give linear), and a default smoothness stored in percent
// ("Track Motion Default Smoothness", "Pan/Crop Default Smoothness") made a
// share of 1 (held to 0 .. 1).
#pragma once

#include <cstdint>

int32_t NewKeyframe_CurveType();
double NewKeyframe_Smoothness(double percent);
