/*
 * Applies a refresh request, given as words of flag bits, to tracks, views and image pool.
 * RenderEngine_OnRefresh rescales track motion after a video format change, asks the views to
 * redraw, and clears the pool's tags when a changed medium has video. Rescaling comes first
 * because a count above zero also invalidates the motion windows. Project, pool, views and result
 * may each be null; the steps that need them are then skipped.
 */
#include "video/buffers/enginechanges.h"

#include <vector>

#include "kernel/fileio/qzreadinterfaces.h"
#include "media/medialist.h"
#include "media/mediarecord.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "model/core/track.h"
#include "model/services/trackmotion.h"
#include "model/core/videomotionrescale.h"
#include "model/video/videocontext.h"
#include "model/video/videocontextrender.h"
#include "video/buffers/imagebufferpool.h"

namespace {

constexpr int kActiveContext = 0;

// The display aspect the project keeps (a render's hold on the context
// shows the output's, which the render's end takes back): pixel aspect x
// width / height, of the turned frame for a quarter turn; 0 for none.
double OwnDisplayAspect(QZPROJECT* project) {
  QZVIDEOCONTEXTSETTINGS s{};
  if (!Project_GetOwnVideoContextSettings(project, kActiveContext, &s) || s.width <= 0 || s.height <= 0) return 0.0;
  const double pixelAspect = s.format.pixelAspect > 0 ? s.format.pixelAspect : 1.0;
  const bool quarterTurn = s.rotation == 1 || s.rotation == 3;
  // With square pixels, 1920 x 1080 gives 1920 / 1080 = 1.778, and after a quarter turn 1080 /
  // 1920 = 0.5625.
  return quarterTurn ? s.height / (pixelAspect * s.width) : pixelAspect * s.width / s.height;
}

int32_t RescaleTracks(QZPROJECT* project) {
  tQZLIST* tracks = Project_GetTrackList(project);
  if (!tracks) return 0;
  tQZVIDEOEXTENSION extension{};
  int32_t pixelFormat = 0, size[2] = {0, 0}, rotation = 0, stereo = 0;
  Project_GetVideoFormat(project, kActiveContext, &pixelFormat, &extension, size, &rotation, &stereo, nullptr);
  if (size[0] <= 0 || size[1] <= 0) return 0;
  const double aspect = extension.pixelAspect > 0 ? extension.pixelAspect : 1.0;
  const double displayAspect = OwnDisplayAspect(project);
  int32_t rescaled = 0;
  std::vector<QZTRACK*> changed;
  {
    // Held only while the tracks are changed: the guard's scope closes before the notifications
    // below are sent.
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    for (int i = 0; i < tracks->count; ++i) {
      QZTRACK* track = *QzList_Item<QZTRACK*>(tracks, i);
      if (!track || track->type != QZTRACK_VIDEO) continue;
      // The count is of changes: a track whose motion and display aspect are both updated adds 2.
      if (track->video.motion &&
          SUCCEEDED(VideoMotion_RescaleToFrameSize(track->video.motion, size[0], size[1], aspect)))
        ++rescaled;
      // Only S_OK counts as a change here; with another success code the track is neither counted
      // nor notified.
      if (displayAspect > 0 && TrackMotion_UpdateDisplayAspect(track, displayAspect) == S_OK) {
        ++rescaled;
        changed.push_back(track);
      }
    }
  }
  // The Track Motion window showing one of them reads it again.
  for (QZTRACK* track : changed) TrackMotion_NotifyTrackChanged(track);
  return rescaled;
}

// Gives 0 for a medium that is marked changed and has a video stream, and 1 for others.
int ChangedWithVideo(QZMEDIA* media, void*) {
  return (media->flags & QZMEDIA_F_CHANGED) && media->FindStream(QZSTREAM_VIDEO) ? 0 : 1;
}

}  // namespace

HRESULT RenderEngine_OnRefresh(const uint32_t words[4], QZPROJECT* project, CImageBufferPool* pool,
                               RenderEngineViews* views, RenderEngineRefreshResult* result) {
  // Reset before the argument check, so a call that returns E_POINTER also leaves a defined
  // result.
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
    // One matching medium is enough, since the clearing covers the whole pool and not just that
    // medium's images.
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
