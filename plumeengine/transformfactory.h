// The program's transform factory: made on first use, handed to every
// transform apply call, released at the host's shutdown.
#pragma once

#include "kernel/videofx/qzvideotransform.h"

// Not referenced for the caller; null when it cannot be made.
IQzVideoTransformFactory* VideoFx_TransformFactory();
void VideoFx_ReleaseTransformFactory();
