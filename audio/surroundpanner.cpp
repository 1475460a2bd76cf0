#include "audio/surroundpanner.h"

namespace {

SurroundPannerRelease g_release;

}  // namespace

void SurroundPanner_SetReleaseHook(SurroundPannerRelease hook) { g_release = hook; }

void SurroundPannerWindow_ReleaseTrack(QZTRACK* track) {
  if (g_release && track) g_release(track);
}
