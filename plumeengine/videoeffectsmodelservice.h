// The video effects host's side of what the model asks of it: plug-ins found
// in the program's plug-in list, instances made from its descriptors, and
// instance records read back into chains.
#pragma once

#include "model/services/videoeffects.h"

IModelVideoEffects* VideoEffects_ModelService();

// The GUID of the instance record of the host's own plug-ins, and the size
// its record header announces.
// {A2FC1A41-01F6-460E-AE5A-2BE4AF57B92E}
extern const GUID kPlumeInstanceRecordGuid;
constexpr uint32_t kPlumeInstanceRecordSize = 48;
