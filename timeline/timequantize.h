// Frame snapping of timeline times and the timeline's time selection.
#pragma once

#include <windows.h>

#include <cstdint>

// The time moved to the nearest frame boundary at `rate` frames per second;
// the time itself for a rate that is not positive.
int64_t TimeQuantize_ToFrame(int64_t time, double rate);

// The time selection of the main timeline (start and signed length).
void Timeline_SetTimeSelection(int64_t start, int64_t length);
void TimeSelection_Get(int64_t* start, int64_t* length);
