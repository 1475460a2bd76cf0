// The motion subsystem's answer to the render engine's track layers: a
// track's own or parent motion set evaluated at a frame's time (the
// Position box, the 3-D extras, the shadow and glow). Start-up installs it
// (MotionLayer_InstallTrackMotion).
#pragma once

#include "video/layers/layerprepare.h"

ITrackLayerMotion* TrackLayerMotion_Service();
