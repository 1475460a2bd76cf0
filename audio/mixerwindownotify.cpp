#include "audio/mixerwindownotify.h"

#include "audio/hostmixer.h"

namespace {
MixerWindowChannelsSink g_sink = nullptr;
void* g_context = nullptr;
}  // namespace

void MixerWindow_SetChannelsChangedSink(MixerWindowChannelsSink sink, void* context) {
  g_sink = sink;
  g_context = sink ? context : nullptr;
}

HRESULT MixerWindow_SignalChannelsChanged(int32_t changeCode) {
  if (!HostMixerEngine_GetMixer()) return S_FALSE;
  if (g_sink) g_sink(g_context, changeCode);
  return S_OK;
}
