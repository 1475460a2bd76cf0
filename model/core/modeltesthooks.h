// The model's fault injectors and test overrides in one place: what its tests
// set to reach a path a healthy machine never takes. The program never sets
// them; each is read and set interlocked.
#pragma once

#include <windows.h>

struct ModelTestHooks {
  // Envelope allocations left before they fail (-1 never). Set through
  // Envelope_FailAllocationsAfter.
  volatile LONG envelopeFailCountdown;
  // The height the output FX rows use in place of the measured font's (0: the
  // measured one). Set through OutputFXRows_SetFontHeightOverride.
  volatile LONG outputFxFontHeight;
};

extern ModelTestHooks g_modelTestHooks;
