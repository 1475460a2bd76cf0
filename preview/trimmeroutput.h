// Stand-in until the video preview window and its outputs are built: the
// trimmer output's stack of sources (the top one is what it shows; each holds
// one reference of its reader) and the loop region the outputs were told,
// offered to the media previews through audio/previewvideo.h.
#pragma once

#include <windows.h>

#include <cstdint>

#include "audio/previewvideo.h"

constexpr int32_t kTrimmerOutputMaxSources = 16;

IPreviewVideoOutputs* PreviewVideo_Outputs();
// The source shown (null with none) and how many are stacked.
IQzReadVideoStream* TrimmerOutput_GetShown();
int32_t TrimmerOutput_CountSources();
// The loop region last told: start, length, loop on.
void VideoPreview_GetLoopRegion(int64_t* start, int64_t* length, BOOL* loopOn);
