#include "render/rendervideocontext.h"

#include <cstdlib>

#include "kernel/base/qzservice.h"
#include "model/core/project.h"
#include "model/video/videocontextrender.h"
#include "render/rendercore.h"

namespace {

QzService<IRenderPreviewFollower> g_follower;

// The preview of a project shown in the program takes the context's format
// (a nested project's own render shows in no preview).
void PreviewFollows(QZPROJECT* project) {
  if (g_follower && !Project_IsDetached(project)) g_follower->FollowProjectFormat(project);
}

}  // namespace

IRenderPreviewFollower* Render_InstallPreviewFollower(IRenderPreviewFollower* follower) {
  return g_follower.Install(follower);
}

HRESULT Render_BeginVideoContext(QZPROJECT* project, RenderRequest* request) {
  if (!project || !request) return E_POINTER;
  if (request->videoContextProject && request->videoContextProject != project) return E_INVALIDARG;
  QZRENDERVIDEOFORMAT output{};
  output.width = request->header.biWidth;
  output.height = std::abs(request->header.biHeight);
  output.frameRate = request->extension.frameRate;
  output.pixelAspect = request->extension.pixelAspect;
  output.fieldWord = request->extension.fieldWord;
  const HRESULT hr = Project_HoldVideoContextForRender(project, output);
  if (FAILED(hr)) return hr;
  request->videoContextProject = project;
  ++request->videoContextHolds;
  PreviewFollows(project);
  return S_OK;
}

void Render_EndVideoContexts(RenderRequest* request) {
  if (!request || !request->videoContextProject) return;
  QZPROJECT* project = request->videoContextProject;
  for (; request->videoContextHolds > 0; --request->videoContextHolds) Project_ReleaseRenderVideoContext(project);
  request->videoContextProject = nullptr;
  PreviewFollows(project);
}
