#include "shell/files/autosave.h"

#include "framework/appprefs.h"
#include "kernel/text/qzlang.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "model/core/projectlock.h"
#include "persistence/filestream.h"
#include "persistence/projectfile.h"
#include "shell/app/appservices.h"
#include "shell/app/framecontext.h"
#include "shell/jobs/job.h"
#include "shell/jobs/jobmanager.h"
#include "shell/app/programstate.h"
#include "shell/app/shellstrings.h"

namespace {

constexpr uint32_t kAutosaveJobFlags = JOB_F_BUSYOVERLAY | JOB_F_MODAL | JOB_F_SUBJECTPATH;
constexpr uint32_t kAutosaveBlockingFlags = APPF_UNDO_BACKGROUND_JOB | APPF_UNDO_ROLLBACK | APPF_AUDIO_ENGINE_BUSY;

DWORD g_lastTick = GetTickCount();

struct AutosaveJob {
  QZPROJECT* project;
  int saveMode;
  HWND focus;  // given the focus back when the job completes
};

HRESULT Win32Failure() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// With backups on, the previous copy becomes the backup ("<copy>.bak") once
// the new copy is complete, so a failed save keeps the previous copy in place.
// A copy that cannot be renamed is simply replaced.
void KeepBackup(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  wchar_t backup[MAX_PATH + 8];
  lstrcpynW(backup, path, MAX_PATH);
  lstrcatW(backup, kRecoveryBackupSuffix);
  DeleteFileW(backup);
  MoveFileW(path, backup);
}

// The project goes to a file beside the copy first, which replaces the copy
// only when complete: a crash while saving never leaves a half copy behind.
HRESULT WriteCopy(QZPROJECT* project, const wchar_t* path, int saveMode) {
  wchar_t temp[MAX_PATH];
  if (lstrlenW(path) + 5 >= MAX_PATH) return E_INVALIDARG;
  lstrcpyW(temp, path);
  lstrcatW(temp, L".tmp");
  HANDLE file = CreateFileW(temp, GENERIC_WRITE | GENERIC_READ, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return QZ_E_AUTOSAVECREATE;
  IQzFileStream* stream = IQzFileStream::Create(file);
  HRESULT hr = E_OUTOFMEMORY;
  if (stream) {
    ProjectLockGuard lock(project, QZLOCK_READ);
    hr = Project_WriteFile(file, stream, project, saveMode, nullptr);
  }
  IQzFileStream::FreeStream(stream);
  if (SUCCEEDED(hr) && !FlushFileBuffers(file)) hr = Win32Failure();
  if (!CloseHandle(file) && SUCCEEDED(hr)) hr = Win32Failure();
  if (SUCCEEDED(hr) && g_appPrefs.startup.createProjectBackups) KeepBackup(path);
  if (SUCCEEDED(hr) && !MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) hr = Win32Failure();
  if (FAILED(hr)) DeleteFileW(temp);
  return hr;
}

HRESULT AutosaveProcedure(Job* job, int phase) {
  AutosaveJob* data = Job_Data<AutosaveJob>(job);
  const wchar_t* path = Job_SubjectPath(job);
  if (phase == JOB_PHASE_COMPLETE) {
    if (data->focus && IsWindow(data->focus)) SetFocus(data->focus);
    Autosave_RestartTimer();
    return job->result;
  }
  return WriteCopy(data->project, path, data->saveMode);
}

bool FocusInMainPane() {
  FrameContext* context = Frame_GetContext();
  HWND focus = GetFocus();
  if (!context || !context->mainPane || !focus) return false;
  return focus == context->mainPane || IsChild(context->mainPane, focus);
}

}  // namespace

void Autosave_RestartTimer() { g_lastTick = GetTickCount(); }
void Autosave_SetLastTick(DWORD tick) { g_lastTick = tick; }

int Autosave_IsDue() {
  if (!g_appPrefs.startup.enableAutoSave) return 0;
  const DWORD now = GetTickCount();
  if (now < g_lastTick) {
    // The tick counter wrapped: start counting again rather than saving at once.
    g_lastTick = 0;
    return 0;
  }
  if (now - g_lastTick < g_appPrefs.startup.autoSaveIntervalMs) return 0;
  if (!App_HasFlag(APPF_INIT_COMPLETE) || !App_HasFlag(APPF_FRAME_ACTIVE)) return 0;
  if (g_appState.flags & kAutosaveBlockingFlags) return 0;
  if (GetCapture() || App_GetRenderCount() > 0 || JobManager_IsBusy()) return 0;
  if (!FocusInMainPane()) return 0;
  g_lastTick = now;
  return 1;
}

HRESULT Autosave_Run(QZPROJECT* project) {
  if (!project || !Project_IsAutosavePending(project)) return 1;
  wchar_t path[MAX_PATH];
  if (!CrashRecovery_FormatName(path, MAX_PATH, GetCurrentProcessId(), RECOVERY_NAME_COPY, nullptr)) return E_INVALIDARG;
  Project_ClearAutosavePending(project);
  return Autosave_QueueSave(project, path, kProjectSaveAutosave);
}

HRESULT Autosave_QueueSave(QZPROJECT* project, const wchar_t* path, int value) {
  if (!project || !path || !path[0]) return E_INVALIDARG;
  if (lstrlenW(path) >= kJobSubjectPathLength) return E_INVALIDARG;
  Job* job = Job_Alloc(sizeof(Job) + kJobSubjectPathLength * sizeof(wchar_t) + sizeof(AutosaveJob));
  if (!job) return E_OUTOFMEMORY;
  job->flags = kAutosaveJobFlags;
  job->procedure = &AutosaveProcedure;
  job->titleStringId = IDS_JOB_SAVING_PROJECT;
  lstrcpynW(Job_SubjectPath(job), path, kJobSubjectPathLength);
  *Job_Data<AutosaveJob>(job) = AutosaveJob{project, value, GetFocus()};
  const HRESULT hr = JobManager_Queue(job);
  if (FAILED(hr)) Job_Free(job);
  return hr;
}

void Autosave_OnUiTick() {
  if (Autosave_IsDue()) Autosave_Run(App_CurrentProject);
}
