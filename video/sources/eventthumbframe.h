// The timeline's event thumbnails drawn by the engine: one frame of the
// event's media through the stream thumbnails, in the screen's levels, or the
// video error colour where the frame cannot be read.
#pragma once

#include <windows.h>

#include <cstdint>

#include "timeline/view/paint/thumbnailrenderer.h"

// The thumbnail worker's renderer (installed at start-up).
HRESULT EventThumb_DrawFrame(const ThumbFrameSource& source, int64_t frame, int32_t width, int32_t height,
                             uint32_t* pixels);
