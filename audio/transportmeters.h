// The meter display the transport's idle update drives while it plays: the
// program installs the function that draws the track views' meters (null
// takes it back); without one the update draws nothing.
#pragma once

#include <windows.h>

#include <cstdint>

// Draws the meters at a transport time (100-ns units); `clear` shows no signal.
using TransportMeterUpdate = void (*)(int64_t time, BOOL clear);
void TransportClient_SetMeterUpdate(TransportMeterUpdate update);
void TransportClient_UpdateMeters(int64_t time, BOOL clear);
