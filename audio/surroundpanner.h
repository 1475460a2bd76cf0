// What the project model asks of the surround panner window.
#pragma once

struct QZTRACK;

// Makes the surround panner window let go of the track when it shows it; the
// window installs how (nothing until it does).
typedef void (*SurroundPannerRelease)(QZTRACK* track);
void SurroundPanner_SetReleaseHook(SurroundPannerRelease hook);
void SurroundPannerWindow_ReleaseTrack(QZTRACK* track);
