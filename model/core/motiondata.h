// Event pan/crop data and video-motion records as the project holds them.
#pragma once

#include <windows.h>
#include <cstdint>

// The pan/crop data of a video event: source frame and keyframes.
struct PanCropData {
  int32_t enabled;
  int32_t frameWidth;
  int32_t frameHeight;
  double pixelAspect;
  int32_t keyframeCount;
  void* keyframes;
};

// The video-motion record of an event (kind 66).
struct VideoMotionRecord {
  int32_t kind;
  int32_t keyframeCount;
  void* keyframes;
};

// Fits pan/crop data to a new source frame size and pixel aspect.
HRESULT PanCrop_RescaleToFrameSize(PanCropData* data, int width, int height, double pixelAspect);
// Shifts or trims the keyframes (shift, range start, range end).
HRESULT PanCropData_ShiftKeyframes(PanCropData* data, int64_t shift, int64_t rangeStart, int64_t rangeEnd);
HRESULT PanCropData_Copy(PanCropData* destination, const PanCropData* source);
void EventPanCrop_FreeData(PanCropData* data);

void VideoMotion_FreeData(VideoMotionRecord* record, BOOL lock);
// The video-motion keyframe shift: an empty operation.
inline HRESULT VideoMotion_Noop() { return 0; }
