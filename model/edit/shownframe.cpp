/*
 * Works out the size and pixel aspect a video stream is shown with and hands them to the pan/crop
 * rescaling. The stereo layout corrects the aspect first, then the rotation is applied to size and
 * aspect together.
 */
#include "model/edit/shownframe.h"

#include "framework/rounding.h"
#include "media/mediarecord.h"
#include "model/core/motiondata.h"
#include "model/video/stereolayout.h"

namespace {
// A stream keeps its rotation in degrees; older records hold the quarter-turn code.
constexpr int32_t kQuarterTurnDegrees = 90;
constexpr int32_t kLargestCode = 3;
int32_t RotationCode(int32_t rotation) {
  // Values up to 3 pass through as codes; larger ones count as degrees and wrap at a full turn:
  // 270 gives 3, 450 gives 5 % 4 = 1.
  return rotation > kLargestCode ? (rotation / kQuarterTurnDegrees) % 4 : rotation;
}
}  // namespace

bool MediaStream_GetShownFrame(const MediaStream* stream, int32_t size[2], double* pixelAspect) {
  if (!stream || !stream->hasVideoFormat || stream->width <= 0 || stream->height <= 0) return false;
  double aspect = stream->pixelAspect > 0 ? stream->pixelAspect : 1.0;
  StereoLayout_AdjustPixelAspect(stream->stereoLayout, &aspect);
  size[0] = stream->width, size[1] = stream->height;
  ApplyRotationToFrameSize(RotationCode(stream->rotation), size, &aspect);
  *pixelAspect = aspect;
  return true;
}

HRESULT PanCrop_FitToShownFrame(PanCropData* data, const MediaStream* stream) {
  int32_t size[2] = {0, 0};
  double aspect = 1.0;
  if (!MediaStream_GetShownFrame(stream, size, &aspect)) return S_FALSE;
  return PanCrop_RescaleToFrameSize(data, size[0], size[1], aspect);
}
