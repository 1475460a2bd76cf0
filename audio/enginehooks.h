// The audio engine's hooks that the audio properties carry for the kernel mixer.
#pragma once

#include <windows.h>

#include "model/services/audioengine.h"

// The hooks the engine installs: the first two pairs and the last callback.
const AudioProps_EngineHooks& AudioEngineCore_DefaultHooks();
