#include "audio/engine/enginetransport.h"

#include "audio/engine/enginemixdown.h"
#include "kernel/qztransportclock.h"

namespace {
constexpr int32_t kMasterBus = -1;
volatile LONG g_mixing = 0;
}  // namespace

void EngineTransport_RenderHook(void* context, float* buffer, uint32_t frames, uint32_t channels, int64_t timeline,
                                int64_t /*stream*/) {
  auto* slot = static_cast<QZPROJECT* volatile*>(context);
  QZPROJECT* project = slot ? *slot : nullptr;
  if (!project || Transport_GetRate() != 1.0) return;
  const AudioEngine_RenderCallbacks* callbacks = EngineMixdown_Callbacks();
  if (!callbacks || !callbacks->render) return;
  InterlockedExchange(&g_mixing, 1);
  callbacks->render(nullptr, project, kMasterBus, timeline, buffer, static_cast<int32_t>(frames),
                    static_cast<int32_t>(channels));
}

void EngineTransport_EndPlayback() {
  if (InterlockedExchange(&g_mixing, 0)) EngineMixdown_Reset();
}
