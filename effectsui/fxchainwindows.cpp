/*
 * Turns a request to show the plug-in chain of a track, a bus or an event into a call of
 * FxView_Open. Each entry point rejects a null target, stores the request in g_last, builds a
 * context for the target and hands it to Open. Storing comes before building, so a request that
 * opens nothing is still the one FxView_LastRequest returns.
 */
#include "effectsui/fxchainwindows.h"

#include "effectsui/chainwindow/fxview.h"
#include "effectsui/chainwindow/fxviewrecord.h"
#include "effectsui/chains/fxchainhelpers.h"
#include "effectsui/chains/fxviewcontext.h"
#include "framework/appprefs.h"
#include "model/core/event.h"
#include "model/core/track.h"

namespace {

FxViewRequest g_last{};

void Remember(int32_t kind, void* view, void* target, const RECT* screen, int32_t size, int32_t argument,
              int32_t pluginIndex) {
  g_last = FxViewRequest{kind, view, target, {}, size, argument, pluginIndex};
  // The assignment above zeroed the rectangle, so a call without one cannot leave an earlier
  // request's rectangle behind.
  if (screen) g_last.screen = *screen;
}

HRESULT Open(FxViewContext* context, int32_t force, int32_t activate, int32_t ignoreShift, int32_t index) {
  if (!context) {
    // Not an audio chain: the window shows that nothing is selected.
    if (FxViewRecord* v = FxView_Record()) FxView_ShowNoContext(v);
    // S_FALSE still passes SUCCEEDED(), so a caller testing only that cannot tell this case from
    // an opened chain.
    return S_FALSE;
  }
  return FxView_Open(context, FxViewOpenFlags{force, activate, ignoreShift, index});
}

}  // namespace

HRESULT FxChainWindows_ShowTrack(void* view, QZTRACK* track, const RECT* screen, int32_t size, int32_t argument,
                                 int32_t flag1, int32_t flag2, int32_t pluginIndex) {
  if (!track) return E_POINTER;
  Remember(1, view, track, screen, size, argument, pluginIndex);
  return Open(FxViewContext_ForTrack(track, 0, size), argument, flag1, flag2, pluginIndex);
}

HRESULT FxChainWindows_ShowBus(MixerChannel* bus, const RECT* screen, int32_t argument, int32_t flag1,
                               int32_t flag2, int32_t pluginIndex) {
  if (!bus) return E_POINTER;
  Remember(2, nullptr, bus, screen, 0, argument, pluginIndex);
  return Open(FxViewContext_ForBus(App_CurrentProject, bus), argument, flag1, flag2, pluginIndex);
}

HRESULT FxChainWindows_ShowEvent(void* view, QZEVENT* event, const RECT* screen, int32_t size, int32_t argument,
                                 int32_t flag1, int32_t flag2, int32_t pluginIndex) {
  if (!event) return E_POINTER;
  Remember(3, view, event, screen, size, argument, pluginIndex);
  return Open(FxViewContext_ForEvent(event, 0, size), argument, flag1, flag2, pluginIndex);
}

// Refers to the one shared record: the next accepted request overwrites it, so copy it to keep it.
const FxViewRequest& FxView_LastRequest() { return g_last; }
