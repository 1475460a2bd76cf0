// The timeline's implementation of the model's bus-row service.
#pragma once

#include "model/services/timelinebusrows.h"

// The bus-row service (static; start-up installs it).
IModelTimelineBusRows* TimelineBusRows_ModelService();
