// The mixer windows' side of the model's mixer window service.
#pragma once

#include "model/services/mixerwindow.h"

IModelMixerWindow* MixerWindow_ModelService();
