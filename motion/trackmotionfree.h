// Freeing the track-motion data of a compositing block.
#pragma once

// The motion record's owner installs how its records are freed; without it
// nothing is freed (no record was made).
typedef void (*TrackMotionFree)(void* motion);
void TrackMotion_SetFreeHook(TrackMotionFree hook);
void TrackMotion_FreeData(void* motion);
