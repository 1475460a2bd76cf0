// Red-eye correction of the rectangles marked on a frame.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kernel/base/qzlist.h"

class CImageBuffer;
class CImageBufferPool;

// pixels; all-zero records are skipped) in the frame: the buffer is made
// writable in the pixel type and gamma, each rectangle is moved by the offset
// and scaled from the media size to the frame size, and the ellipse in it is
// corrected with strength 0.2. The writable buffer (the caller's use passes
// to it), or null when it cannot be had.
CImageBuffer* RedEye_ApplyToFrame(CImageBuffer* buffer, CImageBufferPool* pool, int32_t pixelType, double gamma,
                                  const SIZE* mediaSize, const SIZE* frameSize, const POINT* offset,
                                  const tQZLIST* rectangles, int quality);
