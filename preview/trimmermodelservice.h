// The preview's implementation of the model's trimmer service.
#pragma once

#include "model/services/trimmer.h"

// The trimmer service (static; start-up installs it).
IModelTrimmer* Trimmer_ModelService();
