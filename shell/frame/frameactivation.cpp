#include "shell/frame/frameactivation.h"

#include <commctrl.h>

#include "framework/appprefs.h"
#include "framework/application.h"
#include "framework/appstate.h"
#include "shell/files/projectfiles.h"
#include "media/medialist.h"
#include "model/core/project.h"
#include "model/core/projectlock.h"
#include "model/media/mediahandles.h"
#include "model/mixer/appactivate.h"
#include "preview/previewwindow/previewcalls.h"
#include "shell/app/crashreport.h"
#include "shell/app/framecontext.h"
#include "shell/app/framemessages.h"
#include "shell/files/mediarelease.h"
#include "shell/frame/modalloop.h"
#include "shell/app/programstate.h"
#include "shell/jobs/statusbar.h"

namespace {

bool ReleaseMediaWhenInactive() { return g_appPrefs.startup.releaseMediaWhenInactive != 0; }

// Whether the thread runs in this process. A thread that cannot be opened
// (gone, or of a program we may not look into) belongs to another program.
bool IsThreadOfThisProcess(DWORD threadId) {
  if (!threadId) return false;
  if (threadId == GetCurrentThreadId()) return true;
  HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId);
  if (!thread) thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId);
  if (!thread) return false;
  const DWORD process = GetProcessIdOfThread(thread);
  CloseHandle(thread);
  return process == GetCurrentProcessId();
}

// Another program is active now: it may want the media files.
void ReleaseMedia(FrameContext* context) {
  QZPROJECT* project = App_CurrentProject;
  context->purgePending = TRUE;
  if (ReleaseMediaWhenInactive()) {
    // A repaint meanwhile (the other program's window uncovering the
    // preview) would read a frame and open the files again.
    VideoPreview_SuspendRefresh();
    MediaList_PurgeUnused(project);
    Project_ReleaseMediaHandles(project, FALSE);
    return;
  }
  // Only the records no project uses close; the project keeps its files open.
  MediaList* global = MediaList_GetGlobal();
  if (!global) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  if (!project || SUCCEEDED(lock.Result())) global->Clear();
}

void OnDeactivated(FrameContext* context, DWORD otherThread) {
  context->activationPending = FALSE;
  // A pop-up (a drop-down list, a small editor) ends as if confirmed.
  HWND modal = App_GetModalWindow();
  if (App_HasFlag(APPF_POPUP_MODAL) && modal && IsWindowEnabled(modal)) App_CloseDialogOrHide(modal, IDOK);
  HWND focus = GetFocus();
  if (focus && (focus == context->frame || IsChild(context->frame, focus))) context->savedFocus = focus;
  if (Media_CanPurgeNow(App_CurrentProject) && !IsThreadOfThisProcess(otherThread)) ReleaseMedia(context);
}

void OnActivated(FrameContext* context) {
  // The follow-up waits for the end of a modal job, and for a minimised frame
  // until it is restored.
  if (context->busyOverlay) {
    context->activationPending = TRUE;
    return;
  }
  if (IsIconic(context->frame)) return;
  const bool wasActive = App_HasFlag(APPF_APP_ACTIVE);
  App_SetFlag(APPF_APP_ACTIVE, true);
  SendMessageW(context->frame, FRAME_MSG_ACTIVATED, 1, 0);
  App_SetFlag(APPF_APP_ACTIVE, wasActive);
}

}  // namespace

void Frame_OnActivateApp(FrameContext* context, BOOL active, DWORD otherThread) {
  Crashnote_AddText(L"WM_ACTIVATEAPP: %d %d", active ? 1 : 0, context->activating ? 1 : 0);
  if (context->activating) return;
  context->activating = TRUE;
  if (App_HasFlag(APPF_INIT_COMPLETE)) {
    if (active) OnActivated(context);
    else OnDeactivated(context, otherThread);
  }
  // The project's own hook: the audio ports and the activation refresh bit.
  Project_OnAppActivate(App_CurrentProject, active);
  if (context->tooltip) SendMessageW(context->tooltip, TTM_ACTIVATE, active ? TRUE : FALSE, 0);
  Window_ForwardActivateApp(context->frame, WM_ACTIVATEAPP, active, static_cast<LPARAM>(otherThread));
  App_SetFlag(APPF_APP_ACTIVE, active != FALSE);
  // A program that started behind another window finishes its start-up when
  // it is first activated: media added from then on build their peaks.
  if (active && App_HasFlag(APPF_INIT_COMPLETE)) App_CompleteStartup();
  context->mouseActivation = FALSE;
  context->activating = FALSE;
}

void Frame_OnActivationFollowUp(FrameContext* context, WPARAM wParam) {
  if (!wParam || !App_HasFlag(APPF_APP_ACTIVE)) return;
  if (context->purgePending) {
    context->purgePending = FALSE;
    if (ReleaseMediaWhenInactive()) Frame_RefreshAfterPurge(context);
    VideoPreview_ResumeRefresh();  // also when the preference went off meanwhile
  }
  StatusBar_UpdateRecordTime(FALSE);
  Project_ReleaseMediaHandles(App_CurrentProject, TRUE);
}

void Frame_RefreshAfterPurge(FrameContext* context) {
  static bool running = false;
  if (running || Media_OperationsInProgress() != 0) return;
  running = true;
  if (context && context->frame) UpdateWindow(context->frame);
  Project_RecheckMedia(App_CurrentProject);
  running = false;
}

void Frame_OnPendingFiles(FrameContext* context) {
  QZPROJECT* project = App_CurrentProject;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  // The open list the capture program leaves comes with the capture manager.
  if (context->purgePending && !App_HasFlag(APPF_FRAME_ACTIVE) && ReleaseMediaWhenInactive())
    MediaList_PurgeUnused(project);
}
