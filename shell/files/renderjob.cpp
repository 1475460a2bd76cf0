/*
 * Runs a render as a queued job and shows its progress in a modeless dialog. RenderJob_Start
 * builds the request on the calling thread and hands it to the job; RenderJobProcedure writes the
 * file in its run phase, then frees the request and reports the result in its end phase.
 * WindowCallback opens, refreshes and closes the dialog as the job manager announces the job's
 * start, ticks and end. The worker passes its progress to the dialog through the percent field in
 * the job's data, while the static variables tie the one dialog to its job.
 */
#include "shell/files/renderjob.h"

#include <shellapi.h>

#include <cwchar>
#include <new>
#include <string>

#include "mediapool/explorer/explorerpane.h"
#include "kernel/text/qzerrortext.h"
#include "kernel/text/qzlang.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/vocabulary/results.h"
#include "shell/app/programstate.h"
#include "shell/app/shellstrings.h"
#include "shell/jobs/donebar.h"
#include "shell/jobs/jobmanager.h"

namespace {

constexpr UINT kProgressDialog = 166;
// The controls of dialog 166.
enum : int {
  kRenderDialogTitle = 1562,
  kRenderDialogDoneBar = 1559,
  kRenderDialogRemaining = 1556,
  kRenderDialogElapsed = 1563,
  kRenderDialogCloseWhenDone = 1724,
  kRenderDialogOpen = 1723,
  kRenderDialogOpenFolder = 1722,
};
constexpr UINT kRenderDialogUpdateMs = 950;
constexpr UINT kRenderAsTitle = 17407;
constexpr UINT kRenderCompleted = 1893;
constexpr UINT kRenderCancelled = 1895;
constexpr UINT kCloseText = 1892;
constexpr UINT kNoPlayer = 1894;
constexpr UINT_PTR kUpdateTimer = 1;
constexpr double kEstimateFloor = 0.04;
constexpr LONG kRenderJobFlags = JOB_F_BUSYOVERLAY | JOB_F_SUBJECTPATH | JOB_F_NEWBATCH;

// Lives inside the job's own memory block. The request belongs to the job once it is queued and is
// freed in the end phase; the two waiter pointers lead to locals of RenderJob_Start, which
// therefore may not return before done is set.
struct RenderJobData {
  RenderRequest* request;
  HRESULT* outcome;       // the waiter's, or null
  volatile LONG* done;    // the waiter's, or null
  DWORD startTick;
  // Written by the worker through InterlockedExchange and read by UpdateProgress for the dialog.
  volatile LONG percent;
};

HWND g_progress = nullptr;
Job* g_progressJob = nullptr;
// Decides what the Cancel button means and whether the dialog outlives its job.
bool g_completed = false;
bool g_closeWhenDone = false;
// A copy for the Open buttons, which are used after the request and its path have been freed.
wchar_t g_outputPath[MAX_PATH] = L"";

std::wstring FileName(const wchar_t* path) {
  const wchar_t* slash = wcsrchr(path, L'\\');
  return slash ? slash + 1 : path;
}

std::wstring Folder(const wchar_t* path) {
  std::wstring p = path;
  const size_t slash = p.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash);
}

// Whole seconds, cut and not rounded: 3725900 ms becomes 3725 s and reads "1:02:05".
std::wstring TimeText(int64_t milliseconds) {
  const int64_t seconds = milliseconds / 1000;
  wchar_t text[32];
  swprintf(text, 32, L"%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::wstring Formatted(UINT id, const std::wstring& a, const std::wstring& b = std::wstring()) {
  std::wstring text = QzGetString(nullptr, id);
  size_t at = text.find(L"%s");
  if (at != std::wstring::npos) {
    text.replace(at, 2, a);
    at = text.find(L"%s", at + a.size());
    if (at != std::wstring::npos) text.replace(at, 2, b);
  }
  return text;
}

void ReportPercent(void* context, int percent) {
  InterlockedExchange(&static_cast<RenderJobData*>(context)->percent, percent);
  JobManager_SetJobValue(percent);
}
BOOL IsCancelled(void*) { return JobManager_IsCancelled(); }

void UpdateProgress(HWND dialog) {
  if (!g_progressJob || g_completed) return;
  RenderJobData* data = Job_Data<RenderJobData>(g_progressJob);
  // A cancelled job may take a while to stop; until then the title says so and the bar and times
  // stay frozen.
  if (g_progressJob->flags & JOB_F_CANCELLED) {
    SetDlgItemTextW(dialog, kRenderDialogTitle, QzGetString(nullptr, kRenderCancelled));
    return;
  }
  const int percent = int(data->percent);
  // The subtraction is done in unsigned 32 bits, so the result stays right when the tick counter
  // wraps between the two readings.
  const int64_t elapsed = int64_t(GetTickCount() - data->startTick);
  const int64_t total = RenderJob_EstimateTotal(elapsed, percent / 100.0);
  SendMessageW(GetDlgItem(dialog, kRenderDialogDoneBar), DONEBAR_SETPOS, WPARAM(percent), 0);
  SetDlgItemTextW(dialog, kRenderDialogElapsed, TimeText(elapsed).c_str());
  // The estimate is 0 at 100 percent, which would make the difference negative; the time left is
  // then shown as zero.
  SetDlgItemTextW(dialog, kRenderDialogRemaining, TimeText(total > elapsed ? total - elapsed : 0).c_str());
}

void ShowCompleted(HWND dialog, const wchar_t* path) {
  // Set while the job is still the current one, so that JOB_WINDOW_END leaves the dialog open and
  // further updates do not overwrite the completed text.
  g_completed = true;
  lstrcpynW(g_outputPath, path, MAX_PATH);
  KillTimer(dialog, kUpdateTimer);
  SetDlgItemTextW(dialog, kRenderDialogTitle,
                  Formatted(kRenderCompleted, FileName(path), Folder(path)).c_str());
  SendMessageW(GetDlgItem(dialog, kRenderDialogDoneBar), DONEBAR_SETPOS, 100, 0);
  SetDlgItemTextW(dialog, IDCANCEL, QzGetString(nullptr, kCloseText));
  for (int id : {kRenderDialogOpen, kRenderDialogOpenFolder, kRenderDialogCloseWhenDone}) {
    ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
    EnableWindow(GetDlgItem(dialog, id), TRUE);
  }
  EnableWindow(GetDlgItem(dialog, kRenderDialogOpen), GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES);
}

INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const wchar_t* path = reinterpret_cast<const wchar_t*>(lParam);
      SetWindowTextW(dialog, QzGetString(nullptr, kRenderAsTitle));
      SetDlgItemTextW(dialog, kRenderDialogTitle, Formatted(IDS_JOB_RENDERING, FileName(path)).c_str());
      HWND bar = GetDlgItem(dialog, kRenderDialogDoneBar);
      SendMessageW(bar, DONEBAR_SETRANGE, 0, 100);
      SendMessageW(bar, DONEBAR_SETPOS, 0, 0);
      for (int id : {kRenderDialogOpen, kRenderDialogOpenFolder, kRenderDialogCloseWhenDone})
        ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
      CheckDlgButton(dialog, kRenderDialogCloseWhenDone, g_closeWhenDone ? BST_CHECKED : BST_UNCHECKED);
      SetTimer(dialog, kUpdateTimer, kRenderDialogUpdateMs, nullptr);
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kUpdateTimer) UpdateProgress(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDCANCEL:
          // Before completion the button only asks the job to stop; the dialog goes when the job
          // ends. Afterwards it is the Close button.
          if (g_completed) DestroyWindow(dialog);
          else JobManager_CancelCurrent();
          return TRUE;
        case kRenderDialogCloseWhenDone:
          g_closeWhenDone = IsDlgButtonChecked(dialog, kRenderDialogCloseWhenDone) == BST_CHECKED;
          return TRUE;
        case kRenderDialogOpen:
        case kRenderDialogOpenFolder: {
          const bool folder = LOWORD(wParam) == kRenderDialogOpenFolder;
          const std::wstring parameters = L"/e,/select,\"" + std::wstring(g_outputPath) + L"\"";
          const HINSTANCE done =
              folder ? ShellExecuteW(dialog, L"open", L"explorer.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL)
                     : ShellExecuteW(dialog, L"open", g_outputPath, nullptr, nullptr, SW_SHOWNORMAL);
          if (reinterpret_cast<INT_PTR>(done) <= 32)
            QzErrorHandler_ShowText(dialog, nullptr, QzGetString(nullptr, kNoPlayer), MB_OK | MB_ICONINFORMATION);
          else
            DestroyWindow(dialog);
          return TRUE;
        }
      }
      return FALSE;
    case WM_DESTROY:
      KillTimer(dialog, kUpdateTimer);
      if (g_progress == dialog) g_progress = nullptr;
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT WindowCallback(JobManager*, Job* job, int code) {
  if (code == JOB_WINDOW_START) {
    // The completed dialog of an earlier render may still be open. It goes first, because
    // g_progress can hold one window, and it goes even when no new dialog follows.
    if (g_progress) DestroyWindow(g_progress);
    HWND frame = JobManager_GetFrameWindow();
    if (!frame || App_HasFlag(APPF_NO_WINDOW)) return 0;
    HINSTANCE instance = g_appState.instance ? g_appState.instance : GetModuleHandleW(nullptr);
    DoneBar_Register(instance);
    // Both are set before the dialog is created, so an update finds the new job and not the state
    // of the last render.
    g_completed = false;
    g_progressJob = job;
    g_progress = CreateDialogParamW(instance, MAKEINTRESOURCEW(kProgressDialog), frame, ProgressProc,
                                    reinterpret_cast<LPARAM>(Job_SubjectPath(job)));
    if (g_progress) ShowWindow(g_progress, SW_SHOWNA);
  } else if (code == JOB_WINDOW_TICK) {
    if (g_progress && g_progressJob == job) UpdateProgress(g_progress);
  } else if (code == JOB_WINDOW_END) {
    // The dialog may stay open longer than the job, so the pointer is dropped here and
    // UpdateProgress has nothing left to read.
    if (g_progressJob == job) g_progressJob = nullptr;
    // Closes the dialog after a cancelled or failed render, or when the check box asked for it. A
    // completed dialog survives only because the procedure's end phase has called ShowCompleted
    // before this code arrives.
    if (g_progress && !g_completed) DestroyWindow(g_progress);
  }
  return 0;
}

HRESULT RenderJobProcedure(Job* job, int phase) {
  RenderJobData* data = Job_Data<RenderJobData>(job);
  if (phase == JOB_PHASE_RUN) {
    // A job cancelled while it was still waiting in the queue ends here without touching the
    // output file.
    if (job->flags & JOB_F_CANCELLED) return QZ_E_CANCELLED;
    IQzRenderProgress* progress = nullptr;
    HRESULT hr = RenderProgress_Create(&ReportPercent, &IsCancelled, data, &progress);
    // Restarts the clock set at queuing, so time spent waiting in the queue does not distort the
    // elapsed time and the estimate.
    data->startTick = GetTickCount();
    if (SUCCEEDED(hr)) hr = Render_RunWriter(data->request, progress);
    if (progress) progress->Release();
    lstrcpynW(Job_SubjectPath(job), data->request->outputPath, kJobSubjectPathLength);
    return SUCCEEDED(hr) ? S_OK : hr;
  }
  // The end, on the GUI thread.
  HRESULT result = job->result;
  // A cancel that came too late to stop the writer still counts as cancelled: no completed dialog
  // and no notice to the Explorer.
  if ((job->flags & JOB_F_CANCELLED) && SUCCEEDED(result)) result = QZ_E_CANCELLED;
  // Copied before the request is freed, since the notice, the dialog and the error box below need
  // the path.
  const std::wstring path = data->request ? data->request->outputPath : L"";
  if (data->request) {
    Render_FreeRequest(data->request);
    delete data->request;
    data->request = nullptr;
  }
  // The result must be stored before done is set: the waiter leaves its loop on done and returns
  // the outcome, and its locals are gone after that. Below this point only the pointer is tested,
  // never followed.
  if (data->outcome) *data->outcome = result;
  if (data->done) InterlockedExchange(data->done, 1);
  if (SUCCEEDED(result)) {
    Explorer_NotifyFileWritten(path.c_str(), FALSE);  // the new file shows in the Explorer
    if (g_progress && g_progressJob == job && !g_closeWhenDone) ShowCompleted(g_progress, path.c_str());
  } else if (result != QZ_E_CANCELLED && !data->outcome) {
    // Nobody waits to report it: the box names the file.
    QzErrorHandler_DetailsInit();
    QzErrorHandler_MsgBox(JobManager_GetFrameWindow(), MB_OK | MB_ICONERROR, IDS_JOB_RENDERING, result, path.c_str(), 0);
  }
  return S_OK;  // reported here, not by the job manager
}

}  // namespace

// Early fractions would give wild totals, so the divisor has a floor: 2000 ms at 1 percent gives
// about 50000 ms, not 200000. At 25 percent, 10000 ms gives 40000 ms.
int64_t RenderJob_EstimateTotal(int64_t elapsed, double fraction) {
  if (fraction < kEstimateFloor) return int64_t(double(elapsed) / kEstimateFloor);
  if (fraction < 1.0) return int64_t(double(elapsed) / fraction);
  return 0;
}

HWND RenderJob_ProgressWindow() { return g_progress; }

HRESULT RenderJob_Start(QZPROJECT* project, RenderTarget* target, BOOL wait) {
  if (!project || !target) return E_POINTER;
  RenderRequest* request = new (std::nothrow) RenderRequest{};
  if (!request) return E_OUTOFMEMORY;
  HRESULT hr = Render_BuildRequest(project, target, request);
  if (hr == S_OK) hr = Render_CreateStreams(project, request);
  // Compares with S_OK and not with FAILED, because a success code such as the one for nothing to
  // render must also stop here and reach the caller.
  if (hr != S_OK) {
    Render_FreeRequest(request);
    delete request;
    return hr;
  }
  if (!JobManager_IsStarted()) {  // no worker: at once
    hr = Render_RunWriter(request, nullptr);
    lstrcpynW(target->path, request->outputPath, MAX_PATH);
    Render_FreeRequest(request);
    delete request;
    return hr;
  }
  // One block holds the job, the buffer for its subject path and the RenderJobData behind them;
  // the size must cover all three.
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
  job->titleStringId = IDS_JOB_RENDERING;
  lstrcpynW(Job_SubjectPath(job), request->outputPath, kJobSubjectPathLength);
  *Job_Data<RenderJobData>(job) = RenderJobData{request, wait ? &outcome : nullptr, wait ? &done : nullptr, GetTickCount(), 0};
  hr = JobManager_Queue(job);
  // A job that was not queued has not taken over the request, so both are released here.
  if (FAILED(hr)) {
    Render_FreeRequest(request);
    delete request;
    Job_Free(job);
    return hr;
  }
  if (!wait) return S_OK;
  // Keeps the GUI thread working until the end phase has set done. With no handles to wait for,
  // the 50 ms limit makes the loop look at done again even when no message arrives.
  while (!done) {
    JobManager_WaitIdle(TRUE);
    if (!done) {
      IdleLoop_RunStep();
      if (!done) MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
  }
  return outcome;
}
