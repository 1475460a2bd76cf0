#include "shell/files/projectfiles.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <vector>

#include "audio/fxtempo.h"
#include "audio/projectmixer.h"
#include "audio/transportoperations.h"
#include "audio/transportprojectgoes.h"
#include "framework/appprefs.h"
#include "framework/appstate.h"
#include "interchange/activeproject.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/text/qzlang.h"
#include "kernel/vocabulary/results.h"
#include "media/medialist.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/services/undorecorder.h"
#include "persistence/projectfile.h"
#include "persistence/projectsave.h"
#include "persistence/undobuffer.h"
#include "preview/trimmer/trimmerhistory.h"
#include "render/prerenderedfiles.h"
#include "render/projectmediacopy.h"
#include "render/trimmedmediacopy.h"
#include "shell/files/mediacopyoptions.h"
#include "shell/app/appservices.h"
#include "shell/app/refresh.h"
#include "shell/app/shellstrings.h"
#include "shell/dispatch/commandtable.h"
#include "interchange/aaf/aafexport.h"
#include "interchange/edl/edljobs.h"
#include "shell/files/filedialog/filedialog.h"
#include "mediapool/explorer/explorerpane.h"
#include "shell/files/missingmediadialog.h"
#include "shell/files/filedialog/savedialogpage.h"
#include "shell/app/framecontext.h"
#include "shell/jobs/jobmanager.h"
#include "shell/files/newprojectchoice.h"
#include "shell/files/newprojectsheet.h"
#include "shell/files/projectfilejobs.h"
#include "shell/app/programstate.h"
#include "motion/motionwindowsproject.h"
#include "shell/app/questionbox.h"
#include "model/lifecycle/projectlifecycle.h"

namespace {

constexpr UINT kAskSaveWithCancel = MB_YESNOCANCEL | MB_ICONQUESTION;
constexpr UINT kAskSaveWithoutCancel = MB_YESNO | MB_ICONQUESTION;
constexpr int kMaxSaveAttempts = 8;

wchar_t g_operationPath[MAX_PATH];

void RememberOperationPath(const wchar_t* path) { lstrcpynW(g_operationPath, path ? path : L"", MAX_PATH); }

// A written EDL table is shown in the explorer (its folder's listing refreshed).
void ProjectFiles_EdlExportEnded(const wchar_t* path, HRESULT result) {
  if (SUCCEEDED(result)) Explorer_NotifyFileWritten(path, FALSE);
}

// The project has been written to its file: nothing is left to save.
void MarkSaved(QZPROJECT* project) {
  App_MarkProjectClean(project);
  lstrcpynW(App_LastProjectPath, project->path, MAX_PATH);
  Project_RememberAsLastOpen(project);
  // The file now refers to the valid prerendered segments and to no stale one.
  PrerenderedFiles_RevalidateOnLoad(project);
  if (!App_HasFlag(APPF_NO_WINDOW)) SHAddToRecentDocs(SHARD_PATHW, project->path);
  Frame_UpdateTitle();
}

// Makes `fresh` the current project and frees the one it replaces.
HRESULT ReplaceCurrent(QZPROJECT* fresh) {
  QZPROJECT* previous = App_CurrentProject;
  const HRESULT hr = App_SetActiveProject(fresh);
  if (FAILED(hr)) return hr;
  if (fresh && previous != fresh) HostMixer_TakeProject(fresh, previous);
  FxTempo_SetProject(fresh);  // plug-ins' tempo follows the new project before the old one goes
  Frame_ShowProject(fresh);
  if (previous && previous != fresh) {
    // A play begun while the fresh project was read still mixes the one going.
    TransportClient_LetProjectGo(previous);
    MotionWindows_ProjectGoes(previous);  // the motion windows let go of its tracks and events
    Project_Destroy(previous, TRUE, FALSE);
  }
  if (!Project_IsUntitled(fresh)) lstrcpynW(App_LastProjectPath, fresh->path, MAX_PATH);
  Frame_UpdateTitle();
  return S_OK;
}

HRESULT SaveTo(QZPROJECT* project, const wchar_t* path, int mode) {
  RememberOperationPath(path);
  if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  // What the views and the events have not taken up yet (media opened again
  // since the last idle: their events' pan/crop fits the real frame then) is
  // taken up before the file is written, not after.
  App_FlushPendingRefresh();
  const BOOL keepBackup = g_appPrefs.startup.createProjectBackups != 0;
  const HRESULT hr = ProjectFileJobs_Save(project, path, mode, keepBackup);
  if (SUCCEEDED(hr)) MarkSaved(project);
  return hr;
}

// The folder of a full path, without its trailing backslash.
void FolderOfPath(const wchar_t* path, wchar_t* folder) {
  lstrcpynW(folder, path, MAX_PATH);
  wchar_t* slash = wcsrchr(folder, L'\\');
  if (slash) *slash = 0;
}

// Trimmed copies of the parts of the audio files the project uses, written
// beside the project, and the events moved onto them in the open undo step.
// A failure leaves the project on its media (the parts already written stay
// on disk) and is returned: the project is not saved then.
HRESULT MakeTrimmedCopies(QZPROJECT* project, const wchar_t* folder, int64_t handles, int* renamed,
                          std::vector<QZMEDIA*>* kept) {
  std::vector<ProjectMediaCopyItem> parts;
  HRESULT hr = TrimmedMediaCopy_Plan(project, folder, handles, &parts);
  if (hr == S_FALSE || FAILED(hr)) {
    TrimmedMediaCopy_Forget(project);
    return hr;  // S_FALSE: nothing to trim
  }
  hr = ProjectFileJobs_CopyMedia(folder, &parts, renamed);
  if (FAILED(hr)) {
    TrimmedMediaCopy_Forget(project);
    return hr;
  }
  return TrimmedMediaCopy_SwitchProject(project, parts, kept);
}

// A save with trimmed copies is a render in progress from the first copy to
// the end of the save: autosave and the deferred work wait, and the control
// surfaces are held as under a modal dialog, whatever way the save ends.
class TrimmedCopiesRender {
 public:
  explicit TrimmedCopiesRender(bool trimmed) : counted_(trimmed) {
    if (counted_) App_RenderStarted();
  }
  ~TrimmedCopiesRender() { Ended(E_ABORT); }
  TrimmedCopiesRender(const TrimmedCopiesRender&) = delete;
  TrimmedCopiesRender& operator=(const TrimmedCopiesRender&) = delete;
  // The render ends with the save's result, which is handed back.
  HRESULT Ended(HRESULT result) {
    if (counted_) App_RenderFinished(&result);
    counted_ = false;
    return result;
  }

 private:
  bool counted_;
};

HRESULT CopyMediaThenSave(QZPROJECT* project, const wchar_t* full) {
  wchar_t folder[MAX_PATH];
  FolderOfPath(full, folder);
  RememberOperationPath(full);
  BOOL trimmed = FALSE;
  int64_t handles = 0;
  if (const HRESULT asked = MediaCopyOptions_Ask(Frame_GetWindow(), &trimmed, &handles); asked != S_OK) return asked;
  if (JobManager_IsBusy()) JobManager_WaitIdle(FALSE);
  // Nothing may play a file while its copy is made and the project switched to it.
  TransportClient_StopAll(TRUE, TRUE, TRUE);
  TrimmedCopiesRender render(trimmed != FALSE);
  int renamed = 0;
  HRESULT hr = S_OK;
  // The trimmed copies and the whole copies of the other media are one step.
  const bool step = trimmed && SUCCEEDED(UndoBegin(project, kUndoOpCopyMedia, nullptr));
  std::vector<QZMEDIA*> trimmedAway;
  if (trimmed) {
    hr = MakeTrimmedCopies(project, folder, handles, &renamed, &trimmedAway);
    if (FAILED(hr)) {
      if (step) UndoEnd(project, TRUE);
      // The save's own error box tells it, with this line among its details.
      if (hr != QZ_E_CANCELLED) QzErrorHandler_DetailsAddString(hr, QzGetString(nullptr, IDS_TRIMMED_COPY_MEDIA_FAILED));
      return render.Ended(hr);
    }
    if (hr == S_OK) UndoMarkModified(project);
  }
  std::vector<ProjectMediaCopyItem> items;
  hr = ProjectMediaCopy_Plan(project, folder, &items);
  // A file trimmed that no take plays any more is not copied whole as well.
  std::erase_if(items, [&](const ProjectMediaCopyItem& item) {
    return std::find(trimmedAway.begin(), trimmedAway.end(), item.media) != trimmedAway.end();
  });
  int wholeRenamed = 0;
  if (SUCCEEDED(hr)) hr = ProjectFileJobs_CopyMedia(folder, &items, &wholeRenamed);
  renamed += wholeRenamed;
  // The files copied before a failure keep their copies; no media is switched then.
  if (SUCCEEDED(hr)) hr = ProjectMediaCopy_SwitchProject(project, items, nullptr);
  if (step) UndoEnd(project, FALSE);
  if (hr == QZ_E_CANCELLED) return render.Ended(hr);
  if (FAILED(hr)) {
    if (!App_HasFlag(APPF_NO_WINDOW))
      QzErrorHandler_MsgBox(Frame_GetWindow(), MB_OK | MB_ICONERROR, IDS_COPY_MEDIA_FAILED, hr, full, 0);
  }
  const HRESULT saved = render.Ended(SaveTo(project, full, kProjectSaveAs));
  // A copy that took a numbered name is told once the project is saved (a
  // line left in the error details would turn up in a later, unrelated box).
  if (SUCCEEDED(saved) && renamed > 0 && !App_HasFlag(APPF_NO_WINDOW))
    App_AskQuestion(Frame_GetWindow(), IDS_COPY_MEDIA_RENAMED, MB_OK | MB_ICONINFORMATION);
  return saved;
}

HRESULT ChooseAndSave(QZPROJECT* project) {
  wchar_t path[MAX_PATH];
  const wchar_t* initial = Project_IsUntitled(project) ? g_appPrefs.editing.lastProjectFolder : project->path;
  BOOL copyMedia = FALSE;
  int saveType = SAVEAS_PROJECT;
  BOOL embed = FALSE;
  const HRESULT hr = FileDialog_ChooseProjectSave(Frame_GetWindow(), initial, path, MAX_PATH, &copyMedia, &saveType, &embed);
  if (hr != S_OK) return FAILED(hr) ? hr : QZ_E_CANCELLED;
  if (saveType == SAVEAS_AAF || saveType == SAVEAS_AAF_LEGACY) {
    // The project and its media go to an interchange file; the project keeps its own file.
    RememberOperationPath(path);
    return AAFExport_Queue(project, path, saveType == SAVEAS_AAF_LEGACY, embed, Frame_GetWindow());
  }
  if (saveType == SAVEAS_EDL) {
    // The timeline is exported; the project keeps its own file.
    RememberOperationPath(path);
    return EDLExport_Queue(project, path, Frame_GetWindow(), &ProjectFiles_EdlExportEnded);
  }
  const HRESULT saved = copyMedia ? CopyMediaThenSave(project, path) : SaveTo(project, path, kProjectSaveAs);
  if (SUCCEEDED(saved)) {
    // The folder chosen is where the next dialog starts.
    lstrcpynW(g_appPrefs.editing.lastProjectFolder, path, MAX_PATH);
    wchar_t* slash = wcsrchr(g_appPrefs.editing.lastProjectFolder, L'\\');
    if (slash) *slash = 0;
  }
  return saved;
}

}  // namespace

void App_MarkProjectClean(QZPROJECT* project) {
  if (!project) return;
  if (project->undoBuffer) project->undoBuffer->modifiedFlag = 0;
  Project_SetMediaChangedFlag(project, FALSE);
  Project_SetCdLayoutMovedFlag(project, FALSE);
  Project_SetPrerenderedChangedFlag(project, FALSE);
  Project_CaptureMuteSoloState(project);
}

BOOL Project_PromptSaveChanges(BOOL cancelAllowed) {
  // An unattended run has no one to ask; its command line says what to save.
  if (App_HasFlag(APPF_NO_WINDOW)) return TRUE;
  QZPROJECT* project = App_CurrentProject;
  for (int attempt = 0; attempt < kMaxSaveAttempts; ++attempt) {
    if (!project || !Project_IsDirty(project)) return TRUE;
    const int answer = App_AskQuestionAbout(Frame_GetWindow(), IDS_SAVE_CHANGES, project->path,
                                            cancelAllowed ? kAskSaveWithCancel : kAskSaveWithoutCancel);
    if (answer == IDNO) return TRUE;
    if (answer != IDYES) return FALSE;
    const HRESULT hr = App_SaveProject();
    if (hr == QZ_E_CANCELLED) {
      if (cancelAllowed) return FALSE;
      continue;  // without Cancel the question comes again
    }
    if (FAILED(hr)) {
      // A failed save keeps the project; the user hears why and decides again.
      QzErrorHandler_MsgBox(Frame_GetWindow(), MB_ICONEXCLAMATION, CMDERR_SAVE, hr, project->path, 0);
      if (cancelAllowed) return FALSE;
    }
  }
  // Saving keeps failing: the project stays open rather than being lost.
  return FALSE;
}

namespace {

// What plays or records stops, and a running job ends or the user keeps it
// (QZ_E_CANCELLED, nothing changed), before a new project replaces the current one.
HRESULT StopForNewProject() {
  TransportClient_StopAll(TRUE, FALSE, TRUE);
  return JobManager_CancelWithPrompt();
}

}  // namespace

HRESULT App_ResolveMissingMedia(QZPROJECT* project, int* failures, MissingCancel onCancel) {
  // A run the command line ends has no one to ask: its media are looked for
  // by the project's move only, the rest stays offline.
  if (!App_HasFlag(APPF_NO_WINDOW)) {
    const bool ask = !App_HasFlag(APPF_EXIT_WHEN_DONE);
    return MissingMedia_Resolve(project, ask ? &MissingMediaDialogs() : nullptr, failures, onCancel);
  }
  // Without a user interface the files still missing fail the run, named
  // to its notify window, rather than being played as offline.
  const HRESULT hr = MissingMedia_Resolve(project, nullptr, failures);
  if (FAILED(hr)) return hr;
  const std::wstring report =
      MissingMedia_OfflineReport(project, QzGetString(nullptr, IDS_MEDIA_MISSING_NO_UI), kMissingMediaReportChars);
  if (report.empty()) return hr;
  App_NoUiMessageHook(report.c_str());
  return E_FAIL;
}

HRESULT App_AdoptImportedProject(QZPROJECT* fresh, HRESULT imported) {
  if (!fresh) return E_POINTER;
  // Nothing came of the file: the current project stays and the new one goes.
  if (FAILED(imported)) {
    Project_Destroy(fresh, TRUE, FALSE);
    return imported;
  }
  // The import is the running job itself: only what plays stops.
  TransportClient_StopAll(TRUE, FALSE, TRUE);
  Project_SetUntitled(fresh, 1);
  Project_UpdateLength(fresh, TRUE, FALSE);
  const HRESULT hr = ReplaceCurrent(fresh);
  if (FAILED(hr)) Project_Destroy(fresh, TRUE, FALSE);
  return hr;
}

HRESULT App_NewProject(BOOL ask) {
  if (ask && !Project_PromptSaveChanges(TRUE)) return 1;
  if (const HRESULT stopped = StopForNewProject(); FAILED(stopped)) return stopped;
  QZPROJECT* fresh = Project_Create(TRUE, 0);
  if (!fresh) return E_OUTOFMEMORY;
  App_MarkProjectClean(fresh);
  const HRESULT hr = ReplaceCurrent(fresh);
  if (FAILED(hr)) Project_Destroy(fresh, TRUE, FALSE);
  return hr;
}

HRESULT App_NewProjectFromDialog(BOOL ask, BOOL showDialog) {
  if (!showDialog || App_HasFlag(APPF_NO_WINDOW)) return App_NewProject(ask);
  if (ask && !Project_PromptSaveChanges(TRUE)) return 1;
  if (const HRESULT stopped = StopForNewProject(); FAILED(stopped)) return stopped;
  NewProjectSettings settings;
  HRESULT filled = NewProject_FillDefaults(&settings);
  if (FAILED(filled)) return filled;
  if (NewProject_AskSettings(Frame_GetWindow(), &settings) != 0) {
    NewProject_FreeSettings(&settings);
    return QZ_E_CANCELLED;
  }
  QZPROJECT* fresh = NewProject_CreateFromSettings(settings);
  NewProject_FreeSettings(&settings);
  if (!fresh) return E_OUTOFMEMORY;
  App_MarkProjectClean(fresh);
  const HRESULT hr = ReplaceCurrent(fresh);
  if (FAILED(hr)) Project_Destroy(fresh, TRUE, FALSE);
  return hr;
}

namespace {

// The box of an open whose read told of things it could not take over: the
// open named by the file's name, the first code the read reported, and the
// read's lines. Lines added since (the missing media's) stay for their own box.
void ShowReadDetails(const wchar_t* path, const std::vector<QzErrorDetail>& lines) {
  const std::vector<QzErrorDetail> later = QzErrorHandler_DetailsTakeWithCodes();
  HRESULT code = S_OK;
  for (const QzErrorDetail& line : lines) {
    if (FAILED(line.code)) {
      code = line.code;
      break;
    }
  }
  ProjectFileJob_GiveDetails(lines);
  QzErrorHandler_MsgBox(Frame_GetWindow(), MB_OK | MB_ICONWARNING, IDS_JOB_OPENING_PROJECT, code, PathFindFileNameW(path),
                        0);
  ProjectFileJob_GiveDetails(later);
}

}  // namespace

HRESULT App_PrepareProjectOpen(const wchar_t* path, wchar_t* full) {
  if (!path || !path[0] || !full) return E_INVALIDARG;
  const DWORD length = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return E_INVALIDARG;
  RememberOperationPath(full);
  const DWORD attributes = GetFileAttributesW(full);
  if (attributes == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  int64_t size = 0;
  int idClass = 0;
  if (!ProjectFile_GetIdClassByPath(full, &size, &idClass)) {
    QzErrorHandler_DetailsAddString(QZ_E_NOTPROJECTFILE, QzGetString(nullptr, IDS_OPEN_NOT_A_PROJECT));
    return QZ_E_NOTPROJECTFILE;
  }
  if (!Project_PromptSaveChanges(TRUE)) return 1;
  return S_OK;
}

HRESULT App_OpenProjectFile(const wchar_t* path) {
  wchar_t full[MAX_PATH];
  const HRESULT prepared = App_PrepareProjectOpen(path, full);
  if (prepared != S_OK) return prepared;
  QZPROJECT* opened = nullptr;
  // Media must not be purged while the project's records are being read.
  Media_BeginOperation();
  int damagedLeftOut = 0;
  const HRESULT hr = ProjectFileJobs_Open(full, &opened, &damagedLeftOut);
  Media_EndOperation();
  // A failure's box shows the read's details; an open's are kept for its own box below.
  if (FAILED(hr)) return hr;
  return App_AdoptOpenedProject(opened, full, hr, damagedLeftOut);
}

HRESULT App_AdoptOpenedProject(QZPROJECT* opened, const wchar_t* full, HRESULT hr, int damagedLeftOut) {
  if (!opened || !full) return E_POINTER;
  const std::vector<QzErrorDetail> readDetails = QzErrorHandler_DetailsTakeWithCodes();
  Project_SetUntitled(opened, 0);
  lstrcpynW(opened->path, full, MAX_PATH);
  int relinkFailures = 0;
  if (hr == QZ_S_MEDIAMISSING) {
    // Cancelled by the user (or, without a user interface, files missing):
    // the project is not opened and the current one stays.
    const HRESULT resolved = App_ResolveMissingMedia(opened, &relinkFailures);
    if (FAILED(resolved)) {
      Project_Destroy(opened, TRUE, FALSE);
      return resolved;
    }
  }
  // Its segments and length are current before anything reads them: the
  // outputs of a command line (a render) run before the timeline's next refresh.
  Project_UpdateLength(opened, TRUE, FALSE);
  // CD entries the reader moved onto sectors leave the project to be saved.
  const BOOL layoutMoved = Project_WasCdLayoutMoved(opened);
  App_MarkProjectClean(opened);
  Project_SetCdLayoutMovedFlag(opened, layoutMoved);
  const HRESULT made = ReplaceCurrent(opened);
  if (FAILED(made)) {
    Project_Destroy(opened, TRUE, FALSE);
    return made;
  }
  Project_RememberAsLastOpen(opened);
  // The trimmer's history of an opened project: every media it uses.
  TrimmerHistory_RebuildForProject(opened);
  // The project opened without what could not be valid, or with CD track
  // entries moved onto the disc's sectors: the user hears of it, with the
  // read's details (each moved entry has its line). Without either, what
  // the read told of (effects that could not be made, takes whose media the
  // file lacks) comes in the open's own box.
  if (damagedLeftOut > 0 || layoutMoved) ProjectFileJob_GiveDetails(readDetails);
  if (damagedLeftOut > 0)
    QzErrorHandler_MsgBox(Frame_GetWindow(), MB_OK | MB_ICONWARNING, IDS_PROJECT_DAMAGED_LEFT_OUT, QZ_E_NOTPROJECTFILE,
                          full, 0);
  else if (layoutMoved)
    QzErrorHandler_MsgBox(Frame_GetWindow(), MB_OK | MB_ICONWARNING, IDS_PROJECT_CD_LAYOUT_MOVED, S_OK, full, 0);
  else if (!readDetails.empty())
    ShowReadDetails(full, readDetails);
  // Files the user located that did not open in place of the missing ones.
  if (relinkFailures > 0)
    QzErrorHandler_MsgBox(Frame_GetWindow(), MB_OK | MB_ICONWARNING, IDS_MEDIA_STAY_OFFLINE, QZ_E_MEDIAOPEN, full, 0);
  App_BuildMissingPeaks(opened);
  return hr;
}

void App_BuildMissingPeaks(QZPROJECT* project) {
  if (!project || !g_appPrefs.editing.showWaveforms || g_appPrefs.editing.buildPeaksForVisibleOnly) return;
  ProjectLockGuard lock(project, QZLOCK_MODIFY);
  project->mediaList.ForEach([](QZMEDIA* media, void*) { media->EnsureAudioPeaks(); }, nullptr);
}

void App_CompleteStartup() {
  if (App_IsStartupComplete()) return;
  App_SetStartupComplete(TRUE);
  // Media added while the program started (its command line) were added
  // before peaks were built for added media.
  App_BuildMissingPeaks(App_CurrentProject);
}

HRESULT App_SaveProject() {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  if (Project_IsUntitled(project)) return ChooseAndSave(project);
  return SaveTo(project, project->path, kProjectSaveNormal);
}

namespace {

// A project file an older version of the program wrote: its own id class,
// or the current one with another record header or format version.
bool IsOlderProjectFile(const wchar_t* path) {
  int64_t size = 0;
  int idClass = 0;
  if (!ProjectFile_GetIdClassByPath(path, &size, &idClass)) return false;
  if (idClass != kProjectIdClassCurrent) return true;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const BOOL other = ProjectFile_IsCurrentFormat(file);
  CloseHandle(file);
  return other != FALSE;
}

// The current project saved under the full form of the path; over a project
// of an older version only when the user says so.
HRESULT SaveCurrentAs(const wchar_t* path, bool copyMedia) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  if (!path || !path[0]) return E_INVALIDARG;
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return E_INVALIDARG;
  if (IsOlderProjectFile(full) &&
      App_AskQuestionAbout(Frame_GetWindow(), IDS_SAVE_OVER_OLDER_VERSION, full, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) !=
          IDYES)
    return QZ_E_CANCELLED;
  return copyMedia ? CopyMediaThenSave(project, full) : SaveTo(project, full, kProjectSaveAs);
}

}  // namespace

HRESULT App_SaveProjectAs(const wchar_t* path) { return SaveCurrentAs(path, false); }

HRESULT App_SaveProjectAsWithMedia(const wchar_t* path) { return SaveCurrentAs(path, true); }

HRESULT App_SaveProjectAsChosen() {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return QZ_E_NOPROJECT;
  return ChooseAndSave(project);
}

const wchar_t* App_LastFileOperationPath() { return g_operationPath; }
