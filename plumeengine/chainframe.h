// One frame through an effect chain in place: each instance that is not
// bypassed is cooked at the time (with an object of its own when it is
// thread-safe), rendered through the render guard and let go. An instance
// that cannot be cooked or that misbehaves is left out of that frame only
// and logged by name; the frame always comes out.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/core/videoeffectchain.h"
#include "model/core/videoplugininstance.h"

struct VideoFxFrameRequest {
  int64_t time;       // the effect time
  int64_t start;      // the owner's start
  int64_t length;     // -1: the owner's duration
  double frameRate;
  int view;           // the view rendered, of `viewCount` (1 mono, 2 stereoscopic)
  int viewCount;
  DWORD quality;
};

// S_OK; E_POINTER without a frame or request, and an in-place render's
// E_OUTOFMEMORY. `bypassed` (may be null) counts the instances left out
// for misbehaving.
HRESULT VideoFxChain_RenderFrameInPlace(const CVideoEffectChain* chain, const VideoFxImage& frame,
                                        const VideoFxFrameRequest* request, int* bypassed);
