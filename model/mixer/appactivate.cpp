/*
 * Handles the program gaining or losing the focus: when nothing else claims the audio devices it
 * asks for the kernel mixer and reports whether that worked, and in either case it marks the UI
 * command state for refresh. The forced variant runs the same path with the focus-loss preference
 * switched on.
 */
#include "model/mixer/appactivate.h"

#include "kernel/vocabulary/refreshflags.h"
#include "model/services/hostmixer.h"
#include "model/services/transport.h"
#include "model/services/controlsurfacefeed.h"
#include "framework/appprefs.h"
#include "framework/appstate.h"
#include "framework/engineprefs.h"

namespace {

constexpr uint32_t kRefreshActivation = REFRESH_UI_COMMAND_STATE;

bool MayTouchPorts(const QZPROJECT* project) {
  return !App_IsPrefsDialogOpen() && project && App_GetBusyCount() < 1 && !TransportClient_IsAnyActive() &&
         !TransportClient_IsFollowingExternalSync() && g_enginePrefs.closePortsOnFocusLoss &&
         !ControlSurface_IsActive();
}

}  // namespace

HRESULT Project_OnAppActivate(QZPROJECT* project, BOOL activating) {
  HRESULT hr = S_FALSE;
  if (MayTouchPorts(project)) {
    QzMixerEngine* mixer = nullptr;
    hr = HostMixer_QueryInterface(IID_IQzKernelMixer, reinterpret_cast<void**>(&mixer));
    if (SUCCEEDED(hr)) {
      // The kernel mixer keeps its audio ports open across focus changes:
      // neither reopening (activating) nor releasing them has work to do.
      (void)activating;
      mixer->Release();
      hr = S_OK;
    }
  }
  RefreshFlags_Or(REFRESH_WORD_UI, kRefreshActivation);
  return hr;
}

HRESULT Project_OnAppActivateForced(QZPROJECT* project, BOOL deactivating) {
  // The preference is program-wide, so the old value is put back whatever the result. The flag is
  // inverted because the two functions take opposite senses.
  const int32_t saved = g_enginePrefs.closePortsOnFocusLoss;
  g_enginePrefs.closePortsOnFocusLoss = 1;
  const HRESULT hr = Project_OnAppActivate(project, !deactivating);
  g_enginePrefs.closePortsOnFocusLoss = saved;
  return hr;
}
