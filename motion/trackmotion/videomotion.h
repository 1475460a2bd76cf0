// The video-motion records of older projects, held by video events (and read
// from older tracks): keyframed placements (row 0) and 2-D shadow and glow
// (rows 1 and 2). They arrive only from project files and undo records, are
// turned into pan/crop or track motion when that is still default, and are
// otherwise carried along: written back, copied, re-timed and rescaled.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

#include "kernel/vocabulary/results.h"
#include "model/core/motiondata.h"
#include "motion/masks/pancropquad.h"

constexpr uint32_t kVideoMotionKeyframeSize = 124;        // row 0
constexpr uint32_t kVideoMotionEffectKeyframeSize = 132;  // rows 1 and 2

#pragma pack(push, 4)
// A row 0 keyframe, stored byte for byte.
struct VideoMotionKeyframe {
  uint32_t size;  // 124
  int64_t time;
  int32_t curveType;
  int32_t reserved;
  uint32_t flags;  // bits 1 and 2 are cleared when read
  PanCropQuad placement;
  float reservedFloat;
  float smoothness;
};
#pragma pack(pop)
static_assert(sizeof(VideoMotionKeyframe) == 124, "stored byte for byte");

struct VideoMotionGuide {
  uint32_t reserved;
  float position;
};

HRESULT VideoMotionData_LoadRecord(IStream* stream, VideoMotionRecord* record, void* owner);
HRESULT VideoMotion_Persist(const VideoMotionRecord* record, IStream* stream);
// Releases the lists and clears the record (the model's word before the flags stays).
void VideoMotion_Release(VideoMotionRecord* record);
HRESULT VideoMotion_CopyRecord(VideoMotionRecord* destination, const VideoMotionRecord* source);
HRESULT VideoMotion_Retime(VideoMotionRecord* record, double factor);
HRESULT VideoMotion_Rescale(VideoMotionRecord* record, int width, int height, double pixelAspect);
int VideoMotion_RowHasMotion(const VideoMotionRecord* record, int row);
// The row's keyframe list (a negative row: the current row), or null.
tQZLIST* VideoMotion_GetRowKeyframes(const VideoMotionRecord* record, int row);
// Gives keyframe index of rowList a new time and returns its index afterwards.
int VideoMotion_MoveKeyframe(VideoMotionRecord* record, int64_t limit, tQZLIST* rowList, int index, int64_t newTime,
                             int64_t spacing);
// The full frame as a quad: (0,0), (w,0), (w,h), (0,h), centre (w/2, h/2).
PanCropQuad VideoMotion_FrameQuad(int width, int height);
