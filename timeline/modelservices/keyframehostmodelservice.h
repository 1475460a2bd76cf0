// The timeline's implementation of the model's keyframe host service.
#pragma once

#include "model/services/keyframehost.h"

// The keyframe host service (static; start-up installs it).
IModelKeyframeHost* KeyframeHost_ModelService();
