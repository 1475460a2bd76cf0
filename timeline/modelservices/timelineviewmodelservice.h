// The timeline's implementation of the model's timeline view service.
#pragma once

#include "model/services/timelineview.h"

// The timeline view service (static; start-up installs it).
IModelTimelineView* TimelineView_ModelService();
