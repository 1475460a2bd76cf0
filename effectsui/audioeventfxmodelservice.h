// The audio event FX side of what the model asks of it.
#pragma once

#include "model/services/audioeventfx.h"

IModelAudioEventFx* AudioEventFx_ModelService();
