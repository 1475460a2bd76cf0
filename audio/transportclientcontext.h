// The engine callback registered again with the play context as its context
// (a media preview's start does it): the same dispatcher as the transport
// client's own callback.
#pragma once

#include <windows.h>

#include <cstdint>

// E_UNEXPECTED for a null context; otherwise as TransportClient_OnEngineEvent.
HRESULT TransportClient_ClientContextCallback(void* transport, uint32_t code, uint32_t* status, void* context,
                                              int64_t* position, LONG_PTR extra);
// Registers it with the kernel transport over the play context.
HRESULT TransportClient_RegisterPlayContext();
