// Per-channel change reports: a parameter change of one channel of a channel
// strip (the surround master's channels), as the channel list hears it.
#pragma once

#include <windows.h>

#include <cstdint>

// Queues a type-4 change naming the object, the channel (a channel mask, or
// -1 for all channels) and the per-channel mark (the second word, 1).
HRESULT ControlSurface_NotifyChannelChange(void* object, int32_t channel, uint32_t scope, uint32_t mask);
