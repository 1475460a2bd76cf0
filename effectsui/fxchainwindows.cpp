#include "effectsui/fxchainwindows.h"

namespace {

FxViewRequest g_last{};

void Remember(int32_t kind, void* view, void* target, const RECT* screen, int32_t size, int32_t argument,
              int32_t pluginIndex) {
  g_last = FxViewRequest{kind, view, target, {}, size, argument, pluginIndex};
  if (screen) g_last.screen = *screen;
}

}  // namespace

HRESULT FxChainWindows_ShowTrack(void* view, QZTRACK* track, const RECT* screen, int32_t size, int32_t argument,
                                 int32_t /*flag1*/, int32_t /*flag2*/, int32_t pluginIndex) {
  if (!track) return E_POINTER;
  Remember(1, view, track, screen, size, argument, pluginIndex);
  return S_OK;
}

HRESULT FxChainWindows_ShowBus(MixerChannel* bus, const RECT* screen, int32_t argument, int32_t /*flag1*/,
                               int32_t /*flag2*/, int32_t pluginIndex) {
  if (!bus) return E_POINTER;
  Remember(2, nullptr, bus, screen, 0, argument, pluginIndex);
  return S_OK;
}

const FxViewRequest& FxView_LastRequest() { return g_last; }
