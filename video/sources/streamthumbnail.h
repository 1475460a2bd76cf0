// Drawing one frame of a media video stream into a caller's DIB at the DIB's
// size: thumbnails, media-pool and explorer pictures, event thumbnails and
// snapshots. The frame is asked for at the smallest power-of-two reduction
// that still covers the DIB, fitted centred by the pixel aspects, turned,
// and shown over a checkerboard where it has alpha.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/dib/qzvideoextension.h"
#include "kernel/fileio/qzreadinterfaces.h"

// One eye of a stereoscopic frame: the layout code (2 to 6) and the eye (0 or 1).
struct StereoSelection {
  int32_t layout;
  int32_t eye;
};

// The checkerboard behind pictures with alpha: 8 x 8-pixel squares of the
// two colours of the preferences ("rgbChecker1", "rgbChecker2").
constexpr int kCheckerSquare = 8;

// Draws frame `position` into the DIB (pixels null: right after the header;
// stride 0: the natural row; rotation 0 to 3 quarter turns clockwise for 1;
// background B, G, R, A bytes or null for opaque black; destination pixel
// aspect 0 counts as 1). `fitted` (may be null) gets the picture's rectangle
// in the DIB, rows from the top. Stream errors come back unchanged,
// E_OUTOFMEMORY when a temporary block cannot be had, QZ_E_MALFORMED when
// the frame delivered has rows outside the block it was read into.
HRESULT VideoStream_DrawToDib(IQzReadVideoStream* stream, int64_t position, const BITMAPINFOHEADER* header,
                              void* pixels, int32_t stride, int32_t quality, int32_t rotation,
                              const StereoSelection* stereo, const BYTE* background, RECT* fitted, int checkerboard,
                              const tQZVIDEOEXTENSION* extension, double destinationAspect);
// The mip level a frame of that size is read at for a DIB of that size.
int32_t DrawToDib_MipLevel(int32_t frameWidth, int32_t frameHeight, int32_t width, int32_t height, int32_t quality,
                           int32_t stereoLayout);
