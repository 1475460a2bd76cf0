#include "interchange/edl/edljobs.h"

#include <new>
#include <vector>

#include "audio/transportoperations.h"
#include "interchange/edl/cmxedl.h"
#include "interchange/edl/edlfile.h"
#include "interchange/edl/edllist.h"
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

// The same for the rows made on the GUI thread in the job's completion: the
// status bar's Cancel button and Escape reach the job between batches, and
// the progress display keeps up.
class CompletionControl final : public EdlJobControl {
 public:
  bool Cancelled() override { return ModelJob_TakeCancel() != FALSE; }
  void Progress(int percent) override { ModelJob_SetProgress(percent); }
};

struct EdlJob {
  wchar_t path[MAX_PATH];
  QZPROJECT* project;
  int openType;
  HWND owner;
  HRESULT result;
  EdlExportEnded ended;
  EdlList list;  // what an import's worker read, applied on the GUI thread
};

bool IsListType(int type) { return type == OPENTYPE_EDL_CSV || (type >= OPENTYPE_EDL_REEL && type <= OPENTYPE_EDL_KQX_NARROW); }

void Report(const EdlJob& job, UINT operation, HRESULT hr) {
  const bool failed = FAILED(hr) || hr == EDL_S_PARSEERROR;
  if (!failed || hr == QZ_E_CANCELLED || !job.owner) return;
  QzErrorHandler_MsgBox(job.owner, MB_ICONERROR, operation, hr == EDL_S_PARSEERROR ? EDL_E_LINENOTPARSED : hr, job.path, 0);
}

// The file's rows, read without touching the project.
HRESULT ReadList(const wchar_t* path, int openType, EdlList* list, EdlJobControl* control) {
  std::vector<char> bytes;
  const HRESULT hr = EdlFile_ReadAll(path, &bytes);
  if (FAILED(hr)) return list->result = hr;
  if (openType == OPENTYPE_EDL_CSV) return EdlTable_Parse(bytes.data(), bytes.size(), list, control);
  return CmxEdl_Parse(bytes.data(), bytes.size(), openType, list, control);
}

// The rows applied to the project, the error box (a line that did not parse,
// before anything is asked about its media), then what follows every import
// that changed the project.
HRESULT ApplyAndFollowUp(const EdlJob& job) {
  CompletionControl control;
  const HRESULT hr = EdlList_Apply(job.project, job.list, job.path, &control);
  RefreshFlags_Or(kMediaPoolRefreshMask, kMediaPoolRefreshBit);
  Report(job, IDS_EDL_IMPORT_FAILED, hr);
  // What was imported stays also after a failed line: its media are looked for too.
  if (hr != QZ_E_FILEMISSING && hr != E_INVALIDARG && hr != QZ_E_CANCELLED) Import_FollowUp(job.project, job.path);
  return hr;
}

// The worker reads the file (its progress and cancel go by lines); its own
// failures stay in the list for the completion step, so that the job manager
// does not show a second box for them. The completion makes the rows, its
// progress and cancel going by batches of rows.
HRESULT ImportWork(void* context) {
  EdlJob* job = static_cast<EdlJob*>(context);
  RunningJobControl control;
  ReadList(job->path, job->openType, &job->list, &control);
  return job->list.result == QZ_E_CANCELLED ? QZ_E_CANCELLED : S_OK;
}

void ImportDone(void* context, HRESULT result) {
  EdlJob* job = static_cast<EdlJob*>(context);
  job->result = result == QZ_E_CANCELLED || job->list.result == QZ_E_CANCELLED ? QZ_E_CANCELLED : ApplyAndFollowUp(*job);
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
  if (job.ended) job.ended(job.path, hr);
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
  EdlList list;
  ReadList(path, openType, &list, control);
  return EdlList_Apply(project, list, path, control);
}

HRESULT EDLImport_Queue(const wchar_t* path, QZPROJECT* project, int openType, HWND owner) {
  if (!path || !path[0] || lstrlenW(path) >= MAX_PATH || !IsListType(openType)) return E_INVALIDARG;
  if (!project) return E_POINTER;
  EdlJob* job = NewJob(path, project, openType, owner);
  if (!job) return E_OUTOFMEMORY;
  const HRESULT hr = JobManager_QueueTitled(ImportWork, ImportDone, job, IDS_JOB_IMPORTING_EDL, path);
  if (hr == S_FALSE) {
    // No job manager: the import runs now.
    ReadList(job->path, job->openType, &job->list, nullptr);
    const HRESULT imported = ApplyAndFollowUp(*job);
    delete job;
    return imported;
  }
  if (FAILED(hr)) delete job;
  return hr;
}

HRESULT EDLExport_Queue(QZPROJECT* project, const wchar_t* path, HWND owner, EdlExportEnded ended) {
  if (!path || !path[0] || lstrlenW(path) >= MAX_PATH) return E_INVALIDARG;
  if (!project) return E_POINTER;
  TransportClient_StopAll(FALSE, TRUE, TRUE);
  EdlJob* job = NewJob(path, project, OPENTYPE_EDL_CSV, owner);
  if (!job) return E_OUTOFMEMORY;
  job->ended = ended;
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
