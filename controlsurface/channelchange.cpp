/*
 * Turns a per-channel report into the general change call, casting the signed channel so -1
 * becomes 0xFFFFFFFF.
 */
#include "controlsurface/channelchange.h"

#include "controlsurface/controlsurface.h"
#include "model/services/controlsurfacechanges.h"

HRESULT ControlSurface_NotifyChannelChange(void* object, int32_t channel, uint32_t scope, uint32_t mask) {
  return ControlSurface_NotifyChange(kChangeKindObject, scope, mask, object, static_cast<uint32_t>(channel), 1);
}
