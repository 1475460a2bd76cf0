// Track group headers of a timeline view.
#pragma once

#include <windows.h>

struct QZTRACK;

// The header track of the group that holds the track at the index; null when
// the track is in no group of the view or there is no view.
QZTRACK* TrackGroups_GetHeader(void* view, QZTRACK* track, int index);
