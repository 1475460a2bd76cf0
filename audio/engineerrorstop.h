// What the transport does when the audio engine reports an error (message
// 1937 at the main frame): everything it plays or monitors stops, and a
// recording's stop is taken up before the frame clears the engine's error, so
// that the take's end and the Recorded Files dialog after it still see what
// went wrong. Installed into the engine's host at start-up.
#pragma once

#include "audio/engine/graph/enginehost.h"

IAudioEngineStop* TransportClient_EngineErrorStop();
