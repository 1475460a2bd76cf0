#include "audio/transportrate.h"

#include "audio/engine/enginemixdown.h"
#include "kernel/transport/qztransportclock.h"

HRESULT TransportClient_UseProjectRate(const QZPROJECT* project) {
  if (!project) return S_FALSE;
  return Transport_SetSampleRate(EngineMixdown_ProjectRate(project));
}
