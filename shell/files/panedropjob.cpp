/*
 * Takes dropped files through two waits: a job, whose completion shows that its turn in the queue
 * has come, and then a timer that holds off until the job manager is idle. One heap-allocated
 * Delivery moves from the job's data to g_due and on to the timer callback. The pane and its
 * handler are looked up by kind only at the hand-over, so no window handle is kept meanwhile.
 */
#include "shell/files/panedropjob.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "interchange/open/openlist.h"
#include "shell/app/framecontext.h"
#include "shell/app/shellstrings.h"
#include "shell/docking/dockmanager.h"
#include "shell/docking/dockwindow.h"
#include "shell/files/filedrop.h"
#include "shell/jobs/jobmanager.h"

namespace {

constexpr LONG kPaneDropJobFlags = JOB_F_MODAL | JOB_F_SUBJECTPATH;
constexpr UINT kHandOverRetryMs = 50;  // how soon a hand-over kept back by pending jobs is tried again

struct Delivery {
  int kind = 0;
  OpenList list;
  POINT screen{};
  int mode = DROP_MODE_DROP_LEFT;
};

struct PaneDropJobData {
  // Owned by the job until the completion phase moves it to g_due; null from then on.
  Delivery* delivery;
};

// Deliveries whose job has completed, waiting for the job manager to be idle.
std::vector<std::unique_ptr<Delivery>> g_due;
UINT_PTR g_timer = 0;

void ArmHandOver(UINT ms);

void CALLBACK HandOver(HWND, UINT, UINT_PTR timer, DWORD) {
  // A Windows timer repeats until it is killed. g_timer has to be zero before ArmHandOver is
  // called again, since that does nothing while a timer is set.
  KillTimer(nullptr, timer);
  g_timer = 0;
  if (JobManager_IsBusy()) {
    ArmHandOver(kHandOverRetryMs);
    return;
  }
  // The list is emptied before any handler runs, so a delivery that arrives during the loop goes
  // into g_due and does not disturb the iteration.
  std::vector<std::unique_ptr<Delivery>> due = std::exchange(g_due, {});
  FrameContext* context = Frame_GetContext();
  for (const std::unique_ptr<Delivery>& d : due) {
    DockWindow* pane = context && context->docks ? DockManager_FindKind(context->docks, d->kind) : nullptr;
    PANEDROPHANDLER handler = FileDrop_PaneHandler(d->kind);
    if (pane && pane->window && handler) handler(pane->window, &d->list, d->screen.x, d->screen.y, d->mode);
  }
}

void ArmHandOver(UINT ms) {
  // One timer serves all waiting deliveries. Having no window, it fires through the message loop
  // of the thread that set it, so even a delay of 0 runs after the job's completion has returned.
  if (!g_timer) g_timer = SetTimer(nullptr, 0, ms, &HandOver);
}

HRESULT PaneDropJobProc(Job* job, int phase) {
  if (phase == JOB_PHASE_RUN) return S_OK;
  // Discarded (the load before it failed) or cancelled: the files go with it.
  if (job->flags & JOB_F_CANCELLED) return S_FALSE;
  auto* data = Job_Data<PaneDropJobData>(job);
  try {
    // If the vector cannot grow, this throws before a unique_ptr exists, and the job's data still
    // owns the delivery.
    g_due.emplace_back(data->delivery);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;  // the cleanup frees it
  }
  // Without this the cleanup would delete a delivery that g_due now owns.
  data->delivery = nullptr;
  ArmHandOver(0);
  return S_OK;
}

void PaneDropJobCleanup(Job* job) {
  auto* data = Job_Data<PaneDropJobData>(job);
  delete data->delivery;
  data->delivery = nullptr;
}

}  // namespace

HRESULT PaneDropJob_Queue(int kind, const OpenList& rest, POINT screen, int mode) {
  if (!JobManager_IsStarted()) return E_UNEXPECTED;
  if (rest.entries.empty()) return E_INVALIDARG;
  auto* delivery = new (std::nothrow) Delivery;
  if (!delivery) return E_OUTOFMEMORY;
  try {
    delivery->list.entries = rest.entries;
  } catch (const std::bad_alloc&) {
    delete delivery;
    return E_OUTOFMEMORY;
  }
  delivery->kind = kind;
  delivery->screen = screen;
  delivery->mode = mode;
  Job* job = Job_Alloc(sizeof(Job) + kJobSubjectPathLength * sizeof(wchar_t) + sizeof(PaneDropJobData));
  if (!job) {
    delete delivery;
    return E_OUTOFMEMORY;
  }
  job->flags = kPaneDropJobFlags;
  job->procedure = &PaneDropJobProc;
  job->cleanup = &PaneDropJobCleanup;
  job->titleStringId = IDS_JOB_OPENING_FILE;
  lstrcpynW(Job_SubjectPath(job), rest.entries.front().path, kJobSubjectPathLength);
  Job_Data<PaneDropJobData>(job)->delivery = delivery;
  const HRESULT queued = JobManager_Queue(job);
  if (FAILED(queued)) Job_Free(job);
  return queued;
}
