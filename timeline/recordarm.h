// Record arming of tracks as the track headers do it.
#pragma once

#include <windows.h>

struct QZPROJECT;
struct QZTRACK;

enum : UINT {
  IDS_RECORD_ARM_NOT_AUDIO = 46700,
};

// Arms or disarms an audio track for recording (track flag 0x80) and reports
// the change to the control surfaces. Other tracks get an error box and 1.
HRESULT RecordArm_SetTrack(QZPROJECT* project, QZTRACK* track, BOOL arm);
// Re-applies the inputs of the armed tracks. The view may be null.
HRESULT RecordArm_RefreshInputs(QZPROJECT* project, void* view);
