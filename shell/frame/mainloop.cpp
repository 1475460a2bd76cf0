#include "shell/frame/mainloop.h"

#include "audio/engine/enginemixdown.h"
#include "audio/enginemeters.h"
#include "audio/hostmixerlive.h"
#include "audio/transportrate.h"
#include "controlsurface/manager/controlsurfaceentry.h"
#include "framework/appprefs.h"
#include "kernel/base/qzservice.h"
#include "kernel/ui/qzerrorbox.h"
#include "media/readers/nestedproject.h"
#include "model/core/project.h"
#include "model/edit/mediaops.h"
#include "model/services/hostmixer.h"
#include "model/services/livemixchanges.h"
#include "model/services/transport.h"
#include "shell/app/appservices.h"
#include "shell/files/autosave.h"
#include "shell/app/framecontext.h"
#include "shell/frame/framekeys.h"
#include "shell/frame/mixerpane.h"
#include "shell/jobs/busyoverlay.h"
#include "shell/jobs/jobmanager.h"
#include "shell/jobs/statusbar.h"
#include "shell/app/programstate.h"
#include "shell/app/refresh.h"
#include "timeline/edit/mainmeters.h"
#include "model/media/audiostreamsoption.h"

namespace {

constexpr DWORD kHoverCheckMs = 500;
constexpr UINT kFirstClientMouseMessage = 0x200;
constexpr UINT kLastClientMouseMessage = 0x20D;
constexpr UINT kFirstNcMouseMessage = 0xA0;
constexpr UINT kLastNcMouseMessage = 0xA9;

constexpr uint32_t kDeferredRenderChange = 0x400;
constexpr UINT kOpenOperation = 22;

QzService<IAppMessageFilter> g_filter;

APPIDLETIMER g_idleTimer = nullptr;
void* g_idleTimerData = nullptr;
UINT g_idleInterval = 0;
DWORD g_idleDue = 0;

HWND g_hoverWindow = nullptr;

// 100-ns units in a millisecond.
constexpr int64_t kTimePerMs = 10000;

// The meters' time of the newest readings, wherever they lie.
constexpr int64_t kNewestReadings = -1;
bool g_showingMonitoring = false;  // the last tick showed record monitoring's readings

// While the engine plays, the engine's readings are brought to the play
// position and the main timeline's header meters show them there; while
// record monitoring runs with the transport standing they show its newest
// readings, and no signal once it ends; the armed tracks' input meters
// follow their inputs always.
void RefreshHeaderMeters() {
  if (!App_CurrentProject) return;
  const bool playing = HostMixer_IsMixerRunning() && TransportClient_IsPlayingAny();
  const bool monitoring = !playing && HostMixer_IsMonitoringLive();
  if (playing) {
    int64_t time = static_cast<int64_t>(g_idleInterval) * kTimePerMs;
    Engine_RefreshMeters(&time);  // -1 when only a preview plays: the newest readings
    MainTimeline_UpdateMeters(time, FALSE);
    MixerPane_UpdateMeters(time, false);
  } else if (monitoring || g_showingMonitoring) {
    MainTimeline_UpdateMeters(kNewestReadings, monitoring ? FALSE : TRUE);
  } else {
    MainTimeline_UpdateInputMeters();
  }
  g_showingMonitoring = monitoring;
}

bool IsMouseMessage(UINT message) {
  return (message >= kFirstClientMouseMessage && message <= kLastClientMouseMessage) ||
         (message >= kFirstNcMouseMessage && message <= kLastNcMouseMessage);
}

void SendMouseLeave(HWND window) {
  MSG leave{window, WM_MOUSELEAVE, 0, static_cast<LPARAM>(-1), GetTickCount(), {}};
  DispatchMessageW(&leave);
}

// The tracked window hears WM_MOUSELEAVE once the cursor is over another window.
void CheckHoverOnce() {
  if (!g_hoverWindow) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  if (WindowFromPoint(cursor) != g_hoverWindow) {
    HWND window = g_hoverWindow;
    g_hoverWindow = nullptr;
    if (IsWindow(window)) SendMouseLeave(window);
  }
}

// Waits for a message; with a hover window in steps, checking it after each.
void WaitForInput() {
  while (g_hoverWindow) {
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, kHoverCheckMs, QS_ALLINPUT) != WAIT_TIMEOUT) return;
    CheckHoverOnce();
  }
  WaitMessage();
}

// A deferred render ended: the current project's nested media open the proxy
// that was made, and the views show it.
void OnDeferredRenderEnded(HRESULT) {
  QZPROJECT* current = App_GetCurrentProject();
  Project_SetMediaAudioStreamsOption(current, 0, FALSE);
  Project_SetChanged(current, kDeferredRenderChange);
}

}  // namespace

void App_OnIdle() {
  // A mixer value the message changed reaches record monitoring and the play
  // at once (the tick hands over what changed without a change report).
  if (LiveMix_TakeChange()) {
    HostMixer_RefreshMonitoring();
    EngineMixdown_PublishLiveSettings(App_CurrentProject);
  }
  if (App_IsRefreshPending() || Frame_HasDeferredRefresh(Frame_GetContext())) Refresh_Flush(FALSE);
  App_RunDeferredWork();
}

int App_PostDeferredRender(const DeferredRenderRequest& request) { return DeferredRender_Post(request); }

int App_CancelDeferredRender(const QZPROJECT* project) { return DeferredRender_Cancel(project); }

HRESULT App_RenderDeferredRequest(const DeferredRenderRequest& request) {
  return DeferredRender_Start(request, &OnDeferredRenderEnded);
}

int App_RunDeferredWork() {
  if (TransportClient_IsPlayingAny() || JobManager_IsBusy() || App_GetRenderCount() > 0) return 1;
  DeferredRenderRequest request{};
  bool started = false;
  if (DeferredRender_Take(&request)) started = SUCCEEDED(App_RenderDeferredRequest(request));
  if (started) {
    // The current project's nested media look at their proxies again.
    QZPROJECT* current = App_GetCurrentProject();
    Project_SetMediaAudioStreamsOption(current, 0, FALSE);
    Project_SetChanged(current, kDeferredRenderChange);
  }
  // A nested project that finished a full load may have left an error to report.
  if (NestedProject_TakePendingReport()) {
    const HRESULT last = QzErrorHandler_GetLastError();
    if (FAILED(last))
      QzErrorHandler_MsgBox(Frame_GetWindow(), MB_ICONWARNING, kOpenOperation, last, nullptr, 0);
  }
  return started ? 0 : 1;
}

void App_EmulateMouseLeave(const MSG* msg) {
  if (!msg || !g_hoverWindow || msg->hwnd == g_hoverWindow || !IsMouseMessage(msg->message)) return;
  HWND window = g_hoverWindow;
  g_hoverWindow = nullptr;
  if (IsWindow(window)) SendMouseLeave(window);
}

void App_CheckHover() { CheckHoverOnce(); }

void App_WaitForInput() {
  if (g_idleTimer) {
    App_WaitIdleTimer();
  } else {
    WaitForInput();
  }
}

BOOL App_HasIdleTimer() { return g_idleTimer != nullptr; }

void App_TranslateDispatch(MSG* msg) {
  if (!msg) return;
  App_EmulateMouseLeave(msg);
  constexpr UINT kKeyF1Message = 0x4D;
  if (msg->message == kKeyF1Message) return;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
    Frame_ForwardEscape(msg);
    // While a job keeps the frame busy, Escape anywhere in it is that job's Cancel.
    if (Frame_GetBusyOverlay(nullptr)) StatusBar_PressCancel();
  }
  if (FrameKeys_Translate(msg)) return;
  if (HWND modeless = App_GetModelessDialog(); modeless && IsWindow(modeless) && IsDialogMessageW(modeless, msg)) return;
  TranslateMessage(msg);
  DispatchMessageW(msg);
}

int App_Run() {
  MSG msg;
  for (;;) {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (IAppMessageFilter* filter = g_filter.Installed(); filter && filter->Filter(nullptr)) continue;
      // The loop sleeps until input arrives or the periodic callback is due.
      if (g_idleTimer) {
        App_WaitIdleTimer();
      } else {
        WaitForInput();
      }
      continue;
    }
    if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
    IAppMessageFilter* filter = g_filter.Installed();
    if (!(filter && filter->Filter(&msg))) App_TranslateDispatch(&msg);
    App_OnIdle();
  }
}

IAppMessageFilter* App_InstalledMessageFilter() { return g_filter.Installed(); }
int App_InstallMessageFilter(IAppMessageFilter* filter) { return !filter || g_filter.InstallIfEmpty(filter) ? 1 : 0; }
void App_TakeBackMessageFilter(IAppMessageFilter* filter) { g_filter.TakeBack(filter); }

int App_SetIdleTimer(APPIDLETIMER callback, UINT intervalMs, void* data) {
  if (!callback) {
    g_idleTimer = nullptr;
    g_idleTimerData = nullptr;
    g_idleInterval = 0;
    return 1;
  }
  if (g_idleTimer) return 0;
  g_idleTimer = callback;
  g_idleTimerData = data;
  g_idleInterval = intervalMs ? intervalMs : 1;
  g_idleDue = GetTickCount();
  return 1;
}

int App_WaitIdleTimer() {
  if (!g_idleTimer) return 0;
  const DWORD now = GetTickCount();
  const LONG ahead = static_cast<LONG>(g_idleDue - now);
  if (ahead > 1) {
    const DWORD wait = static_cast<DWORD>(ahead) > g_idleInterval ? g_idleInterval : static_cast<DWORD>(ahead);
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT) != WAIT_TIMEOUT) return 0;
  }
  g_idleDue = GetTickCount() + g_idleInterval;
  g_idleTimer(g_idleTimerData);
  CheckHoverOnce();
  return 1;
}

void App_EnableUiTick(BOOL on) {
  if (on) {
    App_SetIdleTimer(&App_UiTick, g_appPrefs.startup.uiTickIntervalMs, nullptr);
  } else if (g_idleTimer == &App_UiTick) {
    App_SetIdleTimer(nullptr, 0, nullptr);
  }
}

int App_UiTick(void*) {
  // The mixer window's meters join the tick with their subsystem; the tick
  // keeps the idle work going.
  Autosave_OnUiTick();
  // Record monitoring follows the tracks' arming, inputs and faders.
  HostMixer_RefreshMonitoring();
  // What plays follows a change of its project's sample rate.
  TransportClient_FollowProjectRate();
  // Playback follows the faders, pans, mutes, solos, sends and routing.
  EngineMixdown_PublishLiveSettings(App_CurrentProject);
  RefreshHeaderMeters();
  // While the transport plays the drivers redraw their displays each tick.
  if (TransportClient_IsPlaying()) ControlSurface_SendRefresh();
  return 1;
}

void App_SetHoverWindow(HWND window) { g_hoverWindow = window; }
HWND App_GetHoverWindow() { return g_hoverWindow; }

