#include "interchange/aaf/aafimport.h"

#include <memory>
#include <new>

#include "framework/appprefs.h"
#include "interchange/aaf/aafbuild.h"
#include "interchange/aaf/aafreader.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "model/core/projectlength.h"
#include "model/core/projectlock.h"
#include "model/services/importfollowup.h"
#include "model/services/jobs.h"
#include "model/services/undorecorder.h"
#include "model/services/undorecordkinds.h"

namespace {

// The job's title in the progress display ("... %s" takes the file name).
constexpr UINT IDS_JOB_IMPORTING_AAF = 18200;

bool AafImportJobCancelled(void*) { return ModelJob_IsCancelled() != FALSE; }
// While the GUI thread builds the project it takes the user's cancel itself.
bool AafImportBuildCancelled(void*) { return ModelJob_TakeCancel() != FALSE; }
void AafImportJobProgress(void*, int percent) { ModelJob_SetProgress(percent); }

struct AafJob {
  wchar_t path[MAX_PATH];
  wchar_t tempFolder[MAX_PATH];
  QZPROJECT* project;
  HWND owner;
  AafAdoptProject adopt;  // an import into a new project: what becomes of it
  std::unique_ptr<AAF::Importer> importer;  // what the worker read
  HRESULT read;
};

std::wstring FileNameOf(const wchar_t* path) {
  std::wstring name = path;
  const size_t slash = name.find_last_of(L"\\/");
  return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

void AafImportReport(const AafJob& job, HRESULT hr) {
  if (SUCCEEDED(hr) || hr == QZ_E_CANCELLED || !job.owner) return;
  QzErrorHandler_MsgBox(job.owner, MB_ICONERROR, IDS_AAF_IMPORT_FAILED, hr, job.path, 0);
}

// The file read into the importer, touching no project.
HRESULT ReadFile(AAF::Importer& importer) {
  const HRESULT opened = importer.OpenFile();
  if (FAILED(opened)) return opened == CFB_E_CORRUPT ? AAF_E_DAMAGED : AAF_E_NOTOPENED;
  // A master or composition mob that does not read is left out; only a cancel stops the import.
  if (importer.ReadMasterMobs() == QZ_E_CANCELLED) return QZ_E_CANCELLED;
  if (importer.ReadCompositions() == QZ_E_CANCELLED) return QZ_E_CANCELLED;
  return S_OK;
}

// What was read built into the project in one undo step.
HRESULT BuildProject(QZPROJECT* project, AAF::Importer& importer, const wchar_t* path, AafCancelled cancelled) {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  HRESULT result = S_OK;
  {
    ProjectLockGuard lock(project, QZLOCK_MODIFY);
    const std::wstring name = FileNameOf(path);
    result = UndoBegin(project, kUndoOpAafImport, name.c_str());
    if (SUCCEEDED(result)) {
      UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
      // From here the progress goes by the tracks built: none yet.
      if (importer.progress) importer.progress(importer.jobContext, 0);
      result = AAFImport_RegisterSources(project, importer, cancelled, nullptr);
      if (result != QZ_E_CANCELLED) result = AAFImport_BuildProject(project, importer, cancelled, nullptr);
      Project_UpdateLength(project, TRUE, FALSE);
      UndoMarkModified(project);
      UndoEnd(project, FALSE);
    }
  }
  if (GetCursor() == LoadCursorW(nullptr, IDC_WAIT)) SetCursor(previous);
  return result;
}

// The worker reads the file (its progress and cancel go by mobs); its
// failures stay with the job for the completion step's own box.
HRESULT ImportWork(void* context) {
  AafJob* job = static_cast<AafJob*>(context);
  job->importer.reset(new (std::nothrow) AAF::Importer(job->path, job->tempFolder));
  if (!job->importer) {
    job->read = E_OUTOFMEMORY;
    return S_OK;
  }
  job->importer->cancelled = &AafImportJobCancelled;
  job->importer->progress = &AafImportJobProgress;
  job->read = ReadFile(*job->importer);
  return job->read == QZ_E_CANCELLED ? QZ_E_CANCELLED : S_OK;
}

// What was read built into the project, then (into a new project) its
// adoption, then what follows every import that changed the project. A
// cancelled or failed read changes no project.
HRESULT BuildAndFollowUp(const AafJob& job, HRESULT queued) {
  HRESULT hr = queued == QZ_E_CANCELLED ? queued : job.read;
  if (SUCCEEDED(hr)) {
    hr = job.importer ? BuildProject(job.project, *job.importer, job.path, &AafImportBuildCancelled) : E_OUTOFMEMORY;
    RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  }
  if (job.adopt) {
    const HRESULT adopted = job.adopt(job.project, hr);
    if (FAILED(adopted)) return FAILED(hr) ? hr : adopted;
  }
  if (hr != AAF_E_NOTOPENED && hr != AAF_E_DAMAGED && hr != QZ_E_CANCELLED && hr != E_OUTOFMEMORY)
    Import_FollowUp(job.project, job.path);
  return hr;
}

void ImportDone(void* context, HRESULT result) {
  AafJob* job = static_cast<AafJob*>(context);
  const HRESULT hr = BuildAndFollowUp(*job, result);
  AafImportReport(*job, hr);
  delete job;
}

HRESULT Queue(const wchar_t* path, QZPROJECT* project, HWND owner, AafAdoptProject adopt) {
  if (!path || !path[0] || lstrlenW(path) >= MAX_PATH || !project) {
    if (adopt && project) adopt(project, E_INVALIDARG);
    return project ? E_INVALIDARG : E_POINTER;
  }
  AafJob* job = new (std::nothrow) AafJob{};
  if (!job) {
    if (adopt) adopt(project, E_OUTOFMEMORY);
    return E_OUTOFMEMORY;
  }
  lstrcpynW(job->path, path, MAX_PATH);
  job->project = project;
  job->owner = owner;
  job->adopt = adopt;
  lstrcpynW(job->tempFolder, g_appPrefs.startup.tempFolder, MAX_PATH);
  const HRESULT hr = JobManager_QueueTitled(ImportWork, ImportDone, job, IDS_JOB_IMPORTING_AAF, path);
  if (hr == S_FALSE) {
    // No job manager: the import runs now.
    job->importer.reset(new (std::nothrow) AAF::Importer(job->path, job->tempFolder));
    job->read = job->importer ? ReadFile(*job->importer) : E_OUTOFMEMORY;
    const HRESULT imported = BuildAndFollowUp(*job, S_OK);
    AafImportReport(*job, imported);
    delete job;
    return imported;
  }
  if (FAILED(hr)) {
    if (adopt) adopt(project, hr);  // not queued: nothing was imported into it
    delete job;
  }
  return hr;
}

}  // namespace

HRESULT AAF_ImportFile(QZPROJECT* project, const wchar_t* path, AafCancelled cancelled, AafCancelled buildCancelled) {
  if (!project) return E_POINTER;
  if (!path || !path[0]) return E_INVALIDARG;
  AAF::Importer importer(path, g_appPrefs.startup.tempFolder);
  importer.cancelled = cancelled;
  const HRESULT read = ReadFile(importer);
  if (FAILED(read)) return read;
  return BuildProject(project, importer, path, buildCancelled);
}

HRESULT AAFImport_Queue(const wchar_t* path, QZPROJECT* project, HWND owner) {
  return Queue(path, project, owner, nullptr);
}

HRESULT AAFImport_QueueIntoNew(const wchar_t* path, QZPROJECT* fresh, HWND owner, AafAdoptProject adopt) {
  if (!adopt) return E_INVALIDARG;
  return Queue(path, fresh, owner, adopt);
}
