#include "shell/jobs/completioncancel.h"

#include "shell/app/framemessages.h"
#include "shell/jobs/jobmanager.h"
#include "shell/jobs/statusbar.h"

namespace {

DWORD g_lastRefresh = 0;  // GUI thread only

// The mouse input waiting: the Cancel button's handed to it, the rest dropped.
void TakeMouse(HWND cancel) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    if (cancel && msg.hwnd == cancel) DispatchMessageW(&msg);
  }
}

// Escape at the head of the key input cancels; other keys wait.
void TakeEscape() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) {
    const bool escape = msg.wParam == VK_ESCAPE && (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP);
    if (!escape) return;
    PeekMessageW(&msg, msg.hwnd, msg.message, msg.message, PM_REMOVE);
    if (msg.message == WM_KEYDOWN && !StatusBar_PressCancel()) JobManager_CancelCurrent();
  }
}

}  // namespace

BOOL JobCompletion_TakeCancel() {
  HWND cancel = StatusBar_GetCancelButton();
  TakeMouse(cancel);
  TakeEscape();
  const DWORD now = GetTickCount();
  if (now - g_lastRefresh >= kJobTimerIntervalMs) {
    g_lastRefresh = now;
    JobManager_OnTimer();
    if (HWND bar = StatusBar_GetWindow()) RedrawWindow(bar, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  return JobManager_IsCancelled();
}
