// The FX windows' side of what the model asks of them.
#pragma once

#include "model/services/fxwindows.h"

IModelFxWindows* FxWindows_ModelService();
