// The motion subsystem's side of what the model asks of the pan/crop and video
// motion windows.
#pragma once

#include "model/services/eventmotion.h"

IModelEventMotion* EventMotion_ModelService();
