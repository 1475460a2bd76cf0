// The motion subsystem's side of what the model asks of track motion records
// (a block's record is a TrackMotionData the service allocates) and of the
// track motion window.
#pragma once

#include "model/services/trackmotion.h"

IModelTrackMotion* TrackMotion_ModelService();
