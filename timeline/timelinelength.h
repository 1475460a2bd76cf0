// The main timeline's extent as the project model sees it: the last marker,
// region or command-marker time of a timeline window and the scrollable length.
#pragma once

#include <windows.h>

#include <cstdint>

// The last entry of the window's sorted list of marker, region-end and
// command-marker times; 0 when the window has no list or it is empty.
int64_t TimelineLength_GetLastMarkerTime(HWND timeline);
// Replaces the window's list of marker times (sorted here); null or count 0
// removes it. E_OUTOFMEMORY leaves the old list.
HRESULT Timeline_SetMarkerTimes(HWND timeline, const int64_t* times, int count);

// Sets the view's scrollable timeline length (clamped to 0..2^62); the main
// timeline's value (any view while there is no current one) is kept program-wide.
void TrackView_SetTimelineLength(void* view, int64_t length);
// The program-wide copy of the main timeline's scrollable length.
int64_t TimelineLength_Get();
