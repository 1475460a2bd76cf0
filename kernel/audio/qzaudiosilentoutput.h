// The silent output: behaves as a device that holds `queuedBlocks` blocks
// (at least 1): it asks for that many at the start, then for one more
// whenever the performance counter says one would have finished playing, and
// discards them.
#pragma once

#include "kernel/audio/qzaudiooutput.h"

constexpr uint32_t QZAUDIOOUTPUT_SILENT_QUEUE = 1;  // the blocks it holds unless asked for more
constexpr uint32_t QZAUDIOOUTPUT_MAX_QUEUE = 64;

IQzAudioOutput* QzAudioOutput_NewSilent(uint32_t queuedBlocks = QZAUDIOOUTPUT_SILENT_QUEUE);
