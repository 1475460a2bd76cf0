// What one effect's input clip sees: the frame entry points limit a render to
// it when an effect fetches another input. The sub-frame list builder reads
// the source mode.
#pragma once

#include <cstdint>

#include "model/core/videoplugininstance.h"  // VideoFxOwnerRef

struct QZEVENT;

// Source modes.
enum : int32_t {
  kFrameSourceNone = 0,
  kFrameSourceEventFirst = 1,  // the event's media before its effects (the effect is pinned first)
  kFrameSourceEvent = 2,       // the event up to the effect
  kFrameSourceTrack = 3,       // the track up to the effect
  kFrameSourceTrackLast = 4,   // the track with all of its effects (the effect is pinned last)
};

// For owner kinds 6 to 8 (a media record's chain, an event's fade-in and
// fade-out transitions) the frame entry points put in the owner the event
// whose frame the effect reads (a stand-alone event of the media for kind 6),
// and the frame numbers asked for count from that event's start.
struct FrameSourceSelector {
  VideoFxOwnerRef owner;
  int32_t sourceMode;
};

// The event a selector renders alone, or null when it renders the timeline.
inline const QZEVENT* FrameSource_EventAlone(const FrameSourceSelector* source) {
  if (!source || !source->owner.owner) return nullptr;
  const int32_t kind = source->owner.kind;
  return kind == kVideoFxOwnerMedia || kind == kVideoFxOwnerFadeIn || kind == kVideoFxOwnerFadeOut
             ? static_cast<const QZEVENT*>(source->owner.owner)
             : nullptr;
}
