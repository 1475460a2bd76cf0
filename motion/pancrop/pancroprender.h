// What the render engine asks of an event's pan/crop for one frame: the part
// of the source to show (rectangle and quad), the resolution to decode the
// source at, and the mask at that time.
#pragma once

#include <windows.h>

#include "motion/masks/mask.h"
#include "motion/masks/pancropquad.h"
#include "model/core/motiondata.h"

// rect: left, top, right, bottom in units of 1/scale pixel of the target
// size. 1 when the pan/crop differs from the full frame at that time, else 0
// (also 0, outputs untouched, for missing arguments or an uninitialised record).
int EventPanCrop_GetSourceRect(RECT* rect, PanCropQuad* quad, const PanCropData* data, int64_t time,
                               int64_t eventStart, int scale, const SIZE* targetSize, double pixelAspect,
                               double unused, BOOL useDefault);
// How many output pixels one source pixel spans.
double EventPanCrop_GetRenderScale(const PanCropData* data, int64_t time, int64_t eventStart, int unused,
                                   int outputWidth, int outputHeight, double outputAspect, int sourceWidth,
                                   int sourceHeight, double sourceAspect);
// A new mask (the caller deletes it), or null when the mask row is off or
// holds no closed path of two anchors at that time.
Mask* EventPanCrop_GetRenderMask(const PanCropData* data, int64_t time, int64_t eventStart);
