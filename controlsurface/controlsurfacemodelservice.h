// The control surfaces' side of the model's change feed: changes go to the
// installed manager's queue, channel-list refreshes to its rebuild.
#pragma once

#include "model/services/controlsurfacefeed.h"

IModelControlSurfaceFeed* ControlSurface_ModelService();
