// What one effect's input clip sees: the frame entry points limit a render to
// it when an effect fetches another input. The sub-frame list builder reads
// the source mode.
#pragma once

#include <cstdint>

#include "model/core/videoplugininstance.h"  // VideoFxOwnerRef

// Source modes.
enum : int32_t {
  kFrameSourceNone = 0,
  kFrameSourceEventFirst = 1,  // the event's media before its effects (the effect is pinned first)
  kFrameSourceEvent = 2,       // the event up to the effect
  kFrameSourceTrack = 3,       // the track up to the effect
  kFrameSourceTrackLast = 4,   // the track with all of its effects (the effect is pinned last)
};

struct FrameSourceSelector {
  VideoFxOwnerRef owner;
  int32_t sourceMode;
};
