#include "model/video/videocontextrender.h"

#include <new>

#include "model/core/project.h"

namespace {

// The output's format over the context's settings (inside an open change).
void TakeOutput(QZVIDEOCONTEXTSETTINGS& s, const QZRENDERVIDEOFORMAT& output) {
  s.width = output.width;
  s.height = output.height;
  s.format.frameRate = output.frameRate;
  if (output.pixelAspect > 0) s.format.pixelAspect = output.pixelAspect;
  s.format.fieldWord = output.fieldWord;
  if (s.format.size == 0) s.format.size = sizeof(tQZVIDEOEXTENSION);
}

// The project's own format back over the context's settings.
void TakeOwnFormat(QZVIDEOCONTEXTSETTINGS& s, const QZVIDEOCONTEXTSETTINGS& own) {
  s.pixelFormat = own.pixelFormat;
  s.width = own.width;
  s.height = own.height;
  s.format = own.format;
  s.rotation = own.rotation;
  s.stereoMode = own.stereoMode;
  static_assert(sizeof(s.stereo) == sizeof(own.stereo));
  for (int i = 0; i < kStereoModeCount; ++i) s.stereo[i] = own.stereo[i];
}

HRESULT PutIntoContext(QZPROJECT* project, int index, const QZRENDERVIDEOFORMAT* output,
                       const QZVIDEOCONTEXTSETTINGS* own) {
  QZVIDEOCONTEXT* context = Project_LockVideoContext(project, index, QZVCLOCK_CHANGE);
  if (!context) return E_INVALIDARG;
  if (output) TakeOutput(context->settings, *output);
  if (own) TakeOwnFormat(context->settings, *own);
  Project_UnlockVideoContext(project, context, QZVCLOCK_CHANGE, TRUE);
  return S_OK;
}

}  // namespace

HRESULT Project_HoldVideoContextForRender(QZPROJECT* project, const QZRENDERVIDEOFORMAT& output) {
  if (!project) return E_POINTER;
  if (output.width <= 0 || output.height <= 0 || !(output.frameRate > 0)) return E_INVALIDARG;
  const int index = project->renderVideoHolds > 0 ? project->renderVideoIndex : Project_GetActiveVideoContext(project, FALSE);
  if (project->renderVideoHolds == 0) {
    QZVIDEOCONTEXT* context = Project_LockVideoContext(project, index, QZVCLOCK_READ);
    if (!context) return E_INVALIDARG;
    auto* kept = new (std::nothrow) QZVIDEOCONTEXTSETTINGS(context->settings);
    Project_UnlockVideoContext(project, context, QZVCLOCK_READ, FALSE);
    if (!kept) return E_OUTOFMEMORY;
    delete project->renderKeptVideo;
    project->renderKeptVideo = kept;
    project->renderVideoIndex = index;
  }
  const HRESULT hr = PutIntoContext(project, index, &output, nullptr);
  if (FAILED(hr)) {
    if (project->renderVideoHolds == 0) Project_FreeRenderVideoContext(project);
    return hr;
  }
  ++project->renderVideoHolds;
  return S_OK;
}

HRESULT Project_ReleaseRenderVideoContext(QZPROJECT* project) {
  if (!project || project->renderVideoHolds <= 0) return S_FALSE;
  if (--project->renderVideoHolds > 0) return S_OK;
  HRESULT hr = S_FALSE;
  if (project->renderKeptVideo) hr = PutIntoContext(project, project->renderVideoIndex, nullptr, project->renderKeptVideo);
  Project_FreeRenderVideoContext(project);
  return hr;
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
  Project_UnlockVideoContext(project, context, QZVCLOCK_READ, FALSE);
  if (const QZVIDEOCONTEXTSETTINGS* kept = Project_RenderKeptVideoSettings(project, index))
    TakeOwnFormat(*settings, *kept);
  return true;
}

void Project_FreeRenderVideoContext(QZPROJECT* project) {
  if (!project) return;
  delete project->renderKeptVideo;
  project->renderKeptVideo = nullptr;
  project->renderVideoHolds = 0;
}
