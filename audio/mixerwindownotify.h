// What the mixer window hears from the project model: that the channel list
// changed. The window installs its sink while it exists.
#pragma once

#include <windows.h>

#include <cstdint>

// What the mixer window hears of the channel list: a rebuild's change code.
struct IMixerWindowChannels {
  virtual void ChannelsChanged(int32_t changeCode) = 0;

 protected:
  ~IMixerWindowChannels() = default;
};
// The window installs itself (null takes it back) and gets the one it
// replaces; without one there is no window to tell.
IMixerWindowChannels* MixerWindow_InstallChannels(IMixerWindowChannels* window);
// Tells the window that the channel list changed, with the rebuild's change
// code. 1 without a host mixer; S_OK otherwise (also without a window).
HRESULT MixerWindow_SignalChannelsChanged(int32_t changeCode);
