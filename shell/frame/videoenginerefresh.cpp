#include "shell/frame/videoenginerefresh.h"

#include "framework/appprefs.h"
#include "preview/previewwindow/previewengineviews.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/frame/motiondocks.h"
#include "video/buffers/enginechanges.h"
#include "video/frames/renderservices.h"

namespace {

// The preview's answers, and the motion tool windows repainted where they are open.
class ProgramEngineViews final : public PreviewEngineViews {
 public:
  void InvalidateMotionWindows() override {
    FrameContext* context = Frame_GetContext();
    if (!context || !context->docks) return;
    for (int kind : {kDockKindTrackMotion, kDockKindEventPanCrop}) {
      DockWindow* tool = DockManager_FindKind(context->docks, kind);
      if (tool && tool->window) RedrawWindow(tool->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
  }
};

ProgramEngineViews g_views;
bool g_registered = false;

void VideoEngineOnRefresh(void*, const RefreshMasks& masks) {
  // The engine's words in the masks' order: the user interface's first, the project's third.
  const uint32_t words[4] = {masks.ui, masks.trackHeader, masks.project, masks.projectExtra};
  CVideoServices* services = GetVideoServices();
  RenderEngine_OnRefresh(words, App_CurrentProject, services ? services->GetImageBufferPool() : nullptr, &g_views,
                         nullptr);
}

}  // namespace

HRESULT VideoEngineRefresh_Start() {
  const HRESULT hr = Refresh_Register(REFRESH_ORDER_VIDEO_SERVICES, &VideoEngineOnRefresh, nullptr);
  if (FAILED(hr)) return hr;
  g_registered = true;
  return S_OK;
}

void VideoEngineRefresh_Stop() {
  if (g_registered) Refresh_Unregister(&VideoEngineOnRefresh, nullptr);
  g_registered = false;
}
