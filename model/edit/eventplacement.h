// Placing events on tracks: moving between tracks, detaching, duplicating and
// batch deletion of tracks and events.
#pragma once

#include <windows.h>
#include <cstdint>

#include "kernel/base/qzlist.h"

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;

// Moves the event to its sorted place on another track of its type, at the
// start (0 for a negative one). 1 when it is on that track already, E_FAIL for
// a track of another type.
HRESULT Event_MoveToTrack(QZPROJECT* project, QZTRACK* track, QZEVENT* event, int64_t start, DWORD listFlag);
// Takes the event off its track; the caller owns it then. 1 when it is on no track.
HRESULT Track_DetachEvent(QZPROJECT* project, QZEVENT* event, DWORD listFlag);
// A copy of the event on the track at the start, with a new identity, no
// groups and revision 1.
HRESULT Event_Duplicate(QZEVENT* event, QZEVENT** newEvent, QZTRACK* track, int64_t start);
// Removes the listed tracks and deletes the listed events, skipping locked
// and exempt ones.
HRESULT Project_DeleteObjects(QZPROJECT* project, const tQZLIST* objects);
