/*
 * Forwards motion tests and track releases to the installed hooks, turning away null records and
 * tracks first, so that neither hook has to handle null.
 */
#include "motion/trackmotionservices.h"

namespace {
TrackMotionTest g_motionTest;
TrackMotionRelease g_releaseHook;
}  // namespace

BOOL TrackMotion_HasMotion(const void* motion, int mask) {
  if (!motion) return FALSE;
  return g_motionTest ? g_motionTest(motion, mask) : TRUE;
}

void TrackMotion_SetMotionTest(TrackMotionTest test) { g_motionTest = test; }

void TrackMotion_ReleaseTrack(QZTRACK* track) {
  if (track && g_releaseHook) g_releaseHook(track);
}

void TrackMotion_SetReleaseHook(TrackMotionRelease hook) { g_releaseHook = hook; }
