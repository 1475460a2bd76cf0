// The trimmer output the media previews use while the Video Preview window
// has no outputs (before it opens and after it closed): its stack of sources
// (the top one is what it shows; each holds one reference of its reader) and
// the loop region the outputs were told. The window's outputs take the stack
// over when they are made (`VideoPreview_MediaOutputs` forwards to one or the
// other; start-up installs that).
#pragma once

#include <windows.h>

#include <cstdint>

#include "audio/previewvideo.h"

constexpr int32_t kTrimmerOutputMaxSources = 16;

IPreviewVideoOutputs* PreviewVideo_Outputs();
// The source shown (null with none) and how many are stacked.
IQzReadVideoStream* TrimmerOutput_GetShown();
int32_t TrimmerOutput_CountSources();
// Empties the stack into the arrays, bottom first, handing over each
// reader's reference; the number taken (at most `capacity`, the rest dropped).
int32_t TrimmerOutput_TakeSources(IQzReadVideoStream** readers, MediaStream** streams, int32_t capacity);
// The loop region last told: start, length, loop on.
void VideoPreview_GetLoopRegion(int64_t* start, int64_t* length, BOOL* loopOn);
