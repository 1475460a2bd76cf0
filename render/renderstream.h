// The streams a writer pulls a render from: the project's video at the
// output's size, frame rate, pixel aspect and field order (CRenderStream:
// frames asked of the video engine's render threads ahead of the writer, in
// order, and handed out under the stream's frame lock in the 24- or 32-bit
// RGB the writer negotiated; without render threads, rendered on the calling
// thread), and the project's mixdown (the audio engine's master mix over
// the rendered range, in the writer's sample format).
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/fileio/qzreadinterfaces.h"

struct QZPROJECT;

// A video stream of `frameCount` frames (the project's length at the
// extension's rate when 0 or less) from timeline frame `firstFrame` on.
// One reference.
HRESULT RenderStream_Create(QZPROJECT* project, const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION& extension,
                            int64_t firstFrame, int64_t frameCount, IQzReadVideoRenderStream** stream);

// What else a stream makes of the frames: a stereoscopic output mode (0
// mono; 10 and 11 one view of the pair; the modes that combine render both
// views at the size that gives the header's, and combine them with the
// swap and crosstalk cancellation given), and the caption stream whose
// captions are drawn into line 21 (RenderCaptions_CreateStream; null none).
struct RenderStreamOptions {
  int32_t stereoMode;
  int32_t stereoSwap;
  float stereoCrosstalk;
  IUnknown* captions;
  // The pixel aspect the engine makes the frames at, when not the file's
  // (a render stretched to its frame); 0 for the extension's.
  double framePixelAspect;
  // The frames made are shown as the render's progress (Render_ShowRenderedFrame):
  // the first view of a render of the program's project, not a nested one's.
  int32_t showsProgress;
};
HRESULT RenderStream_CreateEx(QZPROJECT* project, const BITMAPINFOHEADER& header, const tQZVIDEOEXTENSION& extension,
                              int64_t firstFrame, int64_t frameCount, const RenderStreamOptions& options,
                              IQzReadVideoRenderStream** stream);
// The master mix of `frames` sample frames from sample `firstSample` on, in
// `format` (see MixdownStream_CreateForBus in render/mixdownstream.h).
HRESULT MixdownStream_Create(QZPROJECT* project, const WAVEFORMATEX& format, int64_t firstSample, int64_t frames,
                             IQzReadAudioStream** stream);

// The frame-format tests other parts share.
bool VideoFrame_IsYUVFourCC(DWORD fourcc);
uint32_t VideoFrame_GetImageSize(const BITMAPINFOHEADER& header);
