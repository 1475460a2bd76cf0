// What the project model asks of the track motion window and records.
#pragma once

#include <windows.h>

struct QZTRACK;

// Masks of TrackMotion_HasMotion.
enum : int {
  QZMOTION_ANY = -1,
  QZMOTION_SHADOW = 2,
  QZMOTION_GLOW = 4,
  QZMOTION_MOTION = 8,
};

// Whether a track motion record changes the picture; the record's owner
// installs the test, without one any record counts as motion.
typedef BOOL (*TrackMotionTest)(const void* motion, int mask);
BOOL TrackMotion_HasMotion(const void* motion, int mask);
void TrackMotion_SetMotionTest(TrackMotionTest test);

// Makes the Track Motion window let go of the track when it shows it.
typedef void (*TrackMotionRelease)(QZTRACK* track);
void TrackMotion_ReleaseTrack(QZTRACK* track);
void TrackMotion_SetReleaseHook(TrackMotionRelease hook);
