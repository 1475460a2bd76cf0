// Freeing events: what an event owns, and deleting events from a track.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;

// Releases what the event owns; the record stays for the caller to free.
HRESULT Event_Free(QZPROJECT* project, QZTRACK* track, QZEVENT* event);
HRESULT Track_DeleteEventAt(QZPROJECT* project, QZTRACK* track, int index, DWORD listFlag, BOOL rebuildSegments);
HRESULT Track_DeleteEvent(QZPROJECT* project, QZEVENT* event, DWORD listFlag);
HRESULT Track_DeleteAllEvents(QZPROJECT* project, QZTRACK* track);
// Frees what the event still holds of a stored graph.
void Event_FreeSavedGraph(QZEVENT* event);
