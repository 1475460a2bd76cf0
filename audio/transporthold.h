// The transport suspended with the host mixer's engine held, for edits that
// must not let the audio engine run a half-changed plug-in chain.
#pragma once

#include <windows.h>

// Suspends the kernel transport, adds one engine hold level and one level of
// the host mixer's suspension (the first stops the kernel mixer's streams
// and pauses its graph).
HRESULT TransportState_Suspend();
// Removes the host mixer's level (the last resumes the graph and starts the
// streams), releases the engine hold level (the engine runs again at zero)
// and resumes the transport; `failed` tells it the change made meanwhile failed.
HRESULT TransportState_ResumeHeld(BOOL failed);
