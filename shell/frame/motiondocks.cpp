#include "shell/frame/motiondocks.h"

#include "motion/pancropwindow/pancropwindow.h"
#include "motion/trackmotionwindow/trackmotionwindow.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/docking/toolwindowheader.h"

namespace {

class DockHost final : public IMotionWindowHost {
 public:
  explicit DockHost(int kind) : kind_(kind) {}
  HWND MakeHost(const wchar_t*, const RECT& rect) override {
    FrameContext* context = Frame_GetContext();
    if (!context || !context->docks) return nullptr;
    DockWindow* tool = DockManager_OpenKind(context->docks, kind_, rect);
    return tool ? tool->window : nullptr;
  }
  void ActivateHost(HWND host) override {
    FrameContext* context = Frame_GetContext();
    if (context) DockManager_SelectKind(context->docks, kind_);
    // Docked among other tabs, it becomes its column's shown tab.
    DockWindow* tool = context && context->docks ? DockManager_FindKind(context->docks, kind_) : nullptr;
    if (tool && tool->window == host && tool->area && DockWindow_IsDocked(tool)) DockArea_SelectTab(tool->area, tool, false);
    if (host) BringWindowToTop(host);
  }
  RECT ContentRect(HWND host) override { return ToolWindow_ContentRect(host); }

 private:
  int kind_;
};

DockHost g_trackMotion(kDockKindTrackMotion);
DockHost g_panCrop(kDockKindEventPanCrop);
bool g_registered = false;

void MotionDocksOnRefresh(void*, const RefreshMasks& masks) {
  const uint32_t words[4] = {masks.project, masks.projectExtra, masks.ui, masks.trackHeader};
  TrackMotionWindow_OnRefreshFlags(words);
  EventPanCrop_OnRefreshFlags(words);
}

}  // namespace

IMotionWindowHost* MotionDocks_TrackMotionHost() { return &g_trackMotion; }
IMotionWindowHost* MotionDocks_PanCropHost() { return &g_panCrop; }

HRESULT MotionDocks_Start() {
  const HRESULT hr = Refresh_Register(REFRESH_ORDER_TOOL_WINDOWS, &MotionDocksOnRefresh, nullptr);
  if (FAILED(hr)) return hr;
  g_registered = true;
  return S_OK;
}

void MotionDocks_Stop() {
  if (g_registered) Refresh_Unregister(&MotionDocksOnRefresh, nullptr);
  g_registered = false;
  TrackMotionWindow_Close();
  EventPanCrop_Close();
}
