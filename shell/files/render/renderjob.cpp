#include "shell/files/render/renderjob.h"

#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audio/transportoperations.h"
#include "framework/appprefs.h"
#include "mediapool/explorer/explorerpane.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/appservices.h"
#include "shell/app/programstate.h"
#include "shell/app/shellstrings.h"
#include "shell/jobs/jobmanager.h"
#include "shell/files/render/renderdialogdone.h"
#include "shell/files/render/renderjobwindow.h"
#include "shell/files/render/trimmerletgo.h"
#include "render/rendercost.h"
#include "shell/files/timetext.h"
#include "kernel/fileio/qzfileiomgr.h"
#include "kernel/fileio/qzsummary.h"
#include "kernel/fileio/writers/renderformat.h"
#include "model/core/project.h"
#include "model/core/projectaccessors.h"
#include "shell/files/projectfiles.h"
#include "kernel/base/qzservice.h"

namespace {

constexpr LONG kRenderJobFlags = JOB_F_BUSYOVERLAY | JOB_F_SUBJECTPATH | JOB_F_NEWBATCH;
constexpr UINT kSaveAsTitle = 16043;
constexpr int kSecondsTimeFormat = 2;

// What a render asked for by text keeps until its request is built on the
// GUI thread (the current project then).
struct FileJobText {
  wchar_t format[MAX_PATH];        // an extension or a format's name
  wchar_t templateName[MAX_PATH];  // empty: the project's settings
  int64_t start;
  int64_t length;                  // -1 when none is given
  std::vector<RenderSummaryItem>* summary;
  bool saveAs;                     // the project file itself, saved through the job
};

struct RenderJobData {
  RenderRequest* request;
  HRESULT* outcome;       // the waiter's, or null
  volatile LONG* done;    // the waiter's, or null
  DWORD startTick;
  volatile LONG percent;  // of the whole job, over its passes
  uint32_t passes;        // as queued
  RenderJobFinished finished;
  void* finishedContext;
  FileJobText* file;      // a job asked for by text, or null
  RenderJobWindow* window;  // its progress window while both live, or null
  bool counted;             // among the renders in progress (App_RenderStarted)
  RenderCostProfile* costs;  // what its frames cost along its range, once its request is built; or null
  QZMEDIA* trimmerShown;     // the file the Trimmer let go of for the render, shown again at its end; or null
};

// The request's cost profile for the window's estimate; null when there is
// no video to weigh (or no memory: the estimate counts frames alike).
RenderCostProfile* CostsOf(const RenderRequest* request) {
  RenderCostProfile profile = RenderCost_RequestProfile(request);
  return profile.points.empty() ? nullptr : new (std::nothrow) RenderCostProfile{std::move(profile)};
}

// The window weighs one pass's frames: a job of several passes counts them alike.
void GiveCosts(RenderJobData* data) {
  if (data->window) data->window->UseCosts(data->passes <= 1 ? data->costs : nullptr);
}

// A render is counted from its queueing to its end (on the GUI thread, or its
// clean-up when the job goes without one: discarded, or left at the stop).
void CountRender(RenderJobData* data) {
  if (data->counted) return;
  data->counted = true;
  App_RenderStarted();
}

void UncountRender(RenderJobData* data, HRESULT result) {
  if (!data->counted) return;
  data->counted = false;
  App_RenderFinished(&result);
}

// The file the job renders now, for its window's title.
const wchar_t* SubjectOf(Job* job) {
  RenderJobData* data = Job_Data<RenderJobData>(job);
  const RenderPass* pass = data->request ? Render_NextPass(data->request) : nullptr;
  return pass ? pass->outputPath : Job_SubjectPath(job);
}

// The writer's percent of its pass becomes the job's over all passes.
void ReportPercent(void* context, int percent) {
  RenderJobData* data = static_cast<RenderJobData*>(context);
  const uint32_t passes = std::max<uint32_t>(1, data->passes);
  const uint32_t done = data->request ? std::min(data->request->passesDone, passes) : 0;
  const int overall = int(double(done) * 100.0 / passes + double(percent) / passes + 0.5);
  InterlockedExchange(&data->percent, overall);
  JobManager_SetJobValue(overall);
}
BOOL IsCancelled(void*) { return JobManager_IsCancelled(); }

// Each render's window is its own (renderjobwindow.h); the job's data points
// to it while both live.
LRESULT WindowCallback(JobManager*, Job* job, int code) {
  RenderJobData* data = Job_Data<RenderJobData>(job);
  if (code == JOB_WINDOW_START) {
    if (RenderJobWindow* before = RenderJobWindow::Shown()) DestroyWindow(before->Window());  // one at a time
    // A render whose caller takes the file on ends without the completed state.
    RenderJobWindow::Open(job, &SubjectOf, &data->window, data->finished == nullptr, data->passes);
    GiveCosts(data);
  } else if (code == JOB_WINDOW_TICK) {
    GiveCosts(data);  // a job asked for by text has its request only once it is set up
    if (data->window) data->window->Update();
  } else if (code == JOB_WINDOW_END) {
    if (data->window) data->window->JobEnded();
  }
  return 0;
}

void FreeFileJob(RenderJobData* data) {
  if (!data->file) return;
  delete data->file->summary;
  delete data->file;
  data->file = nullptr;
}

// The Trimmer shows the file it let go of again, as the render left it.
void GiveBackTrimmerFile(RenderJobData* data) {
  QZMEDIA* shown = data->trimmerShown;
  data->trimmerShown = nullptr;
  TrimmerShowAgain(App_CurrentProject, shown);
}

void CleanUpJob(Job* job) {
  RenderJobData* data = Job_Data<RenderJobData>(job);
  GiveBackTrimmerFile(data);
  UncountRender(data, job->result);
  if (data->window) data->window->JobEnded();  // the window never keeps a job that is gone
  FreeFileJob(data);
  delete data->costs;
  data->costs = nullptr;
  if (data->request) {
    Render_FreeRequest(data->request);
    delete data->request;
    data->request = nullptr;
  }
}

// The class of a format text: an extension (with or without its dot), else a class's name.
HRESULT FindFormatClass(const wchar_t* format, IQzRenderFileClass** found) {
  *found = nullptr;
  IQzFileIOMgrForApp* manager = nullptr;
  HRESULT hr = QzFileIOMgr_GetInstance(&manager);
  if (FAILED(hr)) return hr;
  const std::wstring extension = format[0] == L'.' ? format : std::wstring(L".") + format;
  hr = manager->FindRenderFileClass(extension.c_str(), found);
  int32_t count = 0;
  manager->GetRenderFileClassCount(&count);
  for (int32_t i = 0; FAILED(hr) && i < count; ++i) {
    IQzRenderFileClass* c = nullptr;
    if (FAILED(manager->GetRenderFileClassByIndex(i, &c))) continue;
    wchar_t name[128] = L"";
    c->GetName(name, 128);
    if (_wcsicmp(name, format) == 0) {
      *found = c;
      hr = S_OK;
    } else {
      c->Release();
    }
  }
  manager->Release();
  return FAILED(hr) ? QZ_E_NOTFOUND : S_OK;
}

// The GUI phase of a job asked for by text: the current project's request
// (or its save). S_OK when the job renders on, S_FALSE when it is done.
HRESULT SetUpFileJob(Job* job, RenderJobData* data) {
  QZPROJECT* project = App_CurrentProject;
  if (!project) return E_UNEXPECTED;
  FileJobText& file = *data->file;
  const wchar_t* path = Job_SubjectPath(job);
  if (file.saveAs) {
    const HRESULT saved = RenderJob_SaveProjectAs(path);
    return FAILED(saved) ? saved : S_FALSE;
  }
  if (file.summary) {
    if (!project->summary) QzSummary_Create(&project->summary);
    for (const RenderSummaryItem& item : *file.summary) QzSummary_SetItem(project->summary, item.key, item.text.c_str());
  }
  RenderTarget target;
  RenderTarget_Init(&target);
  lstrcpynW(target.path, path, MAX_PATH);
  HRESULT hr = FindFormatClass(file.format, &target.fileClass);
  if (SUCCEEDED(hr)) {
    target.fileClass->GetOutputKinds(&target.kinds);
    const wchar_t* name = file.templateName;
    if (!name[0] || !_wcsicmp(name, L"Project Settings") || !_wcsicmp(name, L"Default Template")) {
      hr = RenderTarget_MakeProjectTemplate(project, target.fileClass, &target.format);
    } else {
      target.format = QzFio_GetTemplateByName(target.fileClass, name);
      hr = target.format ? S_OK : QZ_E_NOTFOUND;
    }
  }
  // A start or a length given renders that range; else the whole project.
  target.loopRegionOnly = file.start > 0 || file.length > 0;
  target.start = std::max<int64_t>(0, file.start);
  target.length = file.length > 0 ? file.length : Project_GetLength(project) - target.start;
  RenderRequest* request = SUCCEEDED(hr) ? new (std::nothrow) RenderRequest{} : nullptr;
  if (SUCCEEDED(hr) && !request) hr = E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) hr = Render_BuildRequest(project, &target, request);
  if (hr == S_OK) hr = Render_CreateStreams(project, request);
  if (hr == S_OK && !request->passes) hr = QZ_E_RENDERNOPASSES;
  RenderTarget_Free(&target);
  if (hr != S_OK) {
    if (request) {
      Render_FreeRequest(request);
      delete request;
    }
    return FAILED(hr) ? hr : QZ_E_RENDERNOPASSES;
  }
  data->request = request;
  data->passes = request->passCount;
  data->costs = CostsOf(request);
  data->trimmerShown = TrimmerLetGoOfRequest(project, request);
  lstrcpynW(Job_SubjectPath(job), request->outputPath, kJobSubjectPathLength);
  return S_OK;
}

HRESULT RenderJobProcedure(Job* job, int phase) {
  RenderJobData* data = Job_Data<RenderJobData>(job);
  if (phase == JOB_PHASE_RUN) {
    if (job->flags & JOB_F_CANCELLED) return QZ_E_CANCELLED;
    // A job asked for by text builds its request on the GUI thread first.
    if (!data->request) return data->file ? QZ_S_MEDIAMISSING : QZ_E_RENDERNOPASSES;
    // One pass a call; the GUI thread has its turn between them.
    RenderPass* pass = Render_NextPass(data->request);
    if (!pass) return QZ_E_RENDERNOPASSES;
    lstrcpynW(Job_SubjectPath(job), pass->outputPath, kJobSubjectPathLength);
    IQzRenderProgress* progress = nullptr;
    HRESULT hr = RenderProgress_Create(&ReportPercent, &IsCancelled, data, &progress);
    if (data->request->passesDone == 0) data->startTick = GetTickCount();
    if (SUCCEEDED(hr)) hr = Render_RunNextPass(data->request, progress);
    if (progress) progress->Release();
    lstrcpynW(Job_SubjectPath(job), data->request->outputPath, kJobSubjectPathLength);
    if (FAILED(hr)) return hr;
    if (Render_NextPass(data->request)) return QZ_S_MEDIAMISSING;
    // The last pass wrote its file whole: a Cancel pressed from now on has nothing to stop.
    InterlockedOr(&job->flags, static_cast<LONG>(JOB_F_WORKWHOLE));
    return S_OK;
  }
  // Between passes, or after a job asked for by text was set up: the job goes on.
  if (job->result == QZ_S_MEDIAMISSING && !(job->flags & JOB_F_CANCELLED)) {
    if (data->request) return S_OK;
    const HRESULT set = SetUpFileJob(job, data);
    if (set == S_OK) return S_OK;
    job->result = FAILED(set) ? set : S_OK;
  }
  FreeFileJob(data);
  // The end, on the GUI thread.
  HRESULT result = job->result;
  if ((job->flags & JOB_F_CANCELLED) && SUCCEEDED(result)) result = QZ_E_CANCELLED;
  if (!data->request) {  // a save, or a job asked for by text that never rendered
    GiveBackTrimmerFile(data);
    UncountRender(data, result);
    if (data->outcome) *data->outcome = result;
    if (data->done) InterlockedExchange(data->done, 1);
    return result == QZ_E_CANCELLED ? S_OK : result;
  }
  const std::wstring path = data->request ? data->request->outputPath : L"";
  const uint32_t passes = data->passes;
  // A render whose caller takes the file on (a preview, a prerendered
  // segment, a new track) has no use for the finished window.
  const bool handedOn = data->finished != nullptr;
  GiveBackTrimmerFile(data);
  if (data->finished) data->finished(data->finishedContext, result, data->request);
  if (data->request) {
    Render_FreeRequest(data->request);
    delete data->request;
    data->request = nullptr;
  }
  UncountRender(data, result);
  if (data->outcome) *data->outcome = result;
  if (data->done) InterlockedExchange(data->done, 1);
  if (SUCCEEDED(result)) {
    Explorer_NotifyFileWritten(path.c_str(), FALSE);  // the new file shows in the Explorer
    if (data->window && !handedOn && !RenderDialog_CloseWhenDone()) data->window->ShowCompleted(path.c_str(), passes);
  } else if (result != QZ_E_CANCELLED && !data->outcome) {
    // Nobody waits to report it: the box names the file.
    QzErrorHandler_DetailsInit();
    QzErrorHandler_MsgBox(JobManager_GetFrameWindow(), MB_OK | MB_ICONERROR, IDS_JOB_RENDERING, result, path.c_str(), 0);
  }
  return S_OK;  // reported here, not by the job manager
}

}  // namespace

HWND RenderJob_ProgressWindow() {
  const RenderJobWindow* shown = RenderJobWindow::Shown();
  return shown ? shown->Window() : nullptr;
}

HRESULT RenderJob_Start(QZPROJECT* project, RenderTarget* target, BOOL wait) {
  return RenderJob_StartEx(project, target, wait, nullptr, nullptr);
}

HRESULT RenderJob_StartEx(QZPROJECT* project, RenderTarget* target, BOOL wait, RenderJobFinished finished,
                          void* context) {
  if (!project || !target) return E_POINTER;
  // What plays or records stops first: the file is made of the project at rest.
  HRESULT stopped = TransportClient_StopAll(FALSE, TRUE, TRUE);
  if (FAILED(stopped)) return stopped;
  RenderRequest* request = new (std::nothrow) RenderRequest{};
  if (!request) return E_OUTOFMEMORY;
  HRESULT hr = Render_BuildRequest(project, target, request);
  if (hr == S_OK) hr = Render_CreateStreams(project, request);
  if (hr == S_OK && !request->passes) hr = QZ_E_RENDERNOPASSES;
  if (hr != S_OK) {
    Render_FreeRequest(request);
    delete request;
    return hr;
  }
  if (!JobManager_IsStarted()) {  // no worker: at once
    App_RenderStarted();
    QZMEDIA* shown = TrimmerLetGoOfRequest(project, request);
    hr = Render_RunWriter(request, nullptr);
    TrimmerShowAgain(project, shown);
    App_RenderFinished(&hr);
    lstrcpynW(target->path, request->outputPath, MAX_PATH);
    if (finished) finished(context, hr, request);
    Render_FreeRequest(request);
    delete request;
    return hr;
  }
  Job* job = Job_Alloc(sizeof(Job) + kJobSubjectPathLength * sizeof(wchar_t) + sizeof(RenderJobData));
  if (!job) {
    Render_FreeRequest(request);
    delete request;
    return E_OUTOFMEMORY;
  }
  HRESULT outcome = E_PENDING;
  volatile LONG done = 0;
  job->flags = kRenderJobFlags | (wait ? JOB_F_MODAL : 0);
  job->procedure = &RenderJobProcedure;
  job->windowCallback = &WindowCallback;
  job->cleanup = &CleanUpJob;
  job->titleStringId = IDS_JOB_RENDERING;
  lstrcpynW(Job_SubjectPath(job), request->outputPath, kJobSubjectPathLength);
  RenderJobData* data = Job_Data<RenderJobData>(job);
  *data = RenderJobData{request,  wait ? &outcome : nullptr, wait ? &done : nullptr,
                        GetTickCount(), 0, request->passCount, finished, context};
  data->costs = CostsOf(request);
  // The Trimmer lets go of a file the render writes over until the render has ended.
  data->trimmerShown = TrimmerLetGoOfRequest(project, request);
  CountRender(data);
  hr = JobManager_Queue(job);
  if (FAILED(hr)) {
    job->result = hr;
    Job_Free(job);  // its clean-up frees the request and ends the count
    return hr;
  }
  if (!wait) return S_OK;
  while (!done) {
    JobManager_WaitIdle(TRUE);
    if (!done) {
      IdleLoop_RunStep();
      if (!done) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
  }
  return outcome;
}

namespace {

QzService<IRenderJobSaveAs> g_saveAs;  // none: App_SaveProjectAs

// A job asked for by text, queued behind what is queued; a render (not a
// save) is counted from here.
HRESULT QueueFileJob(const wchar_t* path, FileJobText* file, UINT titleId) {
  Job* job = Job_Alloc(sizeof(Job) + kJobSubjectPathLength * sizeof(wchar_t) + sizeof(RenderJobData));
  if (!job) {
    delete file->summary;
    delete file;
    return E_OUTOFMEMORY;
  }
  job->flags = kRenderJobFlags;
  job->procedure = &RenderJobProcedure;
  if (!App_HasFlag(APPF_NO_WINDOW)) job->windowCallback = &WindowCallback;
  job->cleanup = &CleanUpJob;
  job->titleStringId = titleId;
  lstrcpynW(Job_SubjectPath(job), path, kJobSubjectPathLength);
  RenderJobData* data = Job_Data<RenderJobData>(job);
  *data = RenderJobData{};
  data->file = file;
  data->passes = 1;
  if (!file->saveAs) CountRender(data);
  const HRESULT hr = JobManager_Queue(job);
  if (FAILED(hr)) Job_Free(job);  // its clean-up frees the text and ends the count
  return hr;
}

}  // namespace

HRESULT RenderJob_SaveProjectAs(const wchar_t* path) {
  if (IRenderJobSaveAs* saveAs = g_saveAs.Installed()) return saveAs->SaveAs(path);
  return App_SaveProjectAs(path);
}

void RenderJob_InstallSaveAs(IRenderJobSaveAs* saveAs) { g_saveAs.Install(saveAs); }

HRESULT Render_ParseTimeRange(int64_t* start, const wchar_t* text, int64_t* length, int timeFormat) {
  if (!start || !length) return E_POINTER;
  *start = 0;
  *length = -1;
  if (!text || !text[0]) return S_OK;
  const std::wstring all = text;
  const size_t separator = all.find(L';');
  const std::wstring first = all.substr(0, separator);
  if (!first.empty() && !TimeText_Parse(first.c_str(), timeFormat, App_CurrentProject, start)) return E_INVALIDARG;
  if (separator != std::wstring::npos) {
    const std::wstring second = all.substr(separator + 1);
    if (!second.empty() && !TimeText_Parse(second.c_str(), timeFormat, App_CurrentProject, length)) return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT Render_QueueFileJob(const wchar_t* path, const wchar_t* formatSpec, const wchar_t* timeText, int timeFormat,
                            std::vector<RenderSummaryItem>* summary) {
  std::unique_ptr<std::vector<RenderSummaryItem>> items(summary);
  if (!path || !path[0]) return E_INVALIDARG;
  FileJobText* file = new (std::nothrow) FileJobText{};
  if (!file) return E_OUTOFMEMORY;
  file->summary = items.release();
  // "format;template": leading blanks and one dot go; without a ';' all of it is the format.
  std::wstring spec = formatSpec ? formatSpec : L"";
  spec.erase(0, spec.find_first_not_of(L" \t"));
  if (!spec.empty() && spec[0] == L'.') spec.erase(0, 1);
  const size_t semi = spec.find(L';');
  lstrcpynW(file->format, spec.substr(0, semi).c_str(), MAX_PATH);
  if (semi != std::wstring::npos) lstrcpynW(file->templateName, spec.substr(semi + 1).c_str(), MAX_PATH);
  wchar_t time[80] = L"";
  if (timeText) lstrcpynW(time, timeText, 80);
  const HRESULT parsed = Render_ParseTimeRange(&file->start, time, &file->length, timeFormat);
  if (FAILED(parsed)) {
    delete file->summary;
    delete file;
    return parsed;
  }
  return QueueFileJob(path, file, IDS_JOB_RENDERING);
}

HRESULT CommandLine_QueueSaveAsJob(const wchar_t* path) {
  if (!path || !path[0]) return E_INVALIDARG;
  FileJobText* file = new (std::nothrow) FileJobText{};
  if (!file) return E_OUTOFMEMORY;
  lstrcpynW(file->format, L"tav", MAX_PATH);
  file->saveAs = true;
  return QueueFileJob(path, file, kSaveAsTitle);
}

HRESULT Publish_QueuePreviewRender(const wchar_t* path, const wchar_t* format, const wchar_t* templateName,
                                   int startSeconds, int lengthSeconds, std::vector<RenderSummaryItem>* summary) {
  wchar_t spec[2 * MAX_PATH + 2];
  swprintf(spec, 2 * MAX_PATH + 2, L"%ls;%ls", format ? format : L"", templateName ? templateName : L"");
  wchar_t time[80];
  swprintf(time, 80, L"%d;%d", startSeconds, lengthSeconds);
  return Render_QueueFileJob(path, spec, time, kSecondsTimeFormat, summary);
}
