// The renderer's side of what the model asks of it about prerendered files.
#pragma once

#include "model/services/prerenderedfiles.h"

IModelPrerenderedFiles* PrerenderedFiles_ModelService();
