// The metronome switch of the Options menu: it reaches the kernel mixer's
// metronome, the saved preference and the control surfaces. GUI thread.
#pragma once

#include <windows.h>

// Switches the metronome on or off. Without a kernel mixer the host mixer's
// answer is returned and the preference is left as it was; a mixer that
// refuses the switch leaves the preference unchanged too.
HRESULT Mixer_SetMetronomeActive(BOOL on);
