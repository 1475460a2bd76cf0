/*
 * Passes a non-null record to the installed hook, which does the freeing.
 */
#include "motion/trackmotionfree.h"

namespace {
TrackMotionFree g_freeHook;
}  // namespace

void TrackMotion_SetFreeHook(TrackMotionFree hook) { g_freeHook = hook; }

void TrackMotion_FreeData(void* motion) {
  if (motion && g_freeHook) g_freeHook(motion);
}
