#include "interchange/edl/edljobs.h"

#include <new>
#include <vector>

#include "audio/transportoperations.h"
#include "interchange/edl/cmxedl.h"
#include "interchange/edl/edlfile.h"
#include "interchange/edl/edltable.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/opentypes.h"
#include "kernel/vocabulary/refreshflags.h"
#include "kernel/vocabulary/results.h"
#include "framework/appprefs.h"
#include "model/services/importfollowup.h"
#include "model/services/jobs.h"

namespace {

// The titles of the jobs in the progress display ("... %s" takes the file name).
constexpr UINT IDS_JOB_IMPORTING_EDL = 16055;
constexpr UINT IDS_JOB_EXPORTING_EDL = 16056;

// The running job's cancel request and progress, as the reader and the
// writer ask for them.
class RunningJobControl final : public EdlJobControl {
 public:
  bool Cancelled() override { return ModelJob_IsCancelled() != FALSE; }
  void Progress(int percent) override { ModelJob_SetProgress(percent); }
};

struct EdlJob {
  wchar_t path[MAX_PATH];
  QZPROJECT* project;
  int openType;
  HWND owner;
  HRESULT result;
  EdlWrittenNotice written;
};

bool IsListType(int type) { return type == OPENTYPE_EDL_CSV || (type >= OPENTYPE_EDL_REEL && type <= OPENTYPE_EDL_KQX_NARROW); }

void Report(const EdlJob& job, UINT operation, HRESULT hr) {
  const bool failed = FAILED(hr) || hr == EDL_S_PARSEERROR;
  if (!failed || hr == QZ_E_CANCELLED || !job.owner) return;
  QzErrorHandler_MsgBox(job.owner, MB_ICONERROR, operation, hr == EDL_S_PARSEERROR ? EDL_E_LINENOTPARSED : hr, job.path, 0);
}

HRESULT PassBy(void*) { return S_OK; }

// The import, its error box (a line that did not parse, before anything is
// asked about its media), then what follows every import that changed the project.
HRESULT ImportAndFollowUp(const EdlJob& job, EdlJobControl* control) {
  const HRESULT hr = EDLImport_Run(job.path, job.project, job.openType, control);
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  Report(job, IDS_EDL_IMPORT_FAILED, hr);
  // What was imported stays also after a failed line: its media are looked for too.
  if (hr != QZ_E_FILEMISSING && hr != E_INVALIDARG && hr != QZ_E_CANCELLED) Import_FollowUp(job.project, job.path);
  return hr;
}

void ImportDone(void* context, HRESULT result) {
  EdlJob* job = static_cast<EdlJob*>(context);
  RunningJobControl control;
  job->result = result == QZ_E_CANCELLED ? result : ImportAndFollowUp(*job, &control);
  delete job;
}

// The export's result stays with the job and the completion step says it in
// the export's own box (naming the file); the job itself ends without a
// failure, so the job manager does not show a second box for the same fault.
HRESULT ExportWork(void* context) {
  EdlJob* job = static_cast<EdlJob*>(context);
  RunningJobControl control;
  job->result = EdlTable_ExportFile(job->project, job->path, &control);
  return job->result == QZ_E_CANCELLED ? job->result : S_OK;
}

void Announce(const EdlJob& job, HRESULT hr) {
  if (SUCCEEDED(hr) && job.written) job.written(job.path);
}

void ExportDone(void* context, HRESULT result) {
  EdlJob* job = static_cast<EdlJob*>(context);
  const HRESULT exported = result == QZ_E_CANCELLED ? result : job->result;
  Report(*job, IDS_EDL_EXPORT_FAILED, exported);
  Announce(*job, exported);
  delete job;
}

EdlJob* NewJob(const wchar_t* path, QZPROJECT* project, int type, HWND owner) {
  EdlJob* job = new (std::nothrow) EdlJob{};
  if (!job) return nullptr;
  lstrcpynW(job->path, path, MAX_PATH);
  job->project = project;
  job->openType = type;
  job->owner = owner;
  return job;
}

}  // namespace

HRESULT EDLImport_Run(const wchar_t* path, QZPROJECT* project, int openType, EdlJobControl* control) {
  if (!path || !path[0] || !IsListType(openType)) return E_INVALIDARG;
  if (!project) return E_POINTER;
  std::vector<char> bytes;
  HRESULT hr = EdlFile_ReadAll(path, &bytes);
  if (FAILED(hr)) return hr;
  if (openType == OPENTYPE_EDL_CSV) return EdlTable_Read(project, bytes.data(), bytes.size(), path, control);
  return CmxEdl_Read(project, bytes.data(), bytes.size(), openType, path, control);
}

HRESULT EDLImport_Queue(const wchar_t* path, QZPROJECT* project, int openType, HWND owner) {
  if (!path || !path[0] || lstrlenW(path) >= MAX_PATH || !IsListType(openType)) return E_INVALIDARG;
  if (!project) return E_POINTER;
  EdlJob* job = NewJob(path, project, openType, owner);
  if (!job) return E_OUTOFMEMORY;
  const HRESULT hr = JobManager_QueueTitled(PassBy, ImportDone, job, IDS_JOB_IMPORTING_EDL, path);
  if (hr == S_FALSE) {
    // No job manager: the import runs now.
    const HRESULT imported = ImportAndFollowUp(*job, nullptr);
    delete job;
    return imported;
  }
  if (FAILED(hr)) delete job;
  return hr;
}

HRESULT EDLExport_Queue(QZPROJECT* project, const wchar_t* path, HWND owner, EdlWrittenNotice written) {
  if (!path || !path[0] || lstrlenW(path) >= MAX_PATH) return E_INVALIDARG;
  if (!project) return E_POINTER;
  TransportClient_StopAll(FALSE, TRUE, TRUE);
  EdlJob* job = NewJob(path, project, OPENTYPE_EDL_CSV, owner);
  if (!job) return E_OUTOFMEMORY;
  job->written = written;
  const HRESULT hr = JobManager_QueueTitled(ExportWork, ExportDone, job, IDS_JOB_EXPORTING_EDL, path);
  if (hr == S_FALSE) {
    ExportWork(job);
    const HRESULT exported = job->result;
    Report(*job, IDS_EDL_EXPORT_FAILED, exported);
    Announce(*job, exported);
    delete job;
    return exported;
  }
  if (FAILED(hr)) delete job;
  return hr;
}
