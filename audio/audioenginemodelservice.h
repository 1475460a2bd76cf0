// The audio engine's side of the model's audio engine service: track streams
// and their readings, track holds, reader caches, mixer hooks and render
// callbacks, the pass count and the plug-ins' tempo host.
#pragma once

#include "model/services/audioengine.h"

IModelAudioEngine* AudioEngine_ModelService();
