/*
 * Reads and edits position keyframes in place by index. `At` checks the record, the row and the
 * index in that order, and the accessors touch a keyframe only after it succeeds. A failed call
 * therefore leaves both the keyframe and the caller's output as they were.
 */
#include "motion/pancrop/pancropaccess.h"

#include "kernel/base/qzlist.h"
#include "motion/pancrop/pancropeval.h"

namespace {

// The keyframe at the index, or the failure to answer.
template <typename Data>
HRESULT At(Data* data, int index, PanCropPositionKeyframe** out) {
  if (!data) return E_POINTER;
  tQZLIST* list = PanCropData_GetRow(data, kRowPosition);
  if (!list) return QZ_E_PANCROP_NOLIST;
  if (index < 0 || index >= list->count) return E_INVALIDARG;
  *out = QzList_Item<PanCropPositionKeyframe>(list, index);
  return S_OK;
}

}  // namespace

HRESULT PanCropData_GetSmoothness(const PanCropData* data, int index, double* value) {
  if (!value) return E_POINTER;
  PanCropPositionKeyframe* k = nullptr;
  const HRESULT hr = At(data, index, &k);
  if (SUCCEEDED(hr)) *value = k->smoothness;
  return hr;
}

HRESULT PanCropData_SetSmoothness(PanCropData* data, int index, double value) {
  PanCropPositionKeyframe* k = nullptr;
  const HRESULT hr = At(data, index, &k);
  if (SUCCEEDED(hr)) k->smoothness = value;
  return hr;
}

HRESULT PanCropData_GetQuad(const PanCropData* data, int index, PanCropQuad* quad) {
  if (!quad) return E_POINTER;
  PanCropPositionKeyframe* k = nullptr;
  const HRESULT hr = At(data, index, &k);
  if (SUCCEEDED(hr)) PanCropKeyframe_ToQuad(k, quad);
  return hr;
}

HRESULT PanCropData_SetFromQuad(PanCropData* data, int index, const PanCropQuad* quad) {
  if (!quad) return E_POINTER;
  PanCropPositionKeyframe* k = nullptr;
  const HRESULT hr = At(data, index, &k);
  // The source size lets a width or height within 0.001 of it become exactly that size.
  if (SUCCEEDED(hr)) PanCropKeyframe_FromQuad(k, quad, data->sourceWidth, data->sourceHeight);
  return hr;
}

HRESULT PanCropData_GetRotation(const PanCropData* data, int index, double* angle) {
  if (!angle) return E_POINTER;
  PanCropPositionKeyframe* k = nullptr;
  const HRESULT hr = At(data, index, &k);
  if (SUCCEEDED(hr)) *angle = k->rotation;
  return hr;
}

HRESULT PanCropData_SetRotation(PanCropData* data, int index, double angle) {
  PanCropPositionKeyframe* k = nullptr;
  const HRESULT hr = At(data, index, &k);
  if (SUCCEEDED(hr)) k->rotation = angle;
  return hr;
}

HRESULT PanCropData_Move(PanCropData* data, int index, double dx, double dy) {
  PanCropPositionKeyframe* k = nullptr;
  const HRESULT hr = At(data, index, &k);
  // Centre and pivot move by the same amount, so a later turn about the pivot keeps its radius.
  if (SUCCEEDED(hr)) k->centreX += dx, k->centreY += dy, k->pivotX += dx, k->pivotY += dy;
  return hr;
}

HRESULT PanCropData_ScaleAboutPivot(PanCropData* data, int index, double sx, double sy) {
  PanCropPositionKeyframe* k = nullptr;
  const HRESULT hr = At(data, index, &k);
  if (FAILED(hr)) return hr;
  // With the pivot at 100, the centre at 140 and sx = 0.5, the centre moves to 120. The pivot
  // itself stays.
  k->centreX = k->pivotX + (k->centreX - k->pivotX) * sx;
  k->centreY = k->pivotY + (k->centreY - k->pivotY) * sy;
  // A negative factor flips the sign of the size, which mirrors the box.
  k->width *= sx, k->height *= sy;
  return hr;
}

HRESULT PanCropData_RotateAboutPivot(PanCropData* data, int index, double angle) {
  PanCropPositionKeyframe* k = nullptr;
  const HRESULT hr = At(data, index, &k);
  // The angle is in radians and adds to the present rotation; the centre swings round the pivot
  // with it.
  if (SUCCEEDED(hr)) PanCropKeyframe_Rotate(k, angle);
  return hr;
}
