// The GUI thread's message loop and its idle work: the flush of the change
// masks (shell/app/refresh.h), one deferred render request, one idle hook,
// one periodic idle callback and the emulated mouse-leave of one
// hover-tracked window.
#pragma once

#include <windows.h>

#include "render/deferredrender.h"
#include "shell/app/programstate.h"  // App_SetModelessDialog

// Runs until WM_QUIT; returns its wParam.
int App_Run();
// The per-message step: mouse-leave emulation, the modeless dialog, translate, dispatch.
void App_TranslateDispatch(MSG* msg);
// The passive flush of the change masks, then the deferred work.
void App_OnIdle();

// A filter of the message loop (a mode such as context help): called with a
// message (TRUE: consumed) or null when the queue is empty (TRUE: call again
// at once).
struct IAppMessageFilter {
  virtual BOOL Filter(MSG* msg) = 0;

 protected:
  ~IAppMessageFilter() = default;
};
// Installs the filter: 1, or 0 when another is installed. Without one every
// message is dispatched.
int App_InstallMessageFilter(IAppMessageFilter* filter);
// Takes the filter back if it is still the installed one.
void App_TakeBackMessageFilter(IAppMessageFilter* filter);
IAppMessageFilter* App_InstalledMessageFilter();
// The periodic idle callback; installing makes it due at once. 1, or 0 when
// another is installed; null removes.
typedef int (*APPIDLETIMER)(void* data);
int App_SetIdleTimer(APPIDLETIMER callback, UINT intervalMs, void* data);
// Installs or removes the user-interface tick (App_UiTick) with the preference interval.
void App_EnableUiTick(BOOL on);
// The periodic callback of the user interface; always 1.
int App_UiTick(void* data);
// Waits for input until the callback is due, runs it when due: 1 ran, 0 input came.
int App_WaitIdleTimer();

// The one window that wants an emulated WM_MOUSELEAVE (null: none).
void App_SetHoverWindow(HWND window);
HWND App_GetHoverWindow();
// The one modeless dialog whose keyboard messages the loop passes through
// IsDialogMessage: App_SetModelessDialog (shell/app/programstate.h).

// The deferred work of an idle step, while neither the transport plays nor a
// job or a render runs: the one deferred render request is started, then a
// nested project's pending error report is shown. 1 nothing started, 0 a
// request started.
int App_RunDeferredWork();
// The deferred render slot (any thread): 0 stored, 1 when a request waits
// already; 0 when the project's waiting request was dropped, else 1.
int App_PostDeferredRender(const DeferredRenderRequest& request);
int App_CancelDeferredRender(const QZPROJECT* project);
// Queues the request's render job; its failure drops the request.
HRESULT App_RenderDeferredRequest(const DeferredRenderRequest& request);

// For the program's own modal loops: the mouse-leave emulation of one
// message, one hover check, and the wait of the main loop (the periodic
// callback when installed, else until input with the hover checks).
void App_EmulateMouseLeave(const MSG* msg);
void App_CheckHover();
void App_WaitForInput();
BOOL App_HasIdleTimer();
