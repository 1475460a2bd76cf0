#include "model/core/motiondata.h"

#include <cstdlib>
#include <cstring>

HRESULT PanCrop_RescaleToFrameSize(PanCropData* data, int width, int height, double pixelAspect) {
  if (!data) return E_POINTER;
  data->frameWidth = width;
  data->frameHeight = height;
  data->pixelAspect = pixelAspect;
  return S_OK;
}

HRESULT PanCropData_ShiftKeyframes(PanCropData* data, int64_t, int64_t, int64_t) {
  return data ? S_OK : E_POINTER;
}

HRESULT PanCropData_Copy(PanCropData* destination, const PanCropData* source) {
  if (!destination || !source) return E_POINTER;
  *destination = *source;
  destination->keyframes = nullptr;
  destination->keyframeCount = 0;
  return S_OK;
}

void EventPanCrop_FreeData(PanCropData* data) {
  if (!data) return;
  std::free(data->keyframes);
  std::memset(data, 0, sizeof(*data));
}

void VideoMotion_FreeData(VideoMotionRecord* record, BOOL) {
  if (!record) return;
  std::free(record->keyframes);
  int32_t kind = record->kind;
  std::memset(record, 0, sizeof(*record));
  record->kind = kind;
}
