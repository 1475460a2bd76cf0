// The File menu's commands: new, open, close, save, save as, exit and
// cancelling the running job.
#include <string>

#include "audio/transportengine.h"
#include "framework/appprefs.h"
#include "kernel/vocabulary/results.h"
#include "shell/dispatch/commandhandlers.h"
#include "shell/files/filedialog/filedialog.h"
#include "shell/app/framecontext.h"
#include "shell/jobs/jobmanager.h"
#include "interchange/open/fileprobes.h"
#include "interchange/open/openfiletype.h"
#include "kernel/vocabulary/opentypes.h"
#include "interchange/open/openlist.h"
#include "model/core/projectaccessors.h"
#include "persistence/projectfile.h"
#include "shell/files/projectfiles.h"
#include "shell/files/projectproperties/projectpropertiessheet.h"
#include "shell/files/render/prerendercleanup.h"
#include "shell/files/render/previewinplayer.h"
#include "shell/files/render/rendertonewtrack.h"
#include "render/prerenderedfiles.h"
#include "model/edit/projectproperties.h"
#include "interchange/activeproject.h"
#include "kernel/vocabulary/commandids.h"
#include "interchange/open/recentfiles.h"
#include "shell/files/render/interchangerender.h"
#include "shell/files/render/renderasdialog.h"
#include "shell/files/render/renderjob.h"
#include "model/services/timelineview.h"
#include "model/services/transport.h"

namespace {

constexpr wchar_t kProjectFileExtension[] = L".tav";

HWND FrameWindow(CommandCall* call) { return call->frame ? call->frame->frame : Frame_GetWindow(); }

// A project by its content goes through the open list; a file that does not
// exist, or one named as a project that holds none, goes the project way,
// which names the file and why.
bool IsProjectFile(const wchar_t* path) {
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return true;
  return GetFileOpenType(path) == OPENTYPE_PROJECT || Path_HasExtension(path, kProjectFileExtension);
}

// A media file chosen in the open dialog. An untitled project without the
// legacy path behaviour is not where media go: the user starts a new project
// (after the save prompt) and nothing opens. Otherwise the file goes onto the
// timeline at the edit cursor, as one undo step.
HRESULT OpenMedia(CommandCall* call, const wchar_t* path) {
  if (!g_appPrefs.editing.legacyPathBehavior && App_CurrentProject && Project_IsUntitled(App_CurrentProject)) {
    if (!Project_PromptSaveChanges(TRUE)) return 1;
    const HRESULT made = App_NewProjectFromDialog(FALSE, TRUE);
    return FAILED(made) && made != QZ_E_CANCELLED ? made : 1;
  }
  static wchar_t shown[MAX_PATH];
  lstrcpynW(shown, path, MAX_PATH);
  call->extraText = shown;
  return OpenList_OpenPath(path);
}

}  // namespace

namespace {
// How long a save waits for a recording's stop to end its takes.
constexpr DWORD kRecordStopWaitMs = 10000;
}  // namespace

HRESULT FileCommand_Cancel(CommandCall*) {
  JobManager_CancelCurrent();
  JobManager_WaitIdle(FALSE);
  return S_OK;
}

HRESULT FileCommand_New(CommandCall* call) {
  call->errorContext = CMDERR_NEW_OR_CLOSE;
  // Shift skips the New Project dialog: the project takes the defaults.
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  return App_NewProjectFromDialog(TRUE, shift ? FALSE : TRUE);
}

HRESULT FileCommand_Close(CommandCall* call) {
  call->errorContext = CMDERR_NEW_OR_CLOSE;
  return App_NewProject(TRUE);
}

BOOL FileCommand_IsLegacyPathBehavior() { return g_appPrefs.editing.legacyPathBehavior != 0; }

HRESULT FileCommand_NewQuick(CommandCall* call) {
  if (!g_appPrefs.editing.legacyPathBehavior) return 1;
  return FileCommand_Close(call);
}

HRESULT FileCommand_Open(CommandCall* call) {
  call->errorContext = CMDERR_OPEN_OR_IMPORT;
  wchar_t path[MAX_PATH];
  FileDialogOpenAs openAs{};
  const HRESULT chosen = FileDialog_ChooseWithPage(call->frame ? call->frame->frame : Frame_GetWindow(),
                                                   FILEDIALOG_OPEN_PROJECT, nullptr, path, MAX_PATH, &openAs);
  if (chosen != S_OK) return chosen;
  if (openAs.imageSequence) {
    // The chosen still with the files numbered after it, as one media.
    wchar_t sequence[MAX_PATH];
    const HRESULT named = FileDialog_ImageSequencePath(path, openAs, sequence, MAX_PATH);
    if (FAILED(named)) return named;
    return OpenMedia(call, sequence);
  }
  if (OpenType_IsTextEDL(GetFileOpenType(path))) {
    // An edit list is imported into the current project, untitled or not.
    static wchar_t shown[MAX_PATH];
    lstrcpynW(shown, path, MAX_PATH);
    call->extraText = shown;
    return OpenList_OpenPath(path);
  }
  if (!IsProjectFile(path)) return OpenMedia(call, path);
  // A project loads by a queued job while the frame goes on answering; the
  // job adds it to the recent files once it has loaded.
  BOOL queued = FALSE;
  const HRESULT hr = GetFileOpenType(path) == OPENTYPE_PROJECT ? OpenList_OpenPath(path, OPENLIST_QUEUE_PROJECT, &queued)
                                                               : App_OpenProjectFile(path);
  call->extraText = App_LastFileOperationPath();
  if (SUCCEEDED(hr) && hr != 1) {
    if (!queued) RecentFiles_Add(FrameWindow(call), path);
    lstrcpynW(g_appPrefs.editing.lastProjectFolder, App_LastFileOperationPath(), MAX_PATH);
    wchar_t* slash = wcsrchr(g_appPrefs.editing.lastProjectFolder, L'\\');
    if (slash) *slash = 0;
  }
  return hr;
}

HRESULT FileCommand_Save(CommandCall* call) {
  call->errorContext = CMDERR_SAVE;
  // A save after the user stopped a recording keeps its finished takes.
  TransportClient_FinishRecordStop(kRecordStopWaitMs);
  const HRESULT hr = App_SaveProject();
  call->extraText = App_LastFileOperationPath();
  if (hr == S_OK) RecentFiles_Add(FrameWindow(call), App_LastFileOperationPath());
  return hr;
}

HRESULT FileCommand_SaveAs(CommandCall* call) {
  call->errorContext = CMDERR_SAVE;
  TransportClient_FinishRecordStop(kRecordStopWaitMs);
  const HRESULT hr = App_SaveProjectAsChosen();
  call->extraText = App_LastFileOperationPath();
  // An exported EDL is no project of the recent files.
  if (hr == S_OK && Path_HasExtension(App_LastFileOperationPath(), kProjectFileExtension)) RecentFiles_Add(FrameWindow(call), App_LastFileOperationPath());
  return hr;
}

BOOL FileCommand_CanShowProperties() {
  QZPROJECT* project = App_CurrentProject;
  if (!project || TransportClient_IsRecording()) return FALSE;
  return g_appPrefs.editing.legacyPathBehavior || !Project_IsUntitled(project);
}

HRESULT FileCommand_Properties(CommandCall* call) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  const int start = call->id == CMD_FILE_PROJECT_AUDIO_PROPERTIES ? kSheetPageAudio : kSheetPageVideo;
  ProjectProperties_ShowDialog(FrameWindow(call), start, ProjectProps_InitFromProject, ProjectProps_Apply,
                               ProjectProps_SaveAsDefaults, project, nullptr);
  Frame_UpdateTitle();
  return S_OK;
}

namespace {

// The time selection, else the whole project.
void RangeToRender(QZPROJECT* project, int64_t* start, int64_t* length) {
  Timeline_GetTimeSelection(start, length);
  if (*length <= 0) {
    *start = 0;
    *length = Project_GetLength(project);
  }
}

}  // namespace

BOOL ToolsCommand_CanRenderRange() {
  QZPROJECT* project = App_CurrentProject;
  return project && Project_GetTrackCount(project) > 0 && Project_GetLength(project) > 0 && !TransportClient_IsRecording();
}

namespace {

// Runs a render of the time selection (else the whole project); the file made
// is the command's extra text.
using RangeRender = HRESULT (*)(QZPROJECT* project, int64_t start, int64_t length, wchar_t* path);
HRESULT RunRangeRender(CommandCall* call, RangeRender render) {
  call->errorContext = CMDERR_RENDER_AS;
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  int64_t start = 0, length = 0;
  RangeToRender(project, &start, &length);
  static wchar_t made[MAX_PATH];
  made[0] = 0;
  const HRESULT hr = render(project, start, length, made);
  call->extraText = made;
  return hr;
}

HWND g_rangeOwner = nullptr;  // the frame of the command in hand, for its dialog
HRESULT RenderToNewTrack(QZPROJECT* project, int64_t start, int64_t length, wchar_t* path) {
  return RenderToNewTrack_RunAsked(g_rangeOwner, project, start, length, path, nullptr);
}

}  // namespace

HRESULT ToolsCommand_RenderToNewTrack(CommandCall* call) {
  g_rangeOwner = FrameWindow(call);
  return RunRangeRender(call, &RenderToNewTrack);
}
namespace {

HRESULT PrerenderAsked(QZPROJECT* project, int64_t start, int64_t length, wchar_t* path) {
  return PrerenderVideo_RunAsked(g_rangeOwner, project, start, length, path);
}
HRESULT PreviewAsked(QZPROJECT* project, int64_t start, int64_t length, wchar_t* path) {
  return Render_PreviewInPlayerAsked(g_rangeOwner, project, start, length, path);
}

}  // namespace

HRESULT ToolsCommand_PrerenderVideo(CommandCall* call) {
  g_rangeOwner = FrameWindow(call);
  return RunRangeRender(call, &PrerenderAsked);
}
HRESULT ToolsCommand_PreviewInPlayer(CommandCall* call) {
  g_rangeOwner = FrameWindow(call);
  return RunRangeRender(call, &PreviewAsked);
}

HRESULT ToolsCommand_DeleteStalePrerendered(CommandCall* call) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  const HRESULT hr = PrerenderedVideo_ShowDeleteDialog(FrameWindow(call), project);
  return hr == QZ_E_CANCELLED ? 1 : hr;
}

HRESULT FileCommand_OpenRecent(CommandCall* call) {
  call->errorContext = CMDERR_OPEN_OR_IMPORT;
  const std::wstring path = RecentFiles_Get(static_cast<int>(call->id - kRecentFilesFirstCommand));
  if (path.empty()) return 1;
  const HRESULT hr = RecentFiles_Open(FrameWindow(call), static_cast<int>(call->id - kRecentFilesFirstCommand));
  call->extraText = App_LastFileOperationPath();
  return hr;
}

HRESULT FileCommand_Exit(CommandCall* call) {
  HWND frame = call->frame ? call->frame->frame : Frame_GetWindow();
  if (!frame) return 1;
  PostMessageW(frame, WM_CLOSE, 0, 0);
  return S_OK;
}

// Render As: the dialog over the frame, seeded with the project's path (the
// dialog gives it the extension of the format it offers), the timeline's time selection
// as the loop region; the render runs as a job with the progress window.
HRESULT FileCommand_RenderAs(CommandCall* call) {
  call->errorContext = CMDERR_RENDER_AS;
  QZPROJECT* project = App_CurrentProject;
  // As the menu greys it: nothing to render without a track or a length.
  if (!project || Project_GetTrackCount(project) <= 0 || Project_GetLength(project) == 0) return 1;
  RenderTarget target;
  RenderTarget_Init(&target);
  const wchar_t* projectPath = Project_GetFilePath(project);
  if (projectPath && projectPath[0]) {
    lstrcpynW(target.path, projectPath, MAX_PATH);
  } else {
    wchar_t folder[MAX_PATH] = L"";
    lstrcpynW(folder, g_appPrefs.editing.lastProjectFolder, MAX_PATH);
    if (!folder[0]) GetCurrentDirectoryW(MAX_PATH, folder);
    wsprintfW(target.path, L"%s\\Untitled", folder);
  }
  int64_t start = 0, length = 0;
  Timeline_GetTimeSelection(&start, &length);
  if (RenderAsDlg_Run(FrameWindow(call), project, &target, start, length) != IDOK) {
    RenderTarget_Free(&target);
    return 1;
  }
  static wchar_t shown[MAX_PATH];
  lstrcpynW(shown, target.path, MAX_PATH);
  call->extraText = shown;
  // The EDL and AAF entries are written by their export jobs.
  const HRESULT hr = RenderTarget_IsInterchange(&target) ? InterchangeRender_Start(project, &target, FrameWindow(call), FALSE)
                                                         : RenderJob_Start(project, &target, FALSE);
  RenderTarget_Free(&target);
  return hr == QZ_S_NOTRUN ? 1 : hr;
}
