// The video effects host's side of what the model asks of it.
#pragma once

#include "model/services/videoeffects.h"

IModelVideoEffects* VideoEffects_ModelService();
