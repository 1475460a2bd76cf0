/*
 * Swaps an output's format into one video context and later back, counting holds in project fields
 * that also keep the held index and a copy of the settings. The first hold chooses the context and
 * makes the copy; later holds overwrite the format without a new copy. The release that ends the
 * last hold restores from that copy and frees it, so each successful hold needs one release.
 * Readers who want the project's own values get the live settings with the kept format laid over
 * them.
 */
#include "model/video/videocontextrender.h"

#include <new>

#include "model/core/project.h"

namespace {

// The output's format over the context's settings (inside an open change).
void TakeOutput(QZVIDEOCONTEXTSETTINGS& s, const QZRENDERVIDEOFORMAT& output) {
  s.width = output.width;
  s.height = output.height;
  s.format.frameRate = output.frameRate;
  // A pixel aspect of 0 or less leaves the context's own in force.
  if (output.pixelAspect > 0) s.format.pixelAspect = output.pixelAspect;
  s.format.fieldWord = output.fieldWord;
  if (s.format.size == 0) s.format.size = sizeof(tQZVIDEOEXTENSION);
}

// The project's own format back over the context's settings.
void TakeOwnFormat(QZVIDEOCONTEXTSETTINGS& s, const QZVIDEOCONTEXTSETTINGS& own) {
  // Pixel format, rotation and stereo come back too, although TakeOutput leaves them alone,
  // because a format change made during a hold goes to the kept copy.
  s.pixelFormat = own.pixelFormat;
  s.width = own.width;
  s.height = own.height;
  s.format = own.format;
  s.rotation = own.rotation;
  s.stereoMode = own.stereoMode;
  static_assert(sizeof(s.stereo) == sizeof(own.stereo));
  for (int i = 0; i < kStereoModeCount; ++i) s.stereo[i] = own.stereo[i];
}

}  // namespace

// The kept settings live and go under the context's lock, so that a save on
// another thread reads them whole.
HRESULT Project_HoldVideoContextForRender(QZPROJECT* project, const QZRENDERVIDEOFORMAT& output) {
  if (!project) return E_POINTER;
  // Written as a negated comparison so that a NaN frame rate is refused as well.
  if (output.width <= 0 || output.height <= 0 || !(output.frameRate > 0)) return E_INVALIDARG;
  const bool first = project->renderVideoHolds == 0;
  // Later holds reuse the stored index, so a switch of the active context during a render does not
  // split the holds over two contexts.
  const int index = first ? Project_GetActiveVideoContext(project, FALSE) : project->renderVideoIndex;
  QZVIDEOCONTEXT* context = Project_LockVideoContext(project, index, QZVCLOCK_CHANGE);
  if (!context) return E_INVALIDARG;
  if (first) {
    auto* kept = new (std::nothrow) QZVIDEOCONTEXTSETTINGS(context->settings);
    if (!kept) {
      Project_UnlockVideoContext(project, context, QZVCLOCK_CHANGE, FALSE);
      return E_OUTOFMEMORY;
    }
    delete project->renderKeptVideo;
    project->renderKeptVideo = kept;
    project->renderVideoIndex = index;
  }
  TakeOutput(context->settings, output);
  ++project->renderVideoHolds;
  Project_UnlockVideoContext(project, context, QZVCLOCK_CHANGE, TRUE);
  return S_OK;
}

HRESULT Project_ReleaseRenderVideoContext(QZPROJECT* project) {
  if (!project || project->renderVideoHolds <= 0) return S_FALSE;
  // An inner release only lowers the count: after holds of 1920x1080 and then 1280x720, the
  // context stays at 1280x720 until the last release.
  if (project->renderVideoHolds > 1) {
    --project->renderVideoHolds;
    return S_OK;
  }
  QZVIDEOCONTEXT* context = Project_LockVideoContext(project, project->renderVideoIndex, QZVCLOCK_CHANGE);
  if (context && project->renderKeptVideo) TakeOwnFormat(context->settings, *project->renderKeptVideo);
  // Freed before the change closes, so the closing recompute already runs with no hold open. This
  // happens even when the context is gone, which ends the hold with S_FALSE.
  Project_FreeRenderVideoContext(project);
  if (context) Project_UnlockVideoContext(project, context, QZVCLOCK_CHANGE, TRUE);
  return context ? S_OK : S_FALSE;
}

int32_t Project_GetRenderVideoContextHolds(const QZPROJECT* project) {
  return project ? project->renderVideoHolds : 0;
}

QZVIDEOCONTEXTSETTINGS* Project_RenderKeptVideoSettings(QZPROJECT* project, int index) {
  if (!project || project->renderVideoHolds <= 0 || index != project->renderVideoIndex) return nullptr;
  return project->renderKeptVideo;
}

bool Project_GetOwnVideoContextSettings(QZPROJECT* project, int index, QZVIDEOCONTEXTSETTINGS* settings) {
  if (!settings) return false;
  QZVIDEOCONTEXT* context = Project_LockVideoContext(project, index, QZVCLOCK_READ);
  if (!context) return false;
  *settings = context->settings;
  if (const QZVIDEOCONTEXTSETTINGS* kept = Project_RenderKeptVideoSettings(project, index))
    TakeOwnFormat(*settings, *kept);
  Project_UnlockVideoContext(project, context, QZVCLOCK_READ, FALSE);
  return true;
}

// Drops the count to 0 however many holds were open; a release that comes afterwards finds none
// and returns S_FALSE.
void Project_FreeRenderVideoContext(QZPROJECT* project) {
  if (!project) return;
  delete project->renderKeptVideo;
  project->renderKeptVideo = nullptr;
  project->renderVideoHolds = 0;
}
