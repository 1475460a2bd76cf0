// The motion subsystem's side of what the model asks of track motion records
// and the track motion window.
#pragma once

#include "model/services/trackmotion.h"

IModelTrackMotion* TrackMotion_ModelService();
