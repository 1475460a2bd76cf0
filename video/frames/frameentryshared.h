// What the frame entry points share between their files.
#pragma once

#include "video/compositing/rendersettings.h"

class CRenderer;

// The RAM-cache budget and insertion threshold from the preferences.
void FrameEntry_SetCacheBudget(CRenderer* renderer);
// A request for the frame with the split rectangle of the preferences.
VideoFrameRequest FrameEntry_Request(const void* nativeFormat, int32_t secondPass, int32_t viewIndex,
                                     int32_t viewCount, VideoFrameContextRef* context, int64_t frame);
