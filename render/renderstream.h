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
// The master mix of `frames` sample frames from sample `firstSample` on, at
// the format's rate, delivered as `format` (integer PCM or float). A rate
// other than the project's is resampled to from the mix (the kernel's
// resampler at its best quality; frame f at the format's rate lies at mix
// time f x project rate / format rate). One reference.
HRESULT MixdownStream_Create(QZPROJECT* project, const WAVEFORMATEX& format, int64_t firstSample, int64_t frames,
                             IQzReadAudioStream** stream);

// The frame-format tests other parts share.
bool VideoFrame_IsYUVFourCC(DWORD fourcc);
uint32_t VideoFrame_GetImageSize(const BITMAPINFOHEADER& header);
