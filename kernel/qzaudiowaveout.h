// The system output through the wave mapper (waveOut), four blocks queued.
#pragma once

#include "kernel/qzaudiooutput.h"

IQzAudioOutput* QzAudioOutput_NewWaveOut();
