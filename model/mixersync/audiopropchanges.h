// Changes of the project's audio properties: master bus mode, driver choice,
// a whole property block, the block of an undo record and the activation of
// a project's mixer. Each runs the audio engine configuration sync with the
// flags of what changed and repairs the tracks' routing after it. GUI thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/mixer/audioproperties.h"

struct QZPROJECT;

// QZ_S_NOTRUN when nothing differs.
HRESULT Project_SetMasterBusMode(QZPROJECT* project, int32_t mode, uint32_t outputChannels);
// Caller flags: 0x1 or 0x2 re-apply the mixer, 0x4 force a driver change,
// 0x1000 the buffer time, 0x2000 or 0x4000 the engine properties.
HRESULT Project_SetMixerDriver(QZPROJECT* project, int32_t model, const wchar_t* name, int32_t midiType,
                               uint32_t callerFlags);
// Takes the block's saved mixer stream.
HRESULT Project_SetAudioProperties(QZPROJECT* project, QZAUDIOPROPS* block, BOOL suspend);
HRESULT Project_ActivateMixer(QZPROJECT* project, QZPROJECT* previous);
HRESULT Project_ResyncMixer(QZPROJECT* project);
HRESULT Project_PushEngineProperties(QZPROJECT* project);
// 0 after applying a pending output shift, else 1.
int32_t Project_FixTrackRouting(QZAUDIOPROPS* block, QZPROJECT* project, BOOL driverChanged);
