#include "shell/frame/videofxdock.h"

#include "effectsui/videofx/videofxwindow.h"
#include "shell/app/framecontext.h"
#include "shell/docking/dockarea.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/docking/toolwindowheader.h"

namespace {

DockWindow* ToolOf(HWND host) {
  FrameContext* context = Frame_GetContext();
  DockWindow* tool = context && context->docks ? DockManager_FindKind(context->docks, kDockKindVideoFx) : nullptr;
  return tool && tool->window == host ? tool : nullptr;
}

class VideoFxDockDockHost final : public IVideoFxWindowHost {
 public:
  HWND MakeHost(const wchar_t*, const RECT& rect) override {
    FrameContext* context = Frame_GetContext();
    if (!context || !context->docks) return nullptr;
    DockWindow* tool = DockManager_OpenKind(context->docks, kDockKindVideoFx, rect);
    return tool ? tool->window : nullptr;
  }
  void ActivateHost(HWND host) override {
    if (FrameContext* context = Frame_GetContext()) DockManager_SelectKind(context->docks, kDockKindVideoFx);
    // Docked among other tabs, it becomes its column's shown tab.
    DockWindow* tool = ToolOf(host);
    if (tool && tool->area && DockWindow_IsDocked(tool)) DockArea_SelectTab(tool->area, tool, false);
    if (host) BringWindowToTop(host);
  }
  RECT ContentRect(HWND host) override { return ToolWindow_ContentRect(host); }
  bool IsDocked(HWND host) override {
    const DockWindow* tool = ToolOf(host);
    return tool && DockWindow_IsDocked(tool);
  }
  void SetContentSize(HWND host, int width, int height) override {
    DockWindow* tool = ToolOf(host);
    if (!tool) return;
    // The content sits below the header: the client grows by what lies around it.
    RECT client{};
    GetClientRect(host, &client);
    const RECT content = ToolWindow_ContentRect(host);
    DockWindow_SetClientSize(tool, width + (client.right - (content.right - content.left)),
                             height + (client.bottom - (content.bottom - content.top)));
  }
};

VideoFxDockDockHost g_videoFxDockHost;

}  // namespace

IVideoFxWindowHost* VideoFxDock_Host() { return &g_videoFxDockHost; }

HRESULT VideoFxDock_Start() { return S_OK; }

void VideoFxDock_Stop() { VideoFxView_Close(); }
