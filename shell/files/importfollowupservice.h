// The program's follow-up of an import (model/services/importfollowup.h).
#pragma once

#include "model/services/importfollowup.h"

// The service start-up installs (static).
IImportFollowUp* ImportFollowUp_Service();
