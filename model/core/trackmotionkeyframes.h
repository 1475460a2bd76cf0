// The keyframes of a compositing block's track-motion record: rows position,
// 2-D shadow and 2-D glow.
#pragma once

#include <windows.h>
#include <cstdint>

#include "model/core/keyframerowset.h"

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
