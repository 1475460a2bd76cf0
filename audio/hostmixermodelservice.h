// The host mixer's side of the model's host mixer service.
#pragma once

#include "model/services/hostmixer.h"

IModelHostMixer* HostMixer_ModelService();
