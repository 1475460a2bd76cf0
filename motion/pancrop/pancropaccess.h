// Accessors of an event's position keyframes by index, for scripts: the
// smoothness, the quad, the rotation, and moves, scales and turns about the
// pivot. Each answers E_POINTER for a null record or output, 0x8004E704 when
// the position row does not exist, E_INVALIDARG for an index out of range,
// else S_OK.
#pragma once

#include <windows.h>

#include "motion/masks/pancropquad.h"
#include "motion/pancrop/pancropkeyframes.h"

HRESULT PanCropData_GetSmoothness(const PanCropData* data, int index, double* value);
HRESULT PanCropData_SetSmoothness(PanCropData* data, int index, double value);
HRESULT PanCropData_GetQuad(const PanCropData* data, int index, PanCropQuad* quad);
// The keyframe from the quad, with the record's source size.
HRESULT PanCropData_SetFromQuad(PanCropData* data, int index, const PanCropQuad* quad);
HRESULT PanCropData_GetRotation(const PanCropData* data, int index, double* angle);
// The rotation value only: centre and pivot stay.
HRESULT PanCropData_SetRotation(PanCropData* data, int index, double angle);
// Adds (dx, dy) to the centre and the pivot.
HRESULT PanCropData_Move(PanCropData* data, int index, double dx, double dy);
// centre = pivot + (centre - pivot) * (sx, sy); width times sx, height times sy.
HRESULT PanCropData_ScaleAboutPivot(PanCropData* data, int index, double sx, double sy);
HRESULT PanCropData_RotateAboutPivot(PanCropData* data, int index, double angle);
