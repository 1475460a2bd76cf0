#include "effectsui/videofxtarget.h"

#include "effectsui/videofx/videofxshown.h"
#include "effectsui/videofx/videofxwindow.h"
#include "kernel/base/qzservice.h"

namespace {
// Without an installed opener: the video FX window.
struct TheWindow final : IVideoFxWindowOpener {
  HRESULT Open(const VideoFxTarget* target, int64_t time) override { return VideoFxView_Open(target, time, FALSE); }
};
QzService<IVideoFxWindowOpener, TheWindow> g_opener;
}  // namespace

IVideoFxWindowOpener* VideoFxWindow_InstallOpener(IVideoFxWindowOpener* opener) { return g_opener.Install(opener); }

HRESULT VideoFxWindow_Open(const VideoFxTarget* target, int64_t time) {
  if (!target) return E_POINTER;
  return g_opener->Open(target, time);
}

void VideoFxWindow_SetOpen(int32_t kind, const VideoFxTarget* target) { VideoFxShown_Set(kind, target); }

BOOL VideoFxWindow_FindOpen(int32_t kind, VideoFxTarget* target) { return VideoFxShown_Find(kind, target); }

HRESULT VideoFxWindow_Retarget(const VideoFxTarget* target) {
  if (!target) return E_POINTER;
  if (!VideoFxWindow_FindOpen(target->kind, nullptr)) return S_FALSE;
  // The open window follows when it shows that kind; otherwise only the record changes.
  VideoFxViewState state{};
  if (VideoFxView_GetState(&state) && state.kind == target->kind) {
    if (!target->owner) {
      VideoFxView_LetGo(state.owner);
    } else if (target->owner != state.owner || target->chainIndex != state.current) {
      return VideoFxView_Open(target, VideoFxView_CursorTime(), FALSE);
    }
  }
  VideoFxWindow_SetOpen(target->kind, target);
  return S_OK;
}
