// The timeline's clipboard and track groups.
#pragma once

#include <windows.h>

struct QZTRACK;

// The current view and main window are the model's TrackView_Current and Timeline_MainWindow.
#include "model/services/timelineview.h"

// Frees the events of the timeline's clipboard and empties the system clipboard
// when the timeline window owns it.
HRESULT TimelineClipboard_Release(HWND timeline);

// Whether the track at the index is in a track group of the view; with a group,
// its first and last track index.
BOOL TrackGroups_IsInGroup(void* view, QZTRACK* track, int index, int* first, int* last);
// Re-creates a group of the view from its first through its last track index.
HRESULT TrackGroups_Recreate(void* view, int first, int last);
