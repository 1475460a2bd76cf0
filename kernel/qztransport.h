// The kernel transport's length: how far playback and the time display run.
#pragma once

#include <windows.h>

#include <cstdint>

// Sets the transport length (100-ns units; negative values become 0).
HRESULT Transport_SetLength(int64_t length);
int64_t Transport_GetLength();
