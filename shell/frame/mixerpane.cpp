#include "shell/frame/mixerpane.h"

#include <commctrl.h>

#include "audio/mixer/mixerwindow.h"
#include "audio/mixer/pannerkeys.h"
#include "audio/mixer/surroundpanner.h"
#include "kernel/vocabulary/commandids.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/mixer/audioproperties.h"
#include "model/mixer/channellist.h"
#include "model/mixersync/channellistrestore.h"
#include "shell/app/framecontext.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/docking/toolwindowheader.h"
#include "shell/layouts/windowset.h"
#include "timeline/edit/busrows/busrowlookup.h"
#include "timeline/edit/busrows/busrowselection.h"
#include "timeline/headers/tracklistfocus.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "ui/keymap/keymap.h"

namespace {

constexpr UINT_PTR kMixerSubclassId = 0x4D495852;   // keeps the mixer filling its tool window
constexpr UINT_PTR kPannerSubclassId = 0x50414E52;  // keeps the panner filling its tool window

bool g_mixerPaneStarted = false;

int KindOf(UINT command) {
  for (int kind = 0; kind < kWindowSetKinds; ++kind)
    if (WindowSet_KindCommand(kind) == command) return kind;
  return -1;
}

DockWindow* ToolOf(UINT command) {
  FrameContext* context = Frame_GetContext();
  const int kind = KindOf(command);
  return context && kind >= 0 ? DockManager_FindKind(context->docks, kind) : nullptr;
}

// The mixer has a header row of its own: it fills its tool window.
LRESULT CALLBACK MixerToolProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  HWND pane = MixerWindow_Handle();
  const bool ours = pane && GetParent(pane) == window;
  switch (message) {
    case WM_SIZE:
      if (ours) MoveWindow(pane, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      break;
    case WM_SETFOCUS:
      if (ours) {
        SetFocus(pane);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (ours) MixerWindow_Destroy();
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &MixerToolProc, kMixerSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK PannerToolProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  HWND panner = SurroundPanner_Window();
  const bool ours = panner && GetParent(panner) == window;
  switch (message) {
    case WM_SIZE:
      if (ours) {
        const RECT r = ToolWindow_ContentRect(window);
        MoveWindow(panner, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      }
      break;
    case WM_DESTROY:
      if (ours) SurroundPanner_Destroy();
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &PannerToolProc, kPannerSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// The mixer's and the panner's questions answered by the frame and the main timeline.
class FrameHost final : public IMixerWindowHost {
 public:
  HWND FrameWindow() override {
    FrameContext* context = Frame_GetContext();
    return context ? context->frame : nullptr;
  }
  HWND TimelineWindow() override {
    return MainTimeline_Current && MainTimeline_Current->ctx ? MainTimeline_Current->ctx->window : nullptr;
  }
  int64_t CurrentTime() override {
    return MainTimeline_Current && MainTimeline_Current->ctx ? TrackView_GetCurrentTime(MainTimeline_Current->ctx) : 0;
  }
  void MoveCursor(int64_t time) override {
    if (MainTimeline_Current && MainTimeline_Current->ctx)
      TrackView_MoveCursor(MainTimeline_Current->ctx, time, kSelectJumpPlayback);
  }
  HRESULT ShowSurroundPanner() override {
    FrameContext* context = Frame_GetContext();
    if (!context) return E_UNEXPECTED;
    if (!ToolOf(CMD_VIEW_SURROUND_PANNER)) {
      CommandCall call{context, CMD_VIEW_SURROUND_PANNER, nullptr, 0, 0, nullptr};
      ViewCommand_ToolWindow(&call);
    }
    return PannerPane_Attach() ? S_OK : E_FAIL;
  }
  HRESULT ShowAudioProperties(HWND) override {
    FrameContext* context = Frame_GetContext();
    if (!context || !context->frame) return S_FALSE;
    SendMessageW(context->frame, WM_COMMAND, CMD_FILE_PROPERTIES, 0);
    return S_OK;
  }
  void FocusTrack(QZTRACK* track) override {
    TrackViewContext* ctx = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
    if (!ctx || !ctx->project) return;
    const int count = Project_GetTrackCount(ctx->project);
    for (int i = 0; i < count; ++i)
      if (Project_GetTrackAt(ctx->project, i) == track) TrackView_SetFocusTrack(ctx, i, kFocusSelectAlone, TRUE);
  }
  void FocusBusRow(MixerChannel* bus) override {
    TrackViewContext* ctx = MainTimeline_Current ? MainTimeline_Current->ctx : nullptr;
    if (!ctx) return;
    TrackView_SelectBus(ctx, bus, 0);
    const int rows = BusRows_Count(ctx, TRUE);
    for (int row = 0; row < rows; ++row)
      if (BusRows_BusForRow(ctx, row, TRUE) == bus) TrackView_ScrollBusRowIntoView(ctx, row);
  }
};
FrameHost g_mixerPaneHost;

// A project whose channel lists were never built from the host mixer (the
// host mixer takes every project that becomes the current one, the first of
// a start-up too; one the host mixer could not take) gets them now, so that
// the mixer and the panner show its master and buses; an opened project's
// saved mixer (its buses' and effects' levels, pans, routing and sends) is
// then given to the host mixer's channels, once. Without a host mixer the
// lists stay unbuilt and the mixer empty.
void EnsureChannelLists() {
  QZPROJECT* project = App_CurrentProject;
  if (!project || !project->audioProps) return;
  if (!Project_GetBusList(project)) Project_BuildChannelLists(project, 0);
  if (project->audioProps->pendingBusRecords && Project_GetBusList(project)) Project_ApplyLoadedMixerState(project);
}

void OnMixerRefresh(void*, const RefreshMasks& masks) {
  EnsureChannelLists();
  MixerPane_Attach();
  MixerWindow_OnRefreshFlags(masks.project, masks.ui);
}

void OnPannerRefresh(void*, const RefreshMasks& masks) {
  PannerPane_Attach();
  SurroundPanner_OnRefreshFlags(masks.project, masks.ui);
}

}  // namespace

bool MixerPane_Attach() {
  DockWindow* tool = ToolOf(CMD_VIEW_MIXER);
  if (!tool || !tool->window) return false;
  if (HWND open = MixerWindow_Handle()) {
    if (GetParent(open) == tool->window) return true;
    MixerWindow_Destroy();  // the tool window was made anew
  }
  EnsureChannelLists();
  RECT client{};
  GetClientRect(tool->window, &client);
  if (!MixerWindow_Create(tool->window, client)) return false;
  SetWindowSubclass(tool->window, &MixerToolProc, kMixerSubclassId, 0);
  return true;
}

bool PannerPane_Attach() {
  DockWindow* tool = ToolOf(CMD_VIEW_SURROUND_PANNER);
  if (!tool || !tool->window) return false;
  if (HWND open = SurroundPanner_Window()) {
    if (GetParent(open) == tool->window) return true;
    SurroundPanner_Destroy();
  }
  const RECT r = ToolWindow_ContentRect(tool->window);
  if (!SurroundPanner_Create(tool->window, r)) return false;
  SetWindowSubclass(tool->window, &PannerToolProc, kPannerSubclassId, 0);
  return true;
}

IMixerWindowHost* MixerPane_Host() { return &g_mixerPaneHost; }

HRESULT MixerPane_Start() {
  HRESULT hr = Refresh_Register(REFRESH_ORDER_MIXER_WINDOW, &OnMixerRefresh, nullptr);
  if (SUCCEEDED(hr)) hr = Refresh_Register(REFRESH_ORDER_SURROUND_PANNER, &OnPannerRefresh, nullptr);
  if (FAILED(hr)) {
    Refresh_Unregister(&OnMixerRefresh, nullptr);
    return hr;
  }
  g_mixerPaneStarted = true;
  // The panner's key bindings; without them the panner keeps its own keys.
  KeyMap_AddContext(PannerKeys_Context());
  MixerPane_Attach();
  PannerPane_Attach();
  return S_OK;
}

void MixerPane_Stop() {
  if (!g_mixerPaneStarted) return;
  g_mixerPaneStarted = false;
  Refresh_Unregister(&OnMixerRefresh, nullptr);
  Refresh_Unregister(&OnPannerRefresh, nullptr);
  MixerWindow_Destroy();
  SurroundPanner_Destroy();
  KeyMap_RemoveContext(PannerKeys_Context());
}

HRESULT MixerPane_Toggle(CommandCall* call) {
  // The menu's item closes an open mixer; a key brings it forward unless it
  // floats in front already (the View command's own rule).
  const HRESULT hr = ViewCommand_ToolWindow(call);
  if (FAILED(hr) || !g_mixerPaneStarted) return hr;
  // A mixer opened takes the focus, so that its keys work at once.
  if (MixerPane_Attach() && MixerWindow_Handle()) SetFocus(MixerWindow_Handle());
  return hr;
}

HRESULT PannerPane_Toggle(CommandCall* call) {
  const HRESULT hr = ViewCommand_ToolWindow(call);
  if (FAILED(hr) || !g_mixerPaneStarted) return hr;
  PannerPane_Attach();
  return hr;
}

HRESULT MixerPane_FrameCommand(CommandCall* call) { return call ? MixerWindow_RunFrameCommand(call->id) : E_POINTER; }

void MixerPane_UpdateMeters(long long time, bool clear) {
  if (clear) MixerWindow_ResetMeters();
  else MixerWindow_UpdateMeters(time, time);
}

void MixerPane_FollowAutomation() {
  MixerWindow_IdleUpdate();
  SurroundPanner_Revalidate(FALSE);
}
