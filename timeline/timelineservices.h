// What the project model uses of the timeline: its clipboard and track groups.
#pragma once

#include <windows.h>

struct QZTRACK;

// The current timeline view, or null while there is none.
extern void* TrackView_Current;
// The main timeline window, or null.
extern HWND Timeline_MainWindow;

// Frees the events of the timeline's clipboard and empties the system clipboard
// when the timeline window owns it.
HRESULT Timeline_ReleaseClipboard(HWND timeline);

// Whether the track at the index is in a track group of the view; with a group,
// its first and last track index.
BOOL TrackGroup_IsInGroup(void* view, QZTRACK* track, int index, int* first, int* last);
// Re-creates a group of the view over [first, last).
HRESULT TrackGroup_Recreate(void* view, int first, int last);
