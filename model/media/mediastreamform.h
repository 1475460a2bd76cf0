// The stored form of a media stream's properties (80 bytes; older forms are
// its first 72, 64 or 56 bytes), and how a video stream takes it back.
#pragma once

#include <cstdint>

#include "media/mediarecord.h"

struct MediaStreamForm {
  uint32_t size;         // 80
  int32_t type;
  int32_t index;
  uint32_t userSet;      // stream flag bit 7
  uint32_t flagBit4;     // stream flag bit 4
  uint32_t zero0;
  int32_t video[6];      // width, height, pixel format, field order, rotation, stereo layout
  double zeroDouble;
  double frameRate;
  int32_t videoMore[3];  // has a video format, field word, extension word
  uint32_t zero1;
};
static_assert(sizeof(MediaStreamForm) == 80, "stored stream record is 80 bytes");

// The video format members of the form (the frame rate is the caller's).
inline void MediaStreamForm_ApplyVideo(const MediaStreamForm& form, MediaStream* s) {
  s->width = form.video[0];
  s->height = form.video[1];
  s->pixelFormat = form.video[2];
  s->fieldOrder = form.video[3];
  s->rotation = form.video[4];
  s->stereoLayout = form.video[5];
  s->hasVideoFormat = form.videoMore[0];
  s->videoExtension.fieldWord = static_cast<uint32_t>(form.videoMore[1]);
  s->videoExtension.reserved2 = static_cast<uint32_t>(form.videoMore[2]);
}
