// The frame of a video stream as events show it, which their pan/crop and
// motion are fitted to: turned by the stream's rotation (a quarter turn swaps
// the sides and inverts the pixel aspect) and in the pixel aspect of its
// stereoscopic layout.
#pragma once

#include <windows.h>

#include <cstdint>

struct MediaStream;
struct PanCropData;

// False (size and aspect untouched) for a stream without a usable video format.
bool MediaStream_GetShownFrame(const MediaStream* stream, int32_t size[2], double* pixelAspect);
// The pan/crop rescaled to the stream's shown frame; S_FALSE for a stream without one.
HRESULT PanCrop_FitToShownFrame(PanCropData* data, const MediaStream* stream);
