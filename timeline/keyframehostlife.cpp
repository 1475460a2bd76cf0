#include "timeline/keyframehostlife.h"

namespace {
KeyframeHostDestroy g_destroyHook;
}  // namespace

void KeyframeHost_SetDestroyHook(KeyframeHostDestroy hook) { g_destroyHook = hook; }

void KeyframeHosts_Destroy(TrackKeyframeHost* host) {
  if (host && g_destroyHook) g_destroyHook(host);
}
