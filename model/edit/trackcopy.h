// Duplicating a track with all its events and takes.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZTRACK;
struct QZEVENT;

// Creates a copy of the event on the target track at the source's start:
// takes (with their media uses), fades, envelopes, name and type settings. On
// failure the part-made copy is in the track's list and *out names it.
HRESULT Event_CopyToTrack(QZPROJECT* project, QZTRACK* target, const QZEVENT* source, QZEVENT** out);
HRESULT Project_DuplicateTrack(QZPROJECT* project, QZTRACK* track, QZTRACK** newTrack, int index);
