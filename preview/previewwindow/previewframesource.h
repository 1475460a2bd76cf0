// Where the preview window's outputs take their frames and their clock: the
// render engine's preview callbacks wrapped in the preview object's callback
// forms, and the transport's position as the timeline clock.
#pragma once

#include "preview/previewobject/videopreview.h"

// Fills the four frame callbacks, the pool and the look-ahead count of `params`.
void PreviewFrameSource_FillCallbacks(PreviewInitParams* params);
// The transport position as a clock (one reference for the caller).
IQzPreviewClock* PreviewFrameSource_CreateTransportClock();
// The running media preview's position (output 1 follows media previews with it).
IQzPreviewClock* PreviewFrameSource_CreateMediaPreviewClock();
// Where the media preview about to start begins: the media clocks give it
// until the transport reports a position at or after it.
void PreviewFrameSource_SeedMediaClock(int64_t start);
