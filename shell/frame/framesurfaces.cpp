#include "shell/frame/framesurfaces.h"

#include "controlsurface/manager/controlsurfaceentry.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/refreshflags.h"
#include "shell/dispatch/commandhandlers.h"
#include "controlsurface/manager/surfaceslots.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"
#include "shell/frame/controlviewdocks.h"

namespace {

void FrameSurfacesOnRefresh(void*, const RefreshMasks& masks) {
  const uint32_t words[4] = {masks.project, masks.projectExtra, masks.ui, masks.trackHeader};
  ControlSurface_OnRefreshFlags(words, App_HasFlag(APPF_UNDO_BACKGROUND_JOB));
}

}  // namespace

void FrameSurfaces_Start(HWND frame) {
  ControlSurface_SetSettingsKey(g_appState.applicationKey);
  ControlViewDocks_Start();
  // A manager that cannot start leaves the program without surfaces, as
  // without a MIDI engine; the host's log says which drivers it skipped.
  if (ControlSurface_StartViews(frame, ControlSurface_DriverFolder()) == S_OK)
    ControlSurface_RestoreDeviceState(true, g_appState.applicationKey);
  Refresh_Register(REFRESH_ORDER_ALWAYS, &FrameSurfacesOnRefresh, nullptr);
}

void FrameSurfaces_OnInitComplete() {
  ControlSurface_Suspend(false);
  // The control views open at the end of the last session.
  ControlSurface_ReopenViews(g_appState.applicationKey);
  if (FAILED(ControlSurface_StartDevices(ControlSurface_DriverFolder()))) return;
  // The devices the preferences name, in their order, with what they kept
  // from the last session, switched on when they were on at its end.
  ExternalControl_ReloadDevices(ControlSurface_Manager(), &g_appPrefs);
  ControlSurface_RestoreDeviceState(false, g_appState.applicationKey);
  if (g_appPrefs.externalControlActiveOnStartup) ControlSurface_Activate(true);
}

void FrameSurfaces_OnClosing() {
  ControlSurface_RecordOpenViews(g_appState.applicationKey);
  ControlViewDocks_OnClosing();
}

LRESULT FrameSurfaces_OnMessage(WPARAM kind, LPARAM payload) { return ControlSurface_OnFrameMessage(kind, payload); }

void FrameSurfaces_Stop() {
  Refresh_Unregister(&FrameSurfacesOnRefresh, nullptr);
  ControlSurface_SaveDeviceState(g_appState.applicationKey);
  ControlSurface_Shutdown();
  ControlViewDocks_Stop();
  ControlSurface_SetSettingsKey(nullptr);
}

HRESULT ViewCommand_MixConsole(CommandCall* call) {
  const HRESULT hr = ControlSurface_ToggleMixingConsole();
  return hr == S_FALSE ? ViewCommand_ToolWindow(call) : hr;
}

HRESULT ExternalControlCommand_Run(CommandCall* call) {
  if (!call) return E_POINTER;
  const HRESULT hr = ControlSurface_OnCommand(call->id);
  RefreshFlags_Or(REFRESH_WORD_UI, REFRESH_UI_COMMAND_STATE);  // the menu's checks follow
  return hr == S_FALSE ? 1 : hr;
}
