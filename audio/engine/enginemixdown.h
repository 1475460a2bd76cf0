// The engine's mix of a project for the kernel mixer's mixdown renders: the
// render callback builds the project's mix plan and an engine mixer at the
// first block of a render and mixes each block from it; the render's end (or
// a block that does not continue the last one) lets them go.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/services/audioengine.h"

// The callbacks to install with AudioEngine_SetRenderCallbacks.
const AudioEngine_RenderCallbacks* EngineMixdown_Callbacks();
// Stream workers of the renders from now on (0: one per processor and one more).
void EngineMixdown_SetWorkerCount(int32_t workers);
// Frees the mixer and plan of the render in hand, if any.
void EngineMixdown_Reset();
