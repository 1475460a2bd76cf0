// The timeline's implementations of the model's keyframe host services: the
// hosts of tracks and buses, their rows and their making.
#pragma once

#include "model/services/keyframehost.h"

// The keyframe host service (static; start-up installs it).
IModelKeyframeHost* KeyframeHost_ModelService();
// The maker of the hosts (static; start-up installs it).
IModelKeyframeHostMaker* KeyframeHostMaker_ModelService();
