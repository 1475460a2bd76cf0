#include "audio/mixerwindownotify.h"

#include "audio/hostmixer.h"
#include "kernel/base/qzservice.h"

namespace {
// Without an installed window: nobody to tell.
struct NoMixerWindow final : IMixerWindowChannels {
  void ChannelsChanged(int32_t) override {}
};
QzService<IMixerWindowChannels, NoMixerWindow> g_window;
}  // namespace

IMixerWindowChannels* MixerWindow_InstallChannels(IMixerWindowChannels* window) { return g_window.Install(window); }

HRESULT MixerWindow_SignalChannelsChanged(int32_t changeCode) {
  if (!HostMixerEngine_GetMixer()) return S_FALSE;
  g_window->ChannelsChanged(changeCode);
  return S_OK;
}
