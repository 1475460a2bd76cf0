#include "effectsui/videofxtarget.h"

#include <map>

#include "kernel/base/qzservice.h"

namespace {
// Without an installed opener: E_NOTIMPL, nothing opens.
struct NoVideoFxWindow final : IVideoFxWindowOpener {
  HRESULT Open(const VideoFxTarget*, int64_t) override { return E_NOTIMPL; }
};
QzService<IVideoFxWindowOpener, NoVideoFxWindow> g_opener;
std::map<int32_t, VideoFxTarget>* g_open;
}  // namespace

IVideoFxWindowOpener* VideoFxWindow_InstallOpener(IVideoFxWindowOpener* opener) { return g_opener.Install(opener); }

HRESULT VideoFxWindow_Open(const VideoFxTarget* target, int64_t time) {
  if (!target) return E_POINTER;
  return g_opener->Open(target, time);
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
