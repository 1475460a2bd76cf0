// The shell's implementation of the model's wait-cursor service.
#pragma once

#include "model/services/waitcursor.h"

// The system wait cursor (static; start-up installs it).
IModelWaitCursor* WaitCursor_ModelService();
