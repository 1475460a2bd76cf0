// The preview's frame of a stereoscopic project: the views its output mode
// uses, rendered each and combined into the one frame the Video Preview
// shows (as a render writes it), or the one view that left-only and
// right-only modes show.
#pragma once

#include <windows.h>

#include <cstdint>

#include "video/compositing/rendersettings.h"

class CImageBuffer;

// The render of one view (the engine's preview frame fetch).
using StereoPreviewFetchFn = HRESULT (*)(int64_t frame, VideoFrameContextRef* context, BITMAPINFOHEADER* header,
                                         double* gamma, BYTE** pixels, int32_t* stride, double* pixelAspect,
                                         CImageBuffer** buffer, float failureColour[4], int32_t* sourceInfo,
                                         int32_t* extra, int32_t viewIndex, int32_t viewCount,
                                         int32_t multicamGrid, int32_t* renderMilliseconds);

// The context's stereoscopic output mode and its settings (mode 0 for a
// project shown in one view or without a context).
int32_t StereoPreview_Mode(VideoFrameContextRef* context, int32_t* swap, float* crosstalk);

// The quality the preview combines the views at: the context's preview
// quality as the preview renders at it now (draft and preview leave the
// crosstalk as it is; good and best cancel it), a render's without a project.
int32_t StereoPreview_Quality(VideoFrameContextRef* context);

// 1 when the preview's frame in `mode` is made with view `view` (of two).
bool StereoPreview_UsesView(int32_t mode, int32_t view);

// The frame of `frame` as the preview shows it in the context's output mode:
// `fetch` asked for each view the mode uses (of two), then both combined in
// a buffer of the pool at StereoPreview_Quality; the outputs as `fetch`
// gives them, the render time the sum of the views'. A view that fails or
// has no new picture gives its result and nothing is kept; E_OUTOFMEMORY
// when the combined frame has no buffer.
HRESULT StereoPreview_GetFrame(StereoPreviewFetchFn fetch, int32_t mode, int32_t swap, float crosstalk,
                               int64_t frame, VideoFrameContextRef* context, BITMAPINFOHEADER* header, double* gamma,
                               BYTE** pixels, int32_t* stride, double* pixelAspect, CImageBuffer** buffer,
                               float failureColour[4], int32_t* sourceInfo, int32_t* extra, int32_t multicamGrid,
                               int32_t* renderMilliseconds);
