// Re-checking prerendered video files after a video change.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZTRACK;

// Moves the prerendered files that a change of the video track (or of any
// track, with null) makes stale to the stale list. S_FALSE when none moved.
HRESULT PrerenderedVideo_Invalidate(QZPROJECT* project, QZTRACK* track, DWORD flags);
