/*
 * Passes engine events on to TransportClient_OnEngineEvent; the context is only tested for null,
 * since the dispatcher takes no context argument and works from the shared play context.
 */
#include "audio/transportclientcontext.h"

#include "audio/transportengine.h"
#include "kernel/transport/qztransportclock.h"

HRESULT TransportClient_ClientContextCallback(void* /*transport*/, uint32_t code, uint32_t* status, void* context,
                                              int64_t* position, LONG_PTR extra) {
  if (!context) return E_UNEXPECTED;
  return TransportClient_OnEngineEvent(code, status, position, extra);
}

HRESULT TransportClient_RegisterPlayContext() {
  return Transport_SetClientContext(&TransportClient_ClientContextCallback, TransportClient_GetPlayContext());
}
