#include "shell/frame/videopreviewpane.h"

#include <commctrl.h>

#include "framework/application.h"
#include "kernel/vocabulary/commandids.h"
#include "preview/previewwindow/previewcalls.h"
#include "preview/previewwindow/previewprogram.h"
#include "preview/previewwindow/previewsnapshots.h"
#include "preview/previewwindow/previewwindow.h"
#include "shell/app/framecontext.h"
#include "shell/app/refresh.h"
#include "kernel/ui/qzerrorbox.h"
#include "shell/dispatch/commanddispatch.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/toolwindowheader.h"
#include "shell/files/filedropmediapool.h"
#include "shell/files/mediaimport.h"
#include "model/core/projectlength.h"
#include "shell/frame/mediapoolpane.h"
#include "timeline/view/layout/maintimelinestate.h"
#include "timeline/view/layout/trackviewcursor.h"
#include "timeline/view/trackviewplayback.h"
#include "timeline/edit/multicamswitch.h"

namespace {

constexpr int kVideoPreviewToolWindow = 4;
constexpr UINT_PTR kVideoPreviewPaneSubclassId = 0x56505657;  // keeps the window filling its tool window
// Project changes after which the frame at the cursor is shown again.
constexpr uint32_t kPictureChanges = QZCHANGE_EVENTS_ADDED | QZCHANGE_EVENT_CONTENT | QZCHANGE_EVENT_ORDER |
                                     QZCHANGE_EVENT_PLAYBACK | QZCHANGE_EVENT_POSITION | QZCHANGE_MUTE_SOLO |
                                     QZCHANGE_TRACK_REMOVED | QZCHANGE_TRACK_EVENTS | QZCHANGE_TRACK_SWITCHES |
                                     QZCHANGE_VIDEO_FORMAT | QZCHANGE_EVENT_EXTENTS | QZCHANGE_ENVELOPES |
                                     QZCHANGE_TRACK_LIST | QZCHANGE_TRACK_FLAGS | QZCHANGE_PREVIEW_QUALITY;

// The UI refresh bit the multicamera mode and its display switches set.
constexpr uint32_t kMulticamViewChanged = 0x10000;

bool g_videoPreviewPaneStarted = false;

TrackViewContext* MainView() { return MainTimeline_Current ? MainTimeline_Current->ctx : nullptr; }

// The main timeline answers the preview's questions.
class MainTimelineAnswers final : public IPreviewTimeline {
 public:
  int64_t CursorTime() override {
    TrackViewContext* view = MainView();
    return view ? TrackView_GetCursorTime(view) : 0;
  }
  void Stop() override {
    if (TrackViewContext* view = MainView()) TrackView_HostStop(view, 0);
  }
  void TogglePlay() override {
    if (TrackViewContext* view = MainView()) TrackView_TogglePlay(view, 0);
  }
  void LoopRegion(int64_t* start, int64_t* length) override {
    TrackViewContext* view = MainView();
    if (start) *start = view ? view->loopStart : 0;
    if (length) *length = view ? view->loopLength : 0;
  }
  void MoveCursor(int64_t time) override {
    if (TrackViewContext* view = MainView()) TrackView_MoveCursor(view, time, 0);
  }
  void SelectTake(int32_t take, bool withTransition) override {
    if (TrackViewContext* view = MainView()) TrackView_MulticamSelectTake(view, take, withTransition ? TRUE : FALSE);
  }
};
MainTimelineAnswers g_videoPreviewPaneAnswers;

// The program's dialogs the preview window opens: the project properties as
// File > Properties opens them (through the command table, its error box and
// availability), the Preferences at the page the preview asks for; a saved
// snapshot joins the project media.
class ProgramDialogs final : public IPreviewProgram {
 public:
  HRESULT ShowProjectProperties(HWND, int32_t) override {
    FrameContext* context = Frame_GetContext();
    return context ? Frame_OnCommand(context, CMD_FILE_PROPERTIES, nullptr, 1) : S_FALSE;
  }
  HRESULT ShowPreferences(HWND owner, int32_t pageKey) override {
    FrameContext* context = Frame_GetContext();
    HWND shownOver = context && context->frame ? context->frame : owner;
    const HRESULT hr = PreferenceCommand_ShowPage(shownOver, pageKey);
    if (FAILED(hr)) QzErrorHandler_MsgBox(shownOver, MB_ICONEXCLAMATION, 0, hr, nullptr, 0);
    return hr;
  }
  void AddSnapshotToMedia(const wchar_t* path) override { VideoPreviewPane_SnapshotToMedia(path); }
  // As View > Video Preview opens it (a window that is open stays as it is).
  void OpenVideoPreview() override {
    FrameContext* context = Frame_GetContext();
    if (!context || !context->docks || DockManager_FindKind(context->docks, kVideoPreviewToolWindow)) return;
    Frame_OnCommand(context, CMD_VIEW_VIDEO_PREVIEW, nullptr, 0);
  }
};
ProgramDialogs g_dialogs;

LRESULT CALLBACK VideoPreviewPaneToolWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  VideoPreviewWindow* preview = VideoPreview_Get();
  const bool ours = preview && preview->window && GetParent(preview->window) == window;
  switch (message) {
    case WM_SIZE:
      if (ours) {
        const RECT r = ToolWindow_ContentRect(window);
        MoveWindow(preview->window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &VideoPreviewPaneToolWindowProc, kVideoPreviewPaneSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void VideoPreviewPaneOnRefresh(void*, const RefreshMasks& masks) {
  VideoPreviewPane_Attach();
  VideoPreviewWindow* preview = VideoPreview_Get();
  if (!preview) return;
  if (preview->ownerRecords[0].project != App_CurrentProject) {
    VideoPreview_SetProject(App_CurrentProject, 1);
    VideoPreview_RefreshIfIdle();
    return;
  }
  VideoPreview_OnRefresh(masks.project, masks.ui);
  // Multicamera editing switched on or off: the preview shows the take grid or the timeline.
  const bool multicam = (masks.ui & kMulticamViewChanged) != 0;
  if (!(masks.project & kPictureChanges) && !multicam) return;
  // Events an Undo or Redo brought back or took away leave their tracks'
  // playback segments stale until the timeline next paints; the frame at the
  // cursor is read from those segments, so they are made current first (as
  // that paint does), or the redraw shows the project as it was before.
  if (Project_HasStaleTracks(App_CurrentProject)) Project_UpdateLength(App_CurrentProject, FALSE, TRUE);
  VideoPreview_RefreshIfIdle();
}

}  // namespace

IPreviewTimeline* VideoPreviewPane_TimelineAnswers() { return &g_videoPreviewPaneAnswers; }
IPreviewProgram* VideoPreviewPane_ProgramDialogs() { return &g_dialogs; }

bool VideoPreviewPane_Attach() {
  FrameContext* context = Frame_GetContext();
  DockWindow* tool = context ? DockManager_FindKind(context->docks, kVideoPreviewToolWindow) : nullptr;
  if (!tool || !tool->window) return false;
  if (VideoPreviewWindow* open = VideoPreview_Get()) return open->window && GetParent(open->window) == tool->window;
  VideoPreviewWindow* preview = VideoPreview_Create(tool->window, App_CurrentProject);
  if (!preview) return false;
  SetWindowSubclass(tool->window, &VideoPreviewPaneToolWindowProc, kVideoPreviewPaneSubclassId, 0);
  const RECT r = ToolWindow_ContentRect(tool->window);
  MoveWindow(preview->window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  VideoPreview_RefreshIfIdle();
  return true;
}

HRESULT VideoPreviewPane_Start() {
  const HRESULT hr = VideoPreview_RegisterClasses();
  if (FAILED(hr)) return hr;
  const HRESULT registered = Refresh_Register(REFRESH_ORDER_VIDEO_PREVIEW, &VideoPreviewPaneOnRefresh, nullptr);
  if (FAILED(registered)) return registered;
  g_videoPreviewPaneStarted = true;
  VideoPreviewPane_Attach();
  return S_OK;
}

void VideoPreviewPane_Stop() {
  if (!g_videoPreviewPaneStarted) return;
  g_videoPreviewPaneStarted = false;
  Refresh_Unregister(&VideoPreviewPaneOnRefresh, nullptr);
  VideoPreview_Destroy();
  VideoPreview_UnregisterClasses();
}

HRESULT VideoPreviewPane_Toggle(CommandCall* call) {
  const HRESULT hr = ViewCommand_ToolWindow(call);
  if (FAILED(hr) || !g_videoPreviewPaneStarted) return hr;
  VideoPreviewPane_Attach();
  return hr;
}

void VideoPreviewPane_SnapshotToMedia(const wchar_t* path) {
  if (!path || !path[0]) return;
  // The project's media only, as the Project Media window's import adds a
  // file: opening it (as File > Open does) would put the still on the
  // timeline at the cursor and move the cursor past it.
  FrameContext* context = Frame_GetContext();
  if (const HRESULT added = MediaImport_AddToProject(path); FAILED(added)) {
    // The saved file stays; the box says why it is not in the project media.
    QzErrorHandler_MsgBox(context ? context->frame : nullptr, MB_ICONWARNING, 0, added, path, 0);
    return;
  }
  if (!context || !context->docks) return;
  if (!DockManager_FindKind(context->docks, kDockKindProjectMedia) && context->frame)
    SendMessageW(context->frame, WM_COMMAND, CMD_VIEW_PROJECT_MEDIA, 0);
  MediaPoolPane_Attach();
}
