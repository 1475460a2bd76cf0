// The preview's implementation of the model's video cache service.
#pragma once

#include "model/services/videocache.h"

// The video cache service (static; start-up installs it).
IModelVideoCache* VideoCache_ModelService();
