/*
 * Decides which context a mixer channel gets: none while the window flag is off, the installed
 * maker's when it has a window, otherwise a plain one. The flag and the maker are shared by the
 * whole program.
 */
#include "audio/buscontext.h"
#include "kernel/base/qzservice.h"

#include <new>

namespace {

BOOL g_mixerWindowOpen = FALSE;
QzService<IMixerStripMaker> g_maker;

}  // namespace

void MixerWindow_SetOpen(BOOL open) { g_mixerWindowOpen = open ? TRUE : FALSE; }
BOOL MixerWindow_IsOpen() { return g_mixerWindowOpen; }

IMixerStripMaker* MixerWindow_InstallStripMaker(IMixerStripMaker* maker) {
  IMixerStripMaker* previous = g_maker.Installed();
  g_maker.Install(maker);
  return previous;
}

SProjBusContext* MixerWindow_CreateStripContext(QZPROJECT* project, IStream* stream, MixerChannel* channel,
                                                int32_t /*flag*/) {
  if (!g_mixerWindowOpen) return nullptr;
  if (g_maker && g_maker->HasWindow()) return g_maker->MakeStrip(project, stream, channel);
  auto* context = new (std::nothrow) SMixViewBusContext();
  if (!context) return nullptr;
  context->owner = channel;
  if (stream && FAILED(context->Load(stream))) {
    // A context whose load failed is given up, so callers see a loaded one or null.
    context->Destroy(TRUE);
    return nullptr;
  }
  return context;
}
