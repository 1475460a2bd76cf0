// The keyframes of a compositing block's track-motion record (rows position,
// 2-D shadow and 2-D glow) and the track motion window's opening.
#pragma once

#include <windows.h>
#include <cstdint>

#include "model/core/keyframerowset.h"

struct QZTRACK;

// Track-motion flag bits.
enum : uint32_t {
  QZTRACKMOTION_F_SHADOW = 0x8,
  QZTRACKMOTION_F_GLOW = 0x10,
};

class ITrackMotionKeyframes : public IKeyframeRowSet {
 public:
  int RowCount() const override { return 3; }
  virtual uint32_t MotionFlags() const = 0;
};

// The motion record's owner installs how a block's record shows its
// keyframes; without it a record has none.
typedef ITrackMotionKeyframes* (*TrackMotionKeyframeLookup)(void* motion);
void TrackMotion_SetKeyframeLookup(TrackMotionKeyframeLookup lookup);
ITrackMotionKeyframes* TrackMotion_GetKeyframes(void* motion);

// Opens the track motion window on the track (the parent block's motion with
// `parentBlock`) at the time; E_NOTIMPL until the window installs itself.
typedef HRESULT (*TrackMotionWindowOpen)(QZTRACK* track, BOOL parentBlock, int64_t time);
void TrackMotionWindow_SetOpenHook(TrackMotionWindowOpen hook);
HRESULT TrackMotionWindow_Open(QZTRACK* track, BOOL parentBlock, int64_t time);
