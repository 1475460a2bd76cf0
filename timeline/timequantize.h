// Frame snapping of timeline times (nearest, floor and ceiling frames) and
// the timeline's time selection.
#pragma once

#include <windows.h>

#include <cstdint>

// The time moved to the nearest frame boundary at `rate` frames per second;
// the time itself for a rate that is not positive.
int64_t TimeQuantize_ToFrame(int64_t time, double rate);
// The frame at or before (floor) or at or after (ceil) the time at `fps`,
// with a tolerance of a few 100-ns units, as an index and as a time; a time
// on a frame boundary stays.
int64_t FrameFloorIndex(int64_t time, double fps);
int64_t FrameCeilIndex(int64_t time, double fps);
int64_t QuantizeTimeToFrameFloor(int64_t time, double fps);
int64_t QuantizeTimeToFrameCeil(int64_t time, double fps);

// The time selection of the main timeline (start and signed length).
void Timeline_SetTimeSelection(int64_t start, int64_t length);
void TimeSelection_Get(int64_t* start, int64_t* length);
