/*
 * Maps a mixer channel to its mix plan number and reads that bus's levels from the engine.
 */
#include "model/mixer/busmeters.h"

#include "kernel/mixer/qzmixer.h"
#include "model/mixer/audioproperties.h"
#include "model/services/audioengine.h"

int32_t Bus_GetPlanIndex(const QZPROJECT* project, const MixerChannel* bus) {
  switch (bus ? bus->GetKind() : 0) {
    case kMixerMaster: return kPlanBusMaster;
    case kMixerBus: return bus->GetIndex() - 1;
    // With a bus count of 4, buses 1 to 4 take 0 to 3 and FX send 0 takes 4.
    case kMixerFxSend: return Project_GetBusCount(project) + bus->GetIndex();
    default: return kPlanBusNone;
  }
}

HRESULT Bus_GetMeterLevels(const QZPROJECT* project, const MixerChannel* bus, int64_t time, int selector,
                           float levels[2], int32_t values[2]) {
  if (!levels || !values) return E_POINTER;
  levels[0] = levels[1] = 0.0f;
  values[0] = values[1] = 0;
  const int32_t planBus = Bus_GetPlanIndex(project, bus);
  if (planBus == kPlanBusNone) return S_FALSE;
  if (AudioEngineHost_GetBusLevels(planBus, selector, time, levels, values) == S_OK) return S_OK;
  // The engine call may have written something before it gave up, so zeros are restored.
  levels[0] = levels[1] = 0.0f;
  values[0] = values[1] = 0;
  return S_FALSE;
}
