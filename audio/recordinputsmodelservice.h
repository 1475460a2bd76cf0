// The audio engine's side of the model's record-inputs service.
#pragma once

#include "model/services/recordinputs.h"

IModelRecordInputs* RecordInputs_ModelService();
