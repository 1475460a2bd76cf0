// What the project model uses of the trimmer.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZTRACK;
struct QZMEDIA;

// Flag 0 remembers the trimmer's media and stream selection and unloads the
// media; flag 1 reloads it.
HRESULT Trimmer_SaveRestoreMedia(QZPROJECT* project, int flag);
// The media the trimmer shows, or null.
QZMEDIA* Trimmer_GetMedia();
// Whether the track is one of the trimmer's private tracks (their events keep
// their media references in the global media list).
BOOL Trimmer_IsPrivateTrack(const QZTRACK* track);
// Registers or unregisters a private track of the trimmer.
void Trimmer_SetPrivateTrack(QZTRACK* track, BOOL add);
