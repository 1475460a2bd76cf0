// The mix-wide bypass of every audio effect on tracks, buses and the master
// ("Bypass all audio effects"): the kernel mixer keeps the switch, the engine
// mixer hears every effect graph dry while it is on, and the control surfaces
// learn of each change. GUI thread.
#pragma once

#include <windows.h>

// Sets the bypass, then tells the control surfaces (a host-state change).
// 1 without a host mixer or kernel mixer engine; the engine's failure
// otherwise (nothing changes then).
HRESULT HostMixer_SetFxBypass(BOOL on);
// Switches the bypass to the other state, as HostMixer_SetFxBypass.
HRESULT HostMixer_ToggleFxBypass();
// FALSE without a kernel mixer engine.
BOOL HostMixer_IsFxBypassed();
