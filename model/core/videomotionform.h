// The stored header of a video-motion record (132 bytes, little-endian);
// guide counts and guides, the row count and each row's keyframes follow.
#pragma once

#include <cstdint>
#include <cstring>

#include "model/core/motiondata.h"

#pragma pack(push, 1)
struct VideoMotionHeaderForm {
  uint32_t size;  // 132
  uint32_t flags;
  uint32_t optionBits;
  float gridSpacing;
  uint8_t sourceRect[92];
  double pixelAspect;
  int64_t cursor;
  int32_t currentRow;
  uint32_t revision;
};
#pragma pack(pop)
static_assert(sizeof(VideoMotionHeaderForm) == 132, "the stored header is 132 bytes");

constexpr uint32_t kVideoMotionHeaderSize = 132;

inline VideoMotionHeaderForm VideoMotionForm_FromRecord(const VideoMotionRecord& r) {
  VideoMotionHeaderForm f{};
  f.size = kVideoMotionHeaderSize;
  f.flags = r.flags;
  f.optionBits = r.optionBits;
  f.gridSpacing = r.gridSpacing;
  std::memcpy(f.sourceRect, r.sourceRect, sizeof(f.sourceRect));
  f.pixelAspect = r.pixelAspect;
  f.cursor = r.cursor;
  f.currentRow = r.currentRow;
  f.revision = r.revision;
  return f;
}

// The header's fields into the record. A stored revision of 0 reads as 1 in
// a valid record; an empty record keeps 0, so it is written back as it came.
inline void VideoMotionForm_ToRecord(const VideoMotionHeaderForm& f, VideoMotionRecord* r) {
  r->flags = f.flags;
  r->optionBits = f.optionBits;
  r->gridSpacing = f.gridSpacing;
  std::memcpy(r->sourceRect, f.sourceRect, sizeof(f.sourceRect));
  r->pixelAspect = f.pixelAspect;
  r->cursor = f.cursor;
  r->currentRow = f.currentRow;
  r->revision = f.revision || !(f.flags & kVideoMotionValid) ? f.revision : 1;
}
