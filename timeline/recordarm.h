// Record arming of tracks, as the track headers do it.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZTRACK;

// Arms (arm nonzero) or disarms an audio track for recording and reports it
// to the control surfaces (type 4, scope 0x10000, mask 1). S_FALSE when the
// track already is in that state or cannot record (not an audio track).
HRESULT Track_SetRecordArm(QZPROJECT* project, QZTRACK* track, BOOL arm);
// Re-applies the inputs of the project's armed tracks and keeps the
// program-wide state that says whether any track is armed.
HRESULT Project_RefreshArmedInputs(QZPROJECT* project, void* view);
// Whether the last refresh found an armed track.
BOOL Timeline_AnyTrackArmed();
