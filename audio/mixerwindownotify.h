// What the mixer window hears from the project model: that the channel list
// changed. The window installs its sink while it exists.
#pragma once

#include <windows.h>

#include <cstdint>

typedef void (*MixerWindowChannelsSink)(void* context, int32_t changeCode);
// Installs the window's sink; null removes it.
void MixerWindow_SetChannelsChangedSink(MixerWindowChannelsSink sink, void* context);
// Tells the window that the channel list changed, with the rebuild's change
// code. 1 without a host mixer; S_OK otherwise (also without a window).
HRESULT MixerWindow_SignalChannelsChanged(int32_t changeCode);
