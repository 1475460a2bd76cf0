#include "interchange/aaf/aafimport.h"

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

bool AafImportRunningJobCancelled(void*) { return ModelJob_IsCancelled() != FALSE; }

struct AafJob {
  wchar_t path[MAX_PATH];
  QZPROJECT* project;
  HWND owner;
  AafAdoptProject adopt;  // an import into a new project: what becomes of it
};

std::wstring FileNameOf(const wchar_t* path) {
  std::wstring name = path;
  const size_t slash = name.find_last_of(L"\\/");
  return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

void Report(const AafJob& job, HRESULT hr) {
  if (SUCCEEDED(hr) || hr == QZ_E_CANCELLED || !job.owner) return;
  QzErrorHandler_MsgBox(job.owner, MB_ICONERROR, IDS_AAF_IMPORT_FAILED, hr, job.path, 0);
}

HRESULT PassBy(void*) { return S_OK; }

// The import, then (into a new project) its adoption, then what follows
// every import that changed the project.
HRESULT ImportAndFollowUp(const AafJob& job, AafCancelled cancelled, HRESULT queued) {
  HRESULT hr = queued == QZ_E_CANCELLED ? queued : AAF_ImportFile(job.project, job.path, cancelled);
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  if (job.adopt) {
    const HRESULT adopted = job.adopt(job.project, hr);
    if (FAILED(adopted)) return FAILED(hr) ? hr : adopted;
  }
  if (hr != AAF_E_NOTOPENED && hr != AAF_E_DAMAGED && hr != QZ_E_CANCELLED) Import_FollowUp(job.project, job.path);
  return hr;
}

void ImportDone(void* context, HRESULT result) {
  AafJob* job = static_cast<AafJob*>(context);
  const HRESULT hr = ImportAndFollowUp(*job, &AafImportRunningJobCancelled, result);
  Report(*job, hr);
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
  const HRESULT hr = JobManager_QueueTitled(PassBy, ImportDone, job, IDS_JOB_IMPORTING_AAF, path);
  if (hr == S_FALSE) {
    const HRESULT imported = ImportAndFollowUp(*job, nullptr, S_OK);
    Report(*job, imported);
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

HRESULT AAF_ImportFile(QZPROJECT* project, const wchar_t* path, AafCancelled cancelled) {
  if (!project) return E_POINTER;
  if (!path || !path[0]) return E_INVALIDARG;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  HRESULT result = S_OK;
  {
    AAF::Importer importer(path, g_appPrefs.startup.tempFolder);
    const HRESULT opened = importer.OpenFile();
    if (FAILED(opened)) {
      result = opened == CFB_E_CORRUPT ? AAF_E_DAMAGED : AAF_E_NOTOPENED;
    } else {
      importer.ReadMasterMobs();
      importer.ReadCompositions();
      ProjectLockGuard lock(project, QZLOCK_MODIFY);
      const std::wstring name = FileNameOf(path);
      const HRESULT step = UndoBegin(project, kUndoOpAafImport, name.c_str());
      if (FAILED(step)) {
        result = step;
      } else {
        UndoRecordMedia(project, kUndoKindMediaPool, nullptr);
        result = AAFImport_RegisterSources(project, importer, cancelled, nullptr);
        if (result != QZ_E_CANCELLED) result = AAFImport_BuildProject(project, importer, cancelled, nullptr);
        Project_UpdateLength(project, TRUE, FALSE);
        UndoMarkModified(project);
        UndoEnd(project, FALSE);
      }
    }
  }
  if (GetCursor() == LoadCursorW(nullptr, IDC_WAIT)) SetCursor(previous);
  return result;
}

HRESULT AAFImport_Queue(const wchar_t* path, QZPROJECT* project, HWND owner) {
  return Queue(path, project, owner, nullptr);
}

HRESULT AAFImport_QueueIntoNew(const wchar_t* path, QZPROJECT* fresh, HWND owner, AafAdoptProject adopt) {
  if (!adopt) return E_INVALIDARG;
  return Queue(path, fresh, owner, adopt);
}
