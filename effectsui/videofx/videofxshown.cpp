/*
 * Keeps one target per chain kind in a map made on first use; setting stores a copy, so the
 * caller's struct need not outlive the call.
 */
#include "effectsui/videofx/videofxshown.h"

#include <map>

namespace {
std::map<int32_t, VideoFxTarget>& Shown() {
  static std::map<int32_t, VideoFxTarget> shown;
  return shown;
}
}  // namespace

void VideoFxShown_Set(int32_t kind, const VideoFxTarget* target) {
  if (!target) {
    Shown().erase(kind);
    return;
  }
  Shown()[kind] = *target;
}

BOOL VideoFxShown_Find(int32_t kind, VideoFxTarget* target) {
  auto it = Shown().find(kind);
  if (it == Shown().end()) return FALSE;
  if (target) *target = it->second;
  return TRUE;
}
