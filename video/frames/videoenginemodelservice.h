// The video engine's side of what the model asks of it.
#pragma once

#include "model/services/videoengine.h"

IModelVideoEngine* VideoEngine_ModelService();
