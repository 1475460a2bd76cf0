// Making tracks and freeing them.
#pragma once

#include <windows.h>

#include "kernel/base/qzlist.h"

struct QZPROJECT;
struct QZTRACK;

HRESULT Track_CreateInList(QZTRACK** track, QZPROJECT* project, int type, tQZLIST* list, int index,
                           const wchar_t* name, const wchar_t* groupName, BOOL joinGroup);
HRESULT Track_InitAudioEngineState(QZTRACK* track);
HRESULT Track_InitByType(QZPROJECT* project, QZTRACK* track);
HRESULT Project_AddTrackToList(QZTRACK** track, QZPROJECT* project, int type, tQZLIST* list, int index,
                               const wchar_t* name, const wchar_t* groupName, BOOL joinGroup);
HRESULT Project_AddTrack(QZTRACK** track, QZPROJECT* project, int type, int index, const wchar_t* name,
                         BOOL joinGroup);
HRESULT Project_CreateTrack(QZTRACK** track, QZPROJECT* project, int type, int index, const wchar_t* name,
                            const wchar_t* groupName, BOOL joinGroup);
HRESULT Track_CreateDetached(QZTRACK** track, QZPROJECT* project, int type, int index, const wchar_t* name);

// Frees the track and everything it owns; the track is in no list any more.
// An armed track is disarmed first. S_OK; E_POINTER for a null track.
HRESULT Track_Destroy(QZPROJECT* project, QZTRACK* track);
// Frees a track and everything it owns (the track is in no list any more).
void Track_Destroy(QZTRACK* track);

// Disarms (while the host mixer is held) and destroys the tracks on the
// removed-track list. The armed-input refresh's result, or 0.
HRESULT Project_PurgeRemovedTracks(QZPROJECT* project);
// Frees what the track still holds of a stored graph.
void Track_FreeSavedGraph(QZTRACK* track);
