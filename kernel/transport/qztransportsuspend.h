// Suspending the kernel transport around a change of the mixer configuration.
// Suspensions nest; the transport runs again once every suspension is resumed.
#pragma once

#include <windows.h>

#include <cstdint>

// Adds one suspension level. S_OK.
HRESULT Transport_SuspendEx();
// Removes one level; `failed` tells that the change made while suspended
// failed. S_FALSE when the transport was not suspended.
HRESULT Transport_ResumeEx(BOOL failed);
// The current number of suspension levels.
LONG Transport_GetSuspendDepth();
// How many suspensions were ever taken, and the `failed` word of the last
// resume (-1 before the first): what the transport saw of its callers.
LONG Transport_GetSuspendCount();
LONG Transport_GetLastResumeFailed();
