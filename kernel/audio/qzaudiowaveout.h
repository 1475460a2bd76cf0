// The system output through the wave mapper (waveOut), four blocks queued.
#pragma once

#include "kernel/audio/qzaudiooutput.h"

IQzAudioOutput* QzAudioOutput_NewWaveOut();
