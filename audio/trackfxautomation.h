// The effect automation of a track's effect graph while the engine plays it:
// the engine's track effect automation, answered through FxAutomation_Callback for
// every plug-in of the graph (its key is its position among the chain's
// plug-ins, position filters not counted, as the effect envelopes name it);
// plug-ins with a tempo client get a tempo host of their own that follows the
// blocks played.
#pragma once

#include "audio/engine/graph/trackfx.h"

// The automation to install with TrackFx_InstallAutomation.
ITrackFxAutomation* TrackFxAutomation_Service();
