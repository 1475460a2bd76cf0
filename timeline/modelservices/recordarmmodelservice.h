// The timeline's implementation of the model's record-arm service.
#pragma once

#include "model/services/recordarm.h"

// The record-arm service (static; start-up installs it).
IModelRecordArm* RecordArm_ModelService();
