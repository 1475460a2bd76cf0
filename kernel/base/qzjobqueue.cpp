/*
 * Holds posted jobs in a first-in, first-out queue under a lock and runs them on whichever thread
 * calls QzJobQueue_RunPending. The queue does not own a job's context: it only hands the pointer
 * to the function.
 */
#include "kernel/base/qzjobqueue.h"

#include <atomic>
#include <deque>
#include <new>

namespace {

struct Job {
  UINT title;
  QZJOBPROC run;
  void* context;
};

SRWLOCK g_lock = SRWLOCK_INIT;
std::deque<Job>* g_jobs;  // created on first post, never freed
std::atomic<LONG> g_running{0};
std::atomic<LONG> g_currentTitle{0};

}  // namespace

HRESULT QzJobQueue_Post(UINT titleId, QZJOBPROC run, void* context) {
  if (!run) return E_INVALIDARG;
  AcquireSRWLockExclusive(&g_lock);
  HRESULT hr = S_OK;
  if (!g_jobs) g_jobs = new (std::nothrow) std::deque<Job>();
  if (!g_jobs) {
    hr = E_OUTOFMEMORY;
  } else {
    try {
      // Growing the deque can throw; the catch keeps the exception from skipping the unlock below.
      g_jobs->push_back(Job{titleId, run, context});
    } catch (...) {
      hr = E_OUTOFMEMORY;
    }
  }
  ReleaseSRWLockExclusive(&g_lock);
  return hr;
}

int QzJobQueue_PendingCount() {
  AcquireSRWLockShared(&g_lock);
  int count = g_jobs ? static_cast<int>(g_jobs->size()) : 0;
  ReleaseSRWLockShared(&g_lock);
  return count + static_cast<int>(g_running.load());
}

int QzJobQueue_RunPending(int limit) {
  int ran = 0;
  while (limit <= 0 || ran < limit) {
    AcquireSRWLockExclusive(&g_lock);
    if (!g_jobs || g_jobs->empty()) {
      ReleaseSRWLockExclusive(&g_lock);
      break;
    }
    Job job = g_jobs->front();
    g_jobs->pop_front();
    // Raised before the lock is released, so a job just taken off the queue is never missing from
    // the pending count.
    ++g_running;
    ReleaseSRWLockExclusive(&g_lock);
    g_currentTitle.store(static_cast<LONG>(job.title));
    // Runs outside the lock, so a job may itself post jobs; the loop then picks those up if the
    // limit allows.
    job.run(job.context);
    g_currentTitle.store(0);
    --g_running;
    ++ran;
  }
  return ran;
}

UINT QzJobQueue_CurrentTitle() { return static_cast<UINT>(g_currentTitle.load()); }
