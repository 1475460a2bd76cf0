#include "shell/jobs/jobmanager.h"

#include <objbase.h>

#include <algorithm>
#include <deque>
#include <new>
#include <vector>

#include "framework/appprefs.h"
#include "framework/threads.h"
#include "kernel/ui/qzerrorbox.h"
#include "kernel/base/qzjobqueue.h"
#include "kernel/text/qzlang.h"
#include "kernel/text/qzprintf.h"
#include "kernel/vocabulary/results.h"
#include "shell/jobs/busyoverlay.h"
#include "shell/app/framecontext.h"
#include "shell/app/framemessages.h"
#include "shell/jobs/jobmanagerstate.h"
#include "shell/app/programstate.h"
#include "shell/app/notifywindow.h"
#include "shell/app/questionbox.h"
#include "shell/app/shellstrings.h"
#include "shell/app/splashscreen.h"
#include "shell/jobs/statusbar.h"

namespace {

constexpr int kMessagesPerStep = 256;  // bounds one idle step

// Guarded by the job lock.
struct JobManagerData {
  std::deque<Job*> runQueue;
  std::deque<Job*> holdQueue;
  std::vector<Job*> awaitingGui;  // ended, the completion message not handled yet
  UINT queuedCount = 0;
  UINT doneCount = 0;
  UINT totalTime = 0;
  LONG modalCount = 0;
  LONG overlayCount = 0;
  volatile LONG cancelFlag = 0;
  LONG holdFlag = 0;  // some batch is held: its failing job's GUI phase has not run yet
  LONG heldCount = 0;
  std::vector<UINT> heldBatches;  // the batches whose jobs wait in the hold queue
  LONG heldBase = 0;              // done count + 1 when the first batch was held
  bool countsEnded = false;       // the worker went idle while jobs were held
  DWORD startTick = 0;
  LONG progress = 0;
  Job* volatile running = nullptr;
  UINT savedDoneCount = 0;
  UINT savedTotalTime = 0;
  HANDLE thread = nullptr;
  DWORD threadId = 0;
  UINT_PTR timerId = 0;
  UINT batchCounter = 0;
  HANDLE releaseEvent = nullptr;  // auto-reset: the GUI thread lets the worker go on
  HANDLE wakeEvent = nullptr;     // auto-reset: something was put into the run queue
  HANDLE stopEvent = nullptr;     // manual-reset: the program is stopping the worker
  DWORD lastNotifyTick = 0;
  HWND frame = nullptr;
  wchar_t titlePrefix[64] = {};
  wchar_t statusText[341] = {};
};

// The lock outlives the worker so that the queries work before and after it.
struct LockHolder {
  CRITICAL_SECTION cs;
  LockHolder() { InitializeCriticalSection(&cs); }
};
LockHolder g_stateLock;
JobManagerData* g_manager = nullptr;
// The last completed job's result; kept after the worker ends for the exit code.
HRESULT g_lastResult = S_OK;

class JobLock {
 public:
  JobLock() { EnterCriticalSection(&g_stateLock.cs); }
  ~JobLock() { LeaveCriticalSection(&g_stateLock.cs); }
  JobLock(const JobLock&) = delete;
  JobLock& operator=(const JobLock&) = delete;
};

void SetThreadName(HANDLE thread, const wchar_t* name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  auto set = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set) set(thread, name);
}

void ClampDown(LONG& count) {
  if (--count < 0) count = 0;
}

bool IsStopRecord(const Job* job) { return job->state == JOB_STATE_STOP; }

// The jobs whose GUI phase runs now, innermost last (GUI thread only). A job
// counts as pending until that phase is over, so a wait for the jobs entered
// from inside it (a command line handed over while the phase sends to another
// process, a message a box's loop dispatches) must not wait for it.
std::vector<Job*> g_completing;

class CompletingScope {
 public:
  explicit CompletingScope(Job* job) { g_completing.push_back(job); }
  ~CompletingScope() { g_completing.pop_back(); }
  CompletingScope(const CompletingScope&) = delete;
  CompletingScope& operator=(const CompletingScope&) = delete;
};

bool IsCompleting(const Job* job) {
  return std::find(g_completing.begin(), g_completing.end(), job) != g_completing.end();
}

bool IsBatchHeld(const JobManagerData& m, UINT batch) {
  return std::find(m.heldBatches.begin(), m.heldBatches.end(), batch) != m.heldBatches.end();
}

// A failure holds back the rest of the failing job's batch: its jobs leave
// the run queue for the hold queue, and so do those queued into it later.
// Other batches (an open the user began while the job ran) run on; so does
// the stop record, whose hold would leave the worker waiting for ever. The
// queued count keeps the jobs that are still to run: the held ones are
// counted again when they are resumed.
void HoldBatch(JobManagerData& m, UINT batch) {
  if (!m.holdFlag) m.heldBase = static_cast<LONG>(m.doneCount) + 1;
  if (!IsBatchHeld(m, batch)) m.heldBatches.push_back(batch);
  m.holdFlag = 1;
  std::deque<Job*> keep;
  for (Job* job : m.runQueue) {
    if (IsStopRecord(job) || job->batch != batch) {
      keep.push_back(job);
    } else {
      m.holdQueue.push_back(job);
      ++m.heldCount;
      if (m.queuedCount > 0) --m.queuedCount;
    }
  }
  m.runQueue.swap(keep);
}

// Ends the hold of the batches `release` picks: their jobs go back to the
// run queue in order, ahead of the jobs waiting there (a stop record among
// them), or are discarded. A discarded job hears of it in its GUI phase with
// its cancelled bit and the cancel code, and is freed without running. The
// job lock is held (it may be taken again by the calls it makes).
template <typename Pick>
void ReleaseBatches(JobManagerData& m, BOOL resume, Pick release) {
  std::deque<Job*> released, kept;
  for (Job* job : m.holdQueue) (release(job->batch) ? released : kept).push_back(job);
  m.holdQueue.swap(kept);
  std::erase_if(m.heldBatches, release);
  m.heldCount = static_cast<LONG>(m.holdQueue.size());
  // A cancel given while the batch was held was the failing job's, unless
  // a job of another batch has run on meanwhile and is the one cancelled.
  if (!m.running || release(m.running->batch)) m.cancelFlag = 0;
  if (resume) {
    // Counted with the jobs of other batches that ran meanwhile; after the
    // worker went idle, numbered on from the jobs before the failure.
    if (m.countsEnded) {
      m.doneCount += static_cast<UINT>(m.heldBase);
      m.queuedCount += static_cast<UINT>(m.heldBase);
      m.countsEnded = false;
    }
    m.queuedCount += static_cast<UINT>(released.size());
    for (Job* job : m.runQueue) released.push_back(job);
    m.runQueue.swap(released);
  } else {
    for (Job* job : released) {
      if (job->procedure) {
        InterlockedOr(&job->flags, JOB_F_CANCELLED);
        job->result = QZ_E_CANCELLED;
        job->procedure(job, JOB_PHASE_COMPLETE);
      }
      if (job->flags & JOB_F_BUSYOVERLAY) Job_EndBusy(job, TRUE);
      if (job->flags & JOB_F_MODAL) ClampDown(m.modalCount);
      Job_Free(job);
    }
  }
  m.holdFlag = m.heldBatches.empty() ? 0 : 1;
  if (!m.holdFlag) {
    m.heldBase = 0;
    m.countsEnded = false;
  }
  // The worker looks again: at the resumed jobs, or, with nothing left, to
  // end the counts of a run that is over.
  SetEvent(m.wakeEvent);
}

// The GUI phase of a failing job has run: a success resumes its batch, a
// failure discards it.
void ReleaseBatchOf(const Job* job, BOOL resume) {
  JobLock lock;
  if (!g_manager || !IsBatchHeld(*g_manager, job->batch)) return;
  const UINT batch = job->batch;
  ReleaseBatches(*g_manager, resume, [batch](UINT b) { return b == batch; });
}

void StartTimer(JobManagerData& m) {
  if (m.timerId || !m.frame || !IsWindow(m.frame)) return;
  if (GetWindowThreadProcessId(m.frame, nullptr) == GetCurrentThreadId()) {
    m.timerId = SetTimer(m.frame, FRAME_TIMER_JOBS, kJobTimerIntervalMs, nullptr);
  } else {
    PostMessageW(m.frame, FRAME_MSG_START_JOB_TIMER, 0, 0);
  }
}

void StopTimer(JobManagerData& m) {
  if (!m.timerId) return;
  if (m.frame && IsWindow(m.frame)) KillTimer(m.frame, FRAME_TIMER_JOBS);
  m.timerId = 0;
}

void RemoveAwaiting(JobManagerData& m, Job* job) {
  for (size_t i = 0; i < m.awaitingGui.size(); ++i) {
    if (m.awaitingGui[i] == job) {
      m.awaitingGui.erase(m.awaitingGui.begin() + static_cast<ptrdiff_t>(i));
      return;
    }
  }
}

// Waits for the GUI thread to release the worker; FALSE when the program is
// stopping the worker or there is no frame to hear of the job.
bool NotifyGuiAndWait(JobManagerData& m, UINT message, Job* job) {
  if (!m.frame || !IsWindow(m.frame)) return false;
  if (!SendNotifyMessageW(m.frame, message, 0, reinterpret_cast<LPARAM>(job))) return false;
  HANDLE events[2] = {m.releaseEvent, m.stopEvent};
  return WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0;
}

bool IsStopping(const JobManagerData& m) { return WaitForSingleObject(m.stopEvent, 0) == WAIT_OBJECT_0; }

// The next job, running from the moment it leaves the queue: a cancel given
// between the two (Escape in a wait) finds it in one place or the other.
Job* TakeNext(JobManagerData& m) {
  JobLock lock;
  if (m.runQueue.empty()) return nullptr;
  Job* job = m.runQueue.front();
  m.runQueue.pop_front();
  if (!IsStopRecord(job) && job->state != JOB_STATE_SKIP) m.running = job;
  return job;
}

void RunOne(JobManagerData& m, Job* job) {
  {
    JobLock lock;
    m.running = job;
  }
  // A job cancelled while it waited does not run, nor one the stop reaches.
  HRESULT result = QZ_E_CANCELLED;
  const bool ran = !m.cancelFlag && !(job->flags & JOB_F_CANCELLED) && !IsStopping(m);
  if (ran) {
    m.startTick = GetTickCount();
    result = job->procedure ? job->procedure(job, JOB_PHASE_RUN) : job->result;
    const DWORD now = GetTickCount();
    JobLock lock;
    m.totalTime += now - m.startTick;
    m.startTick = now;
  }

  JobLock lock;
  // Under the lock that ends the job: a cancel given once the work has
  // returned is either this job's (a success becomes a cancel) or finds it
  // no longer running; it never stays behind to cancel the next job. Work
  // that ended whole (a render's finished file) stays a success.
  if (InterlockedExchange(&m.cancelFlag, 0) && ran && SUCCEEDED(result)) {
    if (job->flags & JOB_F_WORKWHOLE)
      InterlockedAnd(&job->flags, ~static_cast<LONG>(JOB_F_CANCELLED));
    else
      result = QZ_E_CANCELLED;
  }
  job->result = result;
  if (FAILED(result)) HoldBatch(m, job->batch);
  if (result == QZ_S_MEDIAMISSING || (job->flags & JOB_F_MODAL)) {
    const UINT message = result == QZ_S_MEDIAMISSING ? FRAME_MSG_JOB_NEEDS_GUI : FRAME_MSG_MODAL_JOB_DONE;
    m.awaitingGui.push_back(job);
    LeaveCriticalSection(&g_stateLock.cs);
    const bool released = NotifyGuiAndWait(m, message, job);
    EnterCriticalSection(&g_stateLock.cs);
    if (!released) {
      // Nobody completes it: record it here; the stop frees what is left.
      JobManager_RecordResult(job, result);
    }
    if (m.running == job) m.running = nullptr;
    // A cancel the user gave during the GUI phase was this job's.
    InterlockedExchange(&m.cancelFlag, 0);
  } else {
    m.running = nullptr;
    JobManager_RecordResult(job, result);
    m.awaitingGui.push_back(job);
    if (m.frame && IsWindow(m.frame)) PostMessageW(m.frame, FRAME_MSG_JOB_DONE, 0, reinterpret_cast<LPARAM>(job));
  }
  m.savedDoneCount = m.doneCount;
  m.savedTotalTime = m.totalTime;
}

DWORD WINAPI WorkerProc(void* argument) {
  auto& m = *static_cast<JobManagerData*>(argument);
  // The name the process's exception filter reports the worker by.
  Thread_SetName("ProgMan");
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (HQZLANG language = QzLang_GetCurrent()) SetThreadLocale(QzLang_GetLCID(language));
  for (;;) {
    Job* job = TakeNext(m);
    if (!job) {
      {
        JobLock lock;
        if (m.runQueue.empty()) {
          m.running = nullptr;
          m.progress = 0;
          m.queuedCount = m.doneCount = m.totalTime = 0;
          // Held jobs resumed later go on with the numbers of this run.
          if (m.holdFlag) m.countsEnded = true;
        }
      }
      job = TakeNext(m);
      if (!job) {
        if (m.frame && IsWindow(m.frame)) PostMessageW(m.frame, FRAME_MSG_JOBS_IDLE, 0, 0);
        WaitForSingleObject(m.wakeEvent, INFINITE);
        continue;
      }
    }
    if (IsStopRecord(job)) {
      App_FreeZeroed(job);
      break;
    }
    if (job->state == JOB_STATE_SKIP) continue;
    RunOne(m, job);
  }
  CoUninitialize();
  return 0;
}

// The error box of a finished job, for results other than 0 and 1.
void ShowJobError(Job* job, HRESULT result, bool fromPending) {
  if (result == S_OK || result == S_FALSE) return;
  Splash_Close();
  QzErrorHandler_MsgBox(g_manager ? g_manager->frame : nullptr, MB_ICONWARNING, static_cast<UINT>(job->errorOperation),
                        result, Job_SubjectFileName(job), fromPending ? static_cast<UINT>(QZERRBOX_PENDING) : 0u);
}

// The completion result: the GUI phase, then the kernel's pending error.
HRESULT CompletionResult(Job* job, bool callProcedure, bool* fromPending) {
  HRESULT result = job->result;
  if (callProcedure && job->procedure) result = job->procedure(job, JOB_PHASE_COMPLETE);
  *fromPending = false;
  if (SUCCEEDED(result)) {
    const HRESULT pending = QzErrorHandler_GetLastError();
    if (FAILED(pending)) {
      result = pending;
      *fromPending = true;
      QzErrorHandler_SetLastError(S_OK);  // shown once, with this job
    }
  }
  return result;
}

void CompleteModalJob(Job* job, bool callProcedure) {
  HWND focus = nullptr;
  {
    const CompletingScope completing(job);
    bool fromPending = false;
    const HRESULT result = CompletionResult(job, callProcedure, &fromPending);
    focus = GetFocus();
    JobManager_RecordResult(job, result);
    if (job->flags & JOB_F_BUSYOVERLAY) Job_EndBusy(job, TRUE);
    App_FlushPendingRefresh();
    if (g_manager && g_manager->frame) UpdateWindow(g_manager->frame);
    ShowJobError(job, result, fromPending);
    ReleaseBatchOf(job, SUCCEEDED(result));
  }
  if (job->flags & JOB_F_MODAL) JobManager_EndModal();
  Job_Free(job);
  if (focus && IsWindow(focus)) SetFocus(focus);
  JobManager_ReleaseWorker();
}

bool IsAwaiting(Job* job) {
  JobLock lock;
  if (!g_manager) return false;
  for (Job* j : g_manager->awaitingGui) {
    if (j == job) return true;
  }
  return false;
}

void Frame_OnJobDone(Job* job) {
  if (!IsAwaiting(job)) return;
  {
    const CompletingScope completing(job);
    bool fromPending = false;
    const HRESULT result = CompletionResult(job, true, &fromPending);
    if (job->flags & JOB_F_BUSYOVERLAY) Job_EndBusy(job, FALSE);
    ShowJobError(job, result, fromPending);
    ReleaseBatchOf(job, SUCCEEDED(result));
  }
  Job_Free(job);
}

void Frame_OnJobNeedsGui(Job* job) {
  if (!IsAwaiting(job)) return;
  Splash_Close();
  if (job->procedure) {
    {
      const CompletingScope completing(job);
      job->result = job->procedure(job, JOB_PHASE_COMPLETE);
    }
    if (SUCCEEDED(job->result)) {
      {
        JobLock lock;
        if (g_manager) RemoveAwaiting(*g_manager, job);
      }
      const HRESULT requeued = JobManager_RequeueFirst(job);
      if (SUCCEEDED(requeued)) {
        JobManager_ReleaseWorker();
        return;
      }
      job->result = requeued;
      JobLock lock;
      if (g_manager) g_manager->awaitingGui.push_back(job);
    }
  }
  CompleteModalJob(job, false);
}

void Frame_OnModalJobDone(Job* job) {
  if (!IsAwaiting(job)) return;
  CompleteModalJob(job, true);
}

// A job that is running or waiting and is not the program's own bookkeeping.
bool HasUserWork() {
  JobLock lock;
  if (!g_manager) return false;
  auto user = [](const Job* job) { return !IsStopRecord(job) && !(job->flags & JOB_F_QUIET); };
  if (g_manager->running && user(g_manager->running)) return true;
  for (const Job* job : g_manager->runQueue) {
    if (user(job)) return true;
  }
  for (const Job* job : g_manager->holdQueue) {
    if (user(job)) return true;
  }
  return false;
}

}  // namespace

void JobManagerState_ForgetJob(Job* job) {
  JobLock lock;
  if (!g_manager) return;
  if (g_manager->running == job) g_manager->running = nullptr;
  RemoveAwaiting(*g_manager, job);
}

void IdleLoop_RunStep() {
  MSG msg;
  for (int i = 0; i < kMessagesPerStep && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void JobManager_RunUntilIdle() {
  while (QzJobQueue_PendingCount() > 0) {
    IdleLoop_RunStep();
    // No worker drains the kernel's queue while the waiter blocks: run its jobs here.
    if (QzJobQueue_RunPending(1) == 0) Sleep(1);
  }
  if (JobManager_IsStarted()) JobManager_WaitIdle(FALSE);
}

int JobManager_Start() {
  JobLock lock;
  if (g_manager) return 1;
  auto* m = new (std::nothrow) JobManagerData();
  if (!m) return 0;
  m->releaseEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m->wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m->stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (m->releaseEvent && m->wakeEvent && m->stopEvent) {
    m->thread = CreateThread(nullptr, 0, &WorkerProc, m, 0, &m->threadId);
  }
  if (!m->thread) {
    for (HANDLE h : {m->releaseEvent, m->wakeEvent, m->stopEvent}) {
      if (h) CloseHandle(h);
    }
    delete m;
    return 0;
  }
  SetThreadName(m->thread, L"ProgMan");
  g_manager = m;
  g_lastResult = S_OK;
  return 1;
}

BOOL JobManager_IsStarted() {
  JobLock lock;
  return g_manager != nullptr;
}

void JobManager_Stop() {
  JobManagerData* m = nullptr;
  {
    JobLock lock;
    m = g_manager;
    if (!m) return;
    m->cancelFlag = 1;
    if (Job* running = m->running) InterlockedOr(&running->flags, JOB_F_CANCELLED);
    if (Job* stop = static_cast<Job*>(App_AllocZeroed(sizeof(Job)))) {
      stop->state = JOB_STATE_STOP;
      m->runQueue.push_back(stop);
    } else {
      // No room for the stop record: drop the waiting jobs, the worker then idles.
      m->runQueue.clear();
    }
    SetEvent(m->stopEvent);
    SetEvent(m->wakeEvent);
  }
  // Without a stop record the worker only ends when the process does.
  WaitForSingleObject(m->thread, INFINITE);
  CloseHandle(m->thread);

  std::vector<Job*> left;
  {
    JobLock lock;
    StopTimer(*m);
    for (Job* job : m->holdQueue) left.push_back(job);
    for (Job* job : m->runQueue) left.push_back(job);
    for (Job* job : m->awaitingGui) left.push_back(job);
    m->holdQueue.clear();
    m->runQueue.clear();
    m->awaitingGui.clear();
    m->running = nullptr;
    g_manager = nullptr;
  }
  for (Job* job : left) {
    if (IsStopRecord(job)) {
      App_FreeZeroed(job);
      continue;
    }
    if (job->cleanup) job->cleanup(job);
    App_FreeZeroed(job);
  }
  CloseHandle(m->releaseEvent);
  CloseHandle(m->wakeEvent);
  CloseHandle(m->stopEvent);
  delete m;
}

void JobManager_SetFrameWindow(HWND frame) {
  JobLock lock;
  if (!g_manager) return;
  if (!frame) StopTimer(*g_manager);
  g_manager->frame = frame;
}

HWND JobManager_GetFrameWindow() {
  JobLock lock;
  return g_manager ? g_manager->frame : nullptr;
}

HRESULT JobManager_Queue(Job* job) {
  if (!job) return E_INVALIDARG;
  if (job->windowCallback && !(job->flags & JOB_F_MODAL)) InterlockedOr(&job->flags, JOB_F_MODAL);
  JobLock lock;
  if (!g_manager) return E_UNEXPECTED;
  JobManagerData& m = *g_manager;
  if (job->flags & JOB_F_MODAL) ++m.modalCount;
  if (job->flags & JOB_F_BUSYOVERLAY) {
    if (m.overlayCount++ == 0) {
      Frame_BeginBusy(nullptr);
      if (job->windowCallback) job->windowCallback(reinterpret_cast<JobManager*>(&m), job, JOB_WINDOW_START);
    }
  }
  if (job->flags & JOB_F_NEWBATCH) {
    ++m.batchCounter;
    if (m.holdFlag) JobManager_ReleaseHeld(FALSE);
  }
  job->batch = m.batchCounter;
  if (Job* running = m.running) {
    if (running->flags & JOB_F_SUPERSEDED) InterlockedOr(&running->flags, JOB_F_CANCELLED);
  }
  if (IsBatchHeld(m, job->batch)) {
    ++m.heldCount;
    m.holdQueue.push_back(job);
  } else {
    ++m.queuedCount;
    m.runQueue.push_back(job);
    SetEvent(m.wakeEvent);
  }
  StartTimer(m);
  return S_OK;
}

Job* JobManager_CancelCurrent() {
  JobLock lock;
  if (!g_manager) return nullptr;
  // Only a running job is cancelled: a flag left behind while the worker is
  // idle (Escape or a WM_CANCELMODE pumped while waiting) would cancel the
  // next job before it starts.
  Job* running = g_manager->running;
  if (running && !(running->flags & JOB_F_WORKWHOLE)) {
    g_manager->cancelFlag = 1;
    InterlockedOr(&running->flags, JOB_F_CANCELLED);
  }
  return running;
}

BOOL JobManager_CancelJob(Job* job) {
  JobLock lock;
  if (!g_manager || !job) return FALSE;
  JobManagerData& m = *g_manager;
  if (m.running == job) {
    // A modal job stays the running one until its end has been handled on the
    // GUI thread. Once its work has ended for good (not between two passes)
    // there is nothing left to cancel: a render's file is already whole, and
    // a cancel now would only report it as cancelled.
    const bool workEnded = (job->flags & JOB_F_WORKWHOLE) ||
                           (std::find(m.awaitingGui.begin(), m.awaitingGui.end(), job) != m.awaitingGui.end() &&
                            job->result != QZ_S_MEDIAMISSING);
    if (workEnded) return FALSE;
    m.cancelFlag = 1;
    InterlockedOr(&job->flags, JOB_F_CANCELLED);
    return TRUE;
  }
  const bool waiting = std::find(m.runQueue.begin(), m.runQueue.end(), job) != m.runQueue.end() ||
                       std::find(m.holdQueue.begin(), m.holdQueue.end(), job) != m.holdQueue.end();
  if (waiting) InterlockedOr(&job->flags, JOB_F_CANCELLED);
  return waiting ? TRUE : FALSE;
}

BOOL JobManager_IsCancelled() {
  JobLock lock;
  if (!g_manager) return FALSE;
  if (g_manager->cancelFlag) return TRUE;
  Job* running = g_manager->running;
  return running && (running->flags & JOB_F_CANCELLED);
}

BOOL JobManager_IsHolding() {
  JobLock lock;
  return g_manager && g_manager->holdFlag;
}

void JobManager_EndModal() {
  JobLock lock;
  if (g_manager) ClampDown(g_manager->modalCount);
}

BOOL JobManager_IsBusy() {
  JobLock lock;
  if (!g_manager) return FALSE;
  // Ended jobs count until the frame has completed them; without a frame
  // nobody does, and they wait for the stop.
  const bool completing = !g_manager->awaitingGui.empty() && g_manager->frame && IsWindow(g_manager->frame);
  return g_manager->running || g_manager->queuedCount > 0 || g_manager->holdFlag || !g_manager->runQueue.empty() ||
         completing;
}

int JobManager_GetStatus(Job** running, int* progress, DWORD* startTick, UINT* total, UINT* current, UINT* time,
                         HRESULT* lastResult) {
  JobLock lock;
  const JobManagerData empty;
  const JobManagerData& m = g_manager ? *g_manager : empty;
  const bool busy = m.running || m.queuedCount > 0 || m.holdFlag;
  if (running) *running = m.running;
  if (progress) *progress = m.progress;
  if (startTick) *startTick = m.startTick;
  if (lastResult) *lastResult = g_lastResult;
  // The held jobs count among the run's while they wait.
  if (total) *total = busy ? m.queuedCount + static_cast<UINT>(m.holdQueue.size()) : m.savedDoneCount;
  if (current) *current = busy ? m.doneCount : m.savedDoneCount;
  if (time) *time = busy ? m.totalTime : m.savedTotalTime;
  return busy ? 1 : 0;
}

void JobManager_SetJobValue(int value) {
  JobLock lock;
  if (g_manager) g_manager->progress = value;
}

int JobManager_GetExitCode() {
  JobLock lock;
  if (SUCCEEDED(g_lastResult)) return 0;
  return g_lastResult == QZ_E_CANCELLED ? 1 : 2;
}

void JobManager_RecordResult(Job*, HRESULT result) {
  JobLock lock;
  if (!g_manager) return;
  ++g_manager->doneCount;
  g_lastResult = result;
  g_manager->progress = 0;
}

HRESULT JobManager_RequeueFirst(Job* job) {
  JobLock lock;
  if (!g_manager || !job) return E_UNEXPECTED;
  g_manager->runQueue.push_front(job);
  SetEvent(g_manager->wakeEvent);
  StartTimer(*g_manager);
  return S_OK;
}

void JobManager_ReleaseWorker() {
  JobLock lock;
  if (g_manager) SetEvent(g_manager->releaseEvent);
}

void Job_EndBusy(Job* job, BOOL startNext) {
  JobLock lock;
  if (!g_manager) return;
  JobManagerData& m = *g_manager;
  ClampDown(m.overlayCount);
  if (job && job->windowCallback) job->windowCallback(reinterpret_cast<JobManager*>(&m), job, JOB_WINDOW_END);
  if (m.overlayCount == 0) {
    Frame_EndBusy(nullptr);
  } else if (startNext && !m.runQueue.empty()) {
    Job* next = m.runQueue.front();
    m.runQueue.pop_front();
    if (next->windowCallback) next->windowCallback(reinterpret_cast<JobManager*>(&m), next, JOB_WINDOW_START);
    m.runQueue.push_front(next);
  }
}

void JobManager_ReleaseHeld(BOOL resume) {
  JobLock lock;
  if (!g_manager) return;
  ReleaseBatches(*g_manager, resume, [](UINT) { return true; });
}

namespace {

// How deep the GUI thread is in JobManager_WaitIdle (GUI thread only).
int g_waitDepth = 0;

// A wait entered inside the GUI phase of jobs (g_completing; the job lock
// held): those jobs end only once it has, so they are not waited for; nor is
// a hold, which their end releases. While such a job keeps the worker
// waiting for its phase (a modal job, one that needs the GUI thread) the
// worker runs nothing else, and the jobs queued behind it are not waited for.
bool NestedWaitIsOver(const JobManagerData& m, BOOL modalOnly) {
  LONG modal = m.modalCount;
  for (const Job* job : g_completing) {
    if (job->flags & JOB_F_MODAL) --modal;
  }
  if (modal > 0) return false;
  if (modalOnly) return true;
  const bool frameCompletes = m.frame && IsWindow(m.frame);
  for (const Job* job : m.awaitingGui) {
    if (frameCompletes && !IsCompleting(job)) return false;
  }
  if (m.running && IsCompleting(m.running)) return true;
  return !m.running && m.queuedCount == 0 && m.runQueue.empty();
}

// Whether the wait of JobManager_WaitIdle is over; true without a manager.
bool WaitIsOver(BOOL modalOnly) {
  JobLock lock;
  if (!g_manager) return true;
  if (!g_completing.empty()) return NestedWaitIsOver(*g_manager, modalOnly);
  const bool jobsDone = modalOnly || !JobManager_IsBusy();
  return jobsDone && g_manager->modalCount <= 0;
}

// Escape in a wait cancels the job waited for: the running one, or, before the
// worker has taken it, the next to run (it then does not run).
void CancelWaitedFor() {
  JobLock lock;
  if (!g_manager) return;
  if (JobManager_CancelCurrent()) return;
  for (Job* job : g_manager->runQueue) {
    if (IsStopRecord(job)) break;
    InterlockedOr(&job->flags, JOB_F_CANCELLED);
    return;
  }
}

// Whether the wait takes this key when it is the next one: Escape, its cancel,
// and a key's release. Releases run no shortcut, and one left queued leaves
// its key held down for the thread (the Ctrl of a Ctrl+S that started the
// wait, still down in the menu a posted Alt+F opens before the release is
// taken, which then finds no item for the key typed).
bool WaitTakesKey(const MSG& key) {
  if (key.message == WM_KEYUP || key.message == WM_SYSKEYUP) return true;
  return key.message == WM_KEYDOWN && key.wParam == VK_ESCAPE;
}

// Whether a key press waits in the queue for the caller's loop.
bool KeyPressWaits() {
  MSG key;
  return PeekMessageW(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) && !WaitTakesKey(key);
}

// The next message the wait takes. Keys pressed are left queued for the
// caller's loop, which gives them to the frame's key translation once the wait
// is over (run here, a shortcut would be a plain key to the focused window,
// and its command lost); they stay in the order typed, with the modifier state
// they came with. Escape and releases are taken when they are the next key.
// While a key press waits, the mouse's input waits behind it too, so that
// the two run in the order given: taken now, a Ctrl+wheel turned after Ctrl
// was pressed would run before that press and find Ctrl up (the thread's key
// state follows the keys taken), and nudge nothing. The status bar's Cancel
// button still takes its clicks.
bool TakeMessage(MSG* msg) {
  MSG key;
  if (PeekMessageW(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) && WaitTakesKey(key) &&
      PeekMessageW(msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
    return true;
  if (!KeyPressWaits())
    return PeekMessageW(msg, nullptr, 0, WM_KEYFIRST - 1, PM_REMOVE) ||
           PeekMessageW(msg, nullptr, WM_KEYLAST + 1, 0xFFFFFFFF, PM_REMOVE);
  HWND cancel = StatusBar_GetCancelButton();
  if (cancel && PeekMessageW(msg, cancel, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) return true;
  static constexpr UINT kOtherThanInput[][2] = {{0, WM_NCMOUSEMOVE - 1},
                                                {WM_NCXBUTTONDBLCLK + 1, WM_KEYFIRST - 1},
                                                {WM_KEYLAST + 1, WM_MOUSEFIRST - 1},
                                                {WM_MOUSELAST + 1, 0xFFFFFFFF}};
  for (const auto& range : kOtherThanInput)
    if (PeekMessageW(msg, nullptr, range[0], range[1], PM_REMOVE)) return true;
  return false;
}

}  // namespace

BOOL JobManager_IsWaiting() { return g_waitDepth > 0 || !g_completing.empty(); }

void JobManager_WaitIdle(BOOL modalOnly) {
  if (!JobManager_IsStarted()) return;
  struct Depth {
    Depth() { ++g_waitDepth; }
    ~Depth() { --g_waitDepth; }
  } depth;
  for (;;) {
    if (WaitIsOver(modalOnly)) break;
    MSG msg;
    bool any = false;
    // Asked again after every message: once the job that was waited for has
    // completed, the rest of the queue (a close, a key) is left to the caller's
    // loop, after the caller has finished what it waited to do.
    while (!WaitIsOver(modalOnly) && TakeMessage(&msg)) {
      any = true;
      if (msg.message == WM_QUIT) {
        JobManager_CancelCurrent();
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) CancelWaitedFor();
      if (msg.message == WM_CANCELMODE) JobManager_CancelCurrent();
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Without a frame nobody completes the jobs: the queries above see them
    // run out on the worker alone. Keys left queued do not wake it, nor the
    // mouse's input waiting behind a key press.
    const DWORD held = QS_KEY | QS_HOTKEY | (KeyPressWaits() ? QS_MOUSE : 0);
    if (!any) MsgWaitForMultipleObjects(0, nullptr, FALSE, kJobTimerIntervalMs, QS_ALLINPUT & ~held);
  }
}

int JobManager_ConfirmShutdown() {
  if (!JobManager_IsBusy()) return 1;
  // Only the program's own bookkeeping is left: let it finish, nothing to ask.
  if (!HasUserWork()) {
    JobManager_WaitIdle(FALSE);
    return 1;
  }
  // Without a user interface nobody can answer: the close cancels the jobs.
  if (App_HasFlag(APPF_NO_WINDOW)) {
    JobManager_CancelCurrent();
    JobManager_WaitIdle(FALSE);
    return 1;
  }
  // A command line that ends the program has nobody to ask either: the work
  // it set going (an audio proxy of the media it opened) finishes first.
  if (App_HasFlag(APPF_EXIT_WHEN_DONE)) {
    JobManager_WaitIdle(FALSE);
    return 1;
  }
  Splash_Close();
  const int answer = App_AskQuestion(JobManager_GetFrameWindow(), IDS_CONFIRM_CANCEL_JOBS,
                                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer != IDYES) return 0;
  JobManager_CancelCurrent();
  JobManager_WaitIdle(FALSE);
  return 1;
}

HRESULT JobManager_CancelWithPrompt() { return JobManager_ConfirmShutdown() ? S_OK : QZ_E_CANCELLED; }

// The running job as it stands now. The timer asks again before each use:
// the calls between may take in messages sent from the worker (a modal job's
// completion among them, which frees the job), so a job named earlier may be
// gone.
Job* RunningJobNow() {
  JobLock lock;
  return g_manager ? g_manager->running : nullptr;
}

void JobManager_OnTimer() {
  int progress = 0;
  UINT total = 0, current = 0, time = 0;
  HRESULT last = S_OK;
  const int busy = JobManager_GetStatus(nullptr, &progress, nullptr, &total, &current, &time, &last);
  JobManagerData* m = g_manager;
  if (!m) return;

  wchar_t prefix[64] = {};
  if (busy && progress >= 0) {
    if (total <= 1) {
      QzCchPrintF(prefix, 64, 0, L"%d%%", progress);
    } else {
      QzCchPrintF(prefix, 64, 0, QzGetString(nullptr, IDS_JOB_TITLE_PROGRESS), progress, current + 1, total);
    }
  }
  {
    JobLock lock;
    lstrcpynW(m->titlePrefix, prefix, 64);
  }
  Frame_SetTitlePrefix(prefix);

  if (Job* running = RunningJobNow(); running && running->windowCallback) {
    running->windowCallback(reinterpret_cast<JobManager*>(m), running, JOB_WINDOW_TICK);
  }
  wchar_t text[341] = {};
  if (busy) {
    if (Job* running = RunningJobNow(); running && running->titleFormatter) running->titleFormatter(running, text, 341);
    StatusBar_ShowJob(TRUE, text);
    StatusBar_SetJobProgress(progress, current, total);
  } else {
    if (current != 0) {
      const UINT id = last == QZ_E_CANCELLED ? IDS_JOB_STATUS_CANCELLED
                      : FAILED(last)         ? IDS_JOB_STATUS_FAILED
                                             : IDS_JOB_STATUS_COMPLETE;
      wchar_t seconds[32];
      QzCchPrintF(seconds, 32, 0, L"%u.%03u s", time / 1000, time % 1000);
      QzCchPrintF(text, 341, 0, QzGetString(nullptr, id), seconds);
    }
    // The final text replaces the job's title only while the bar shows the job.
    if (StatusBar_IsJobShown()) StatusBar_ShowJob(FALSE, text);
    JobLock lock;
    StopTimer(*m);
  }
  {
    JobLock lock;
    lstrcpynW(m->statusText, text, 341);
  }
  // Last, once the running job is no longer used: the notify window is
  // another process's, and while this thread waits for its answer it takes
  // the messages sent to it, a modal job's end from the worker among them,
  // which frees that job.
  HWND notify = NotifyWindow_Get();
  if (notify && total != 0) {
    const DWORD now = GetTickCount();
    const DWORD elapsed = now - m->lastNotifyTick;
    if (elapsed >= NotifyWindow_Timeout() || static_cast<LONG>(elapsed) < 0 || m->lastNotifyTick == 0) {
      m->lastNotifyTick = now;
      const uint32_t report = (current * 100u + static_cast<uint32_t>(progress < 0 ? 0 : progress)) / total;
      NotifyWindow_SendData(m->frame, NOTIFY_JOB_PROGRESS, &report, sizeof(report));
    }
  }
}

const wchar_t* JobManager_TitlePrefix() {
  JobLock lock;
  return g_manager ? g_manager->titlePrefix : L"";
}

const wchar_t* JobManager_StatusText() {
  JobLock lock;
  return g_manager ? g_manager->statusText : L"";
}

BOOL JobManager_HandleFrameMessage(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (result) *result = 0;
  Job* job = reinterpret_cast<Job*>(lParam);
  switch (message) {
    case FRAME_MSG_JOB_DONE:
      Frame_OnJobDone(job);
      return TRUE;
    case FRAME_MSG_JOB_NEEDS_GUI:
      Frame_OnJobNeedsGui(job);
      return TRUE;
    case FRAME_MSG_MODAL_JOB_DONE:
      Frame_OnModalJobDone(job);
      return TRUE;
    case FRAME_MSG_JOBS_IDLE:
      JobManager_OnTimer();
      return TRUE;
    case FRAME_MSG_START_JOB_TIMER: {
      JobLock lock;
      if (g_manager && g_manager->frame == frame) StartTimer(*g_manager);
      return TRUE;
    }
    case WM_TIMER:
      if (wParam != FRAME_TIMER_JOBS) return FALSE;
      JobManager_OnTimer();
      return TRUE;
  }
  return FALSE;
}
