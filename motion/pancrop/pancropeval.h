// An event's pan/crop at any time: the position keyframe (crop rectangle,
// rotation, the pivot moving along a smoothed path), the mask morphed between
// mask keyframes, and the conversions between position keyframes and quads.
#pragma once

#include <windows.h>

#include "motion/masks/pancropquad.h"
#include "motion/pancrop/pancropkeyframes.h"

void PanCropKeyframe_GetCorners(const PanCropPositionKeyframe* k, double corners[4][2]);
void PanCropKeyframe_ToQuad(const PanCropPositionKeyframe* k, PanCropQuad* quad);
// Rotation in square-pixel space for a non-square source pixel aspect.
void PanCropKeyframe_ToQuadWithAspect(const PanCropPositionKeyframe* k, PanCropQuad* quad, double pixelAspect);
void PanCropKeyframe_FromQuad(PanCropPositionKeyframe* k, const PanCropQuad* quad, int frameWidth, int frameHeight);
// Turns the centre about the pivot and adds the angle to the rotation.
void PanCropKeyframe_Rotate(PanCropPositionKeyframe* k, double angle);
void PanCropKeyframe_MultiplyX(PanCropPositionKeyframe* k, double factor);
void PanCropKeyframe_DivideX(PanCropPositionKeyframe* k, double factor);
void PanCropKeyframe_Scale(PanCropPositionKeyframe* k, double sx, double sy);

// The position keyframe at an event-relative time. 0; 1 for an empty row
// (the default keyframe); 0x8004E704 without a row. index: the insertion
// index, exact: whether a keyframe sits exactly there (either may be null).
HRESULT PanCropData_EvaluateAt(const PanCropData* data, int64_t time, int* index, int* exact,
                               PanCropPositionKeyframe* result);
// The mask keyframe at a time; the result owns its mask (a new clone, or
// reuseMask filled). 1 for an empty row; 0x8004E704 without a row;
// E_OUTOFMEMORY when the mask cannot be copied.
HRESULT PanCropData_GetMaskAt(const PanCropData* data, int64_t time, Mask* reuseMask, PanCropMaskKeyframe* result,
                              int* index, int* exact);

// Morphing: paths and anchors matched by id.
void Mask_Interpolate(double fraction, Mask* mask, const Mask* target);
void Path_Interpolate(Path* path, const Path* target, double fraction);
void Anchor_Interpolate(Anchor* result, const Anchor& from, const Anchor& to, double fraction);
