// The transitions at event edges as the timeline reaches them
// (model/services/videotransitions.h); start-up installs it.
#pragma once

#include "model/services/videotransitions.h"

IModelVideoTransitions* VideoTransitions_ModelService();
