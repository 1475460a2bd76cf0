// The timeline's implementation of the model's bus-row service.
#pragma once

#include "model/mixer/busrowcontext.h"
#include "model/services/timelinebusrows.h"

// The bus-row service (static; start-up installs it).
IModelTimelineBusRows* TimelineBusRows_ModelService();
// What the bus rows do with their contexts' changes (static; start-up installs it).
IBusRowViews* BusRowViews_ModelService();
