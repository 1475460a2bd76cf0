// Track removal (kept for undo on the removed-tracks list); the destruction is
// in model/lifecycle/tracklifecycle.h.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZTRACK;

// Takes the track out of the project track list onto the removed-tracks list
// with its events, takes and engine objects; its events leave their groups
// and the media of its takes is held by the global media list. The list flag
// goes to the kernel's list removal. E_UNEXPECTED when the track is not in
// the project track list; then, as on any failure, nothing has changed.
HRESULT Project_RemoveTrack(QZPROJECT* project, QZTRACK* track, DWORD listFlag);
