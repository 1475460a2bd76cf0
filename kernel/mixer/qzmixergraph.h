// Effect graphs the mixer hands out for new channels.
#pragma once

#include <windows.h>

#include "kernel/audio/qzaudiofx.h"

// An empty, initialised graph (referenced).
HRESULT Mixer_CreateGraph(CQzAudioGraph** graph);
// Readies a new graph for a channel: its enable switch and its option word.
HRESULT Mixer_PrepareGraph(CQzAudioGraph* graph, BOOL enabled, DWORD options);
