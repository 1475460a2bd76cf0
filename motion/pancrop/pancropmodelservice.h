// The motion data libraries' answers to what the model asks of pan/crop and
// video-motion records; start-up installs it.
#pragma once

#include "model/services/motiondata.h"

IModelMotionData* PanCrop_MotionDataService();
