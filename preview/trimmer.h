// Stand-in until the trimmer window is built: the trimmer's media and its
// private tracks as the model asks them through its trimmer service.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZTRACK;
struct QZMEDIA;

// Flag 0 remembers the trimmer's media and unloads it; flag 1 reloads it.
HRESULT TrimmerMedia_SaveRestore(QZPROJECT* project, int flag);
// The media the trimmer shows, or null.
QZMEDIA* TrimmerMedia_Get();
// Whether the track is one of the trimmer's private tracks (their events keep
// their media references in the global media list).
BOOL TrimmerTracks_IsPrivate(const QZTRACK* track);
// Registers or unregisters a private track of the trimmer.
void Trimmer_SetPrivateTrack(QZTRACK* track, BOOL add);
