// The transport suspended with the host mixer's engine held, for edits that
// must not let the audio engine run a half-changed plug-in chain.
#pragma once

#include <windows.h>

// Suspends the kernel transport and adds one engine hold level.
HRESULT TransportState_Suspend();
// Releases one engine hold level (the engine runs again at zero) and resumes the transport.
HRESULT TransportState_ResumeHeld();
