#include "audio/buscontext.h"

#include <new>

namespace {

BOOL g_mixerWindowOpen = FALSE;

}  // namespace

void MixerWindow_SetOpen(BOOL open) { g_mixerWindowOpen = open ? TRUE : FALSE; }
BOOL MixerWindow_IsOpen() { return g_mixerWindowOpen; }

SProjBusContext* MixerWindow_CreateStripContext(QZPROJECT* /*project*/, IStream* /*stream*/, MixerChannel* channel,
                                          int32_t /*flag*/) {
  if (!g_mixerWindowOpen) return nullptr;
  auto* context = new (std::nothrow) SMixViewBusContext();
  if (context) context->owner = channel;
  return context;
}
