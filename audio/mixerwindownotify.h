// What the mixer window hears from below it: from the project model that the
// channel list changed, from the host mixer that its streams stopped (the
// meters' last reading, then no signal). The window's sinks are installed at
// start-up and answer for the window while it exists.
#pragma once

#include <windows.h>

#include <cstdint>

// What the mixer window hears of the channel list: a rebuild's change code.
struct IMixerWindowChannels {
  virtual void ChannelsChanged(int32_t changeCode) = 0;

 protected:
  ~IMixerWindowChannels() = default;
};
// Installs the window's sink (null takes it back) and gets the one it
// replaces; without one there is no window to tell.
IMixerWindowChannels* MixerWindow_InstallChannels(IMixerWindowChannels* window);
// Tells the window that the channel list changed, with the rebuild's change
// code. 1 without a host mixer; S_OK otherwise (also without a window).
HRESULT MixerWindow_SignalChannelsChanged(int32_t changeCode);

// The window's meters as the host mixer drives them when its streams stop.
struct IMixerWindowMeters {
  // The meter pass at the times (100-ns units; -1 the newest readings).
  virtual void Update(int64_t time, int64_t previewTime) = 0;
  // Every strip's meters show no signal.
  virtual void Reset() = 0;

 protected:
  ~IMixerWindowMeters() = default;
};
// Installed and taken back like the channel sink; without one there are no meters.
IMixerWindowMeters* MixerWindow_InstallMeters(IMixerWindowMeters* meters);
// The streams stopped: the meters take their last readings, then fall to no signal.
void MixerWindow_FlushMeters();
