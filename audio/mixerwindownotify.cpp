/*
 * Passes channel-list and meter notices up to sinks installed at run time, with do-nothing sinks
 * standing in so that callers here need no null check.
 */
#include "audio/mixerwindownotify.h"

#include "audio/hostmixer.h"
#include "kernel/base/qzservice.h"

namespace {
// Without an installed window: nobody to tell.
struct NoMixerWindow final : IMixerWindowChannels {
  void ChannelsChanged(int32_t) override {}
};
QzService<IMixerWindowChannels, NoMixerWindow> g_window;
// Without an installed window: no meters to draw.
struct NoMixerMeters final : IMixerWindowMeters {
  void Update(int64_t, int64_t) override {}
  void Reset() override {}
};
QzService<IMixerWindowMeters, NoMixerMeters> g_meters;
constexpr int64_t kNewestReadings = -1;
}  // namespace

IMixerWindowChannels* MixerWindow_InstallChannels(IMixerWindowChannels* window) { return g_window.Install(window); }

HRESULT MixerWindow_SignalChannelsChanged(int32_t changeCode) {
  if (!HostMixerEngine_GetMixer()) return S_FALSE;
  g_window->ChannelsChanged(changeCode);
  return S_OK;
}

IMixerWindowMeters* MixerWindow_InstallMeters(IMixerWindowMeters* meters) { return g_meters.Install(meters); }

void MixerWindow_FlushMeters() {
  // The order matters: Reset has to come last, or the final readings would be left standing on the
  // meters after the streams have stopped.
  g_meters->Update(kNewestReadings, kNewestReadings);
  g_meters->Reset();
}
