#include "effectsui/videofxtarget.h"

#include <map>

namespace {
VideoFxWindowOpen g_openHook;
std::map<int32_t, VideoFxTarget>* g_open;
}  // namespace

void VideoFxWindow_SetOpenHook(VideoFxWindowOpen hook) { g_openHook = hook; }

HRESULT VideoFxWindow_Open(const VideoFxTarget* target, int64_t time) {
  if (!target) return E_POINTER;
  return g_openHook ? g_openHook(target, time) : E_NOTIMPL;
}

void VideoFxWindow_SetOpen(int32_t kind, const VideoFxTarget* target) {
  if (!target) {
    if (g_open) g_open->erase(kind);
    return;
  }
  if (!g_open) g_open = new std::map<int32_t, VideoFxTarget>();
  (*g_open)[kind] = *target;
}

BOOL VideoFxWindow_FindOpen(int32_t kind, VideoFxTarget* target) {
  if (!g_open) return FALSE;
  auto it = g_open->find(kind);
  if (it == g_open->end()) return FALSE;
  if (target) *target = it->second;
  return TRUE;
}

HRESULT VideoFxWindow_Retarget(const VideoFxTarget* target) {
  if (!target) return E_POINTER;
  if (!VideoFxWindow_FindOpen(target->kind, nullptr)) return S_FALSE;
  (*g_open)[target->kind] = *target;
  return S_OK;
}
