// The system output through waveOut, four blocks queued: the wave mapper,
// or the device the audio device preferences chose.
#pragma once

#include "kernel/audio/qzaudiooutput.h"

IQzAudioOutput* QzAudioOutput_NewWaveOut();

// The waveOut device outputs opened from now on play to (WAVE_MAPPER: the
// system's choice); an id beyond the devices is the mapper's at the open.
void QzAudioWaveOut_SetDevice(UINT device);
UINT QzAudioWaveOut_GetDevice();
