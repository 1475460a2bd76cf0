#include "video/buffers/enginechanges.h"

#include "kernel/fileio/qzreadinterfaces.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/core/videomotionrescale.h"
#include "model/video/videocontext.h"
#include "video/buffers/imagebufferpool.h"

namespace {

constexpr int kActiveContext = 0;

int32_t RescaleTracks(QZPROJECT* project) {
  tQZLIST* tracks = Project_GetTrackList(project);
  if (!tracks) return 0;
  tQZVIDEOEXTENSION extension{};
  int32_t pixelFormat = 0, size[2] = {0, 0}, rotation = 0, stereo = 0;
  Project_GetVideoFormat(project, kActiveContext, &pixelFormat, &extension, size, &rotation, &stereo, nullptr);
  if (size[0] <= 0 || size[1] <= 0) return 0;
  const double aspect = extension.pixelAspect > 0 ? extension.pixelAspect : 1.0;
  int32_t rescaled = 0;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  for (int i = 0; i < tracks->count; ++i) {
    QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, i);
    if (!track || track->type != QZTRACK_VIDEO || !track->video.motion) continue;
    if (SUCCEEDED(VideoMotion_RescaleToFrameSize(track->video.motion, size[0], size[1], aspect))) ++rescaled;
  }
  return rescaled;
}

int ChangedWithVideo(QZMEDIA* media, void*) {
  return (media->flags & QZMEDIA_F_CHANGED) && media->FindStream(QZSTREAM_VIDEO) ? 0 : 1;
}

}  // namespace

HRESULT RenderEngine_OnRefresh(const uint32_t words[4], QZPROJECT* project, CImageBufferPool* pool,
                               RenderEngineViews* views, RenderEngineRefreshResult* result) {
  if (result) *result = RenderEngineRefreshResult{};
  if (!words) return E_POINTER;
  int32_t rescaled = 0;
  if ((words[2] & kEngineVideoFormatChanged) && project) rescaled = RescaleTracks(project);
  if (views && views->PreviewExists()) {
    if (words[0] & kEngineShowFrame) views->ShowFrameAtCursor();
    if (words[0] & kEngineShowFrameWhenIdle) views->ShowCurrentFrameWhenIdle();
    if (words[0] & kEngineRelayoutPreview) views->RelayoutPreview();
  }
  if (views && ((words[2] & kEngineMotionWindowsChanged) || rescaled > 0)) views->InvalidateMotionWindows();
  bool cleared = false;
  if ((words[0] & kEngineMediaChanged) && project && pool) {
    MediaList* media = Project_GetMediaList(project);
    QZMEDIA* found = nullptr;
    if (media && media->ForEach(ChangedWithVideo, nullptr, &found) == S_OK && found) {
      pool->ClearAllTags();
      cleared = true;
    }
  }
  if (result) {
    result->tracksRescaled = rescaled;
    result->cacheCleared = cleared ? TRUE : FALSE;
  }
  return S_OK;
}
