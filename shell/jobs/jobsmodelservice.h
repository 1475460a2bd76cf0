// The shell's implementation of the model's jobs service.
#pragma once

#include "model/services/jobs.h"

// The job manager service (static; start-up installs it).
IModelJobs* JobManager_ModelService();
