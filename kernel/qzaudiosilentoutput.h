// The silent output: asks for a block whenever the performance counter says
// the previous one would have finished playing, and discards it.
#pragma once

#include "kernel/qzaudiooutput.h"

IQzAudioOutput* QzAudioOutput_NewSilent();
