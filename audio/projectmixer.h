// The host mixer takes a project that becomes the current one: the mixer
// is configured for the project's audio properties (its buses, effects and
// routing), and an opened project's saved mixer gives its channels their
// levels, pans, sends, routing and effect chains, making the effects and
// input buses it names.
#pragma once

#include <windows.h>

struct QZPROJECT;

// `previous`: the project that was current (still alive), or null. E_POINTER
// without a project; the engine sync's failure (the project keeps its block).
HRESULT HostMixer_TakeProject(QZPROJECT* project, QZPROJECT* previous);
