// The media pool's implementation of the model's media bins service.
#pragma once

#include "model/services/mediabins.h"

// The media bins service (static; start-up installs it).
IModelMediaBins* MediaBins_ModelService();
