#include "controlsurface/channelchange.h"

#include "controlsurface/controlsurface.h"

HRESULT ControlSurface_NotifyChannelChange(void* object, int32_t channel, uint32_t scope, uint32_t mask) {
  return ControlSurface_NotifyChange(4, scope, mask, object, static_cast<uint32_t>(channel), 1);
}
