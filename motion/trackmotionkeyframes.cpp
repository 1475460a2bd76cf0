/*
 * Forwards keyframe lookups and window openings to two installed hooks. A null record gives null
 * and a null track E_POINTER before the hook is considered, so neither hook receives them.
 */
#include "motion/trackmotionkeyframes.h"

namespace {
TrackMotionKeyframeLookup g_lookup;
TrackMotionWindowOpen g_openHook;
}  // namespace

void TrackMotion_SetKeyframeLookup(TrackMotionKeyframeLookup lookup) { g_lookup = lookup; }

ITrackMotionKeyframes* TrackMotion_GetKeyframes(void* motion) {
  return motion && g_lookup ? g_lookup(motion) : nullptr;
}

void TrackMotionWindow_SetOpenHook(TrackMotionWindowOpen hook) { g_openHook = hook; }

HRESULT TrackMotionWindow_Open(QZTRACK* track, BOOL parentBlock, int64_t time) {
  if (!track) return E_POINTER;
  return g_openHook ? g_openHook(track, parentBlock, time) : E_NOTIMPL;
}
