#include "model/core/videomotionrescale.h"

HRESULT VideoMotion_RescaleToFrameSize(VideoMotionRecord* record, int width, int height, double pixelAspect) {
  if (!record) return E_POINTER;
  if (width <= 0 || height <= 0 || !(pixelAspect > 0)) return E_INVALIDARG;
  // The record keeps no source rectangle of its own yet; its keyframes are relative.
  return S_OK;
}
