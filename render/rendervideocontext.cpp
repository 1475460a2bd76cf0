#include "render/rendervideocontext.h"

#include <cstdlib>

#include "kernel/base/qzservice.h"
#include "model/core/project.h"
#include "model/video/videocontext.h"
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

// Stretched to the output's frame, the project's picture fills it: the
// output's pixels take the shape that gives its frame the project's display
// aspect, so that the picture is laid out as in the project, bars and all,
// and only then drawn over the whole output. The project's own settings are
// the kept ones while an earlier request holds the context. Its rotation
// stays in the render, so its width and height are taken as they are.
double Render_FramePixelAspect(QZPROJECT* project, const RenderRequest* request) {
  if (!project || !request) return 0;
  const double outputAspect = request->extension.pixelAspect;
  const int32_t width = request->header.biWidth, height = std::abs(request->header.biHeight);
  if (!request->stretchToFrame || width <= 0 || height <= 0) return outputAspect;
  QZVIDEOCONTEXTSETTINGS own{};
  if (!Project_GetOwnVideoContextSettings(project, Project_GetActiveVideoContext(project, FALSE), &own) ||
      own.width <= 0 || own.height <= 0)
    return outputAspect;
  const double ownAspect = own.format.pixelAspect > 0 ? own.format.pixelAspect : 1.0;
  return ownAspect * own.width / own.height * height / width;
}

IRenderPreviewFollower* Render_InstallPreviewFollower(IRenderPreviewFollower* follower) {
  return g_follower.Install(follower);
}

void Render_ShowRenderedFrame(int64_t frame, const BITMAPINFOHEADER& header, const void* pixels, bool last) {
  if (g_follower) g_follower->ShowRenderedFrame(frame, header, pixels, last);
}

void Render_EndRenderedFrames() {
  if (g_follower) g_follower->EndRenderedFrames();
}

HRESULT Render_BeginVideoContext(QZPROJECT* project, RenderRequest* request) {
  if (!project || !request) return E_POINTER;
  if (request->videoContextProject && request->videoContextProject != project) return E_INVALIDARG;
  QZRENDERVIDEOFORMAT output{};
  output.width = request->header.biWidth;
  output.height = std::abs(request->header.biHeight);
  output.frameRate = request->extension.frameRate;
  output.pixelAspect = Render_FramePixelAspect(project, request);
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
