/*
 * Runs read-ahead passes one at a time on a thread of its own, fed through a single pending place
 * under one lock. Post fills that place and wakes the thread, which copies the pass out, runs it
 * unlocked and signals idle for Sync once none waits.
 */
#include "audio/engine/prerollthread.h"

#include <new>

PrerollThread::PrerollThread(PrerollPassRoutine routine, void* context) : routine_(routine), context_(context) {}

HRESULT PrerollThread::Create(PrerollPassRoutine routine, void* context, PrerollThread** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!routine) return E_INVALIDARG;
  auto* self = new (std::nothrow) PrerollThread(routine, context);
  if (!self) return E_OUTOFMEMORY;
  self->thread_ = CreateThread(nullptr, 0, &ThreadProc, self, 0, nullptr);
  if (!self->thread_) {
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    delete self;
    return FAILED(hr) ? hr : E_FAIL;
  }
  *out = self;
  return S_OK;
}

PrerollThread::~PrerollThread() {
  // Create deletes an object whose thread did not start, and then there is nothing to wait for.
  if (!thread_) return;
  AcquireSRWLockExclusive(&lock_);
  quit_ = true;
  ReleaseSRWLockExclusive(&lock_);
  WakeConditionVariable(&wake_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
}

void PrerollThread::Post(const PrerollPass& pass) {
  AcquireSRWLockExclusive(&lock_);
  // With A running, posting B and then C drops B: two passes run, one is replaced.
  if (havePending_) ++passesReplaced_;
  pending_ = pass;
  havePending_ = true;
  ReleaseSRWLockExclusive(&lock_);
  WakeConditionVariable(&wake_);
}

int32_t PrerollThread::PassesRun() const {
  AcquireSRWLockShared(&lock_);
  const int32_t n = passesRun_;
  ReleaseSRWLockShared(&lock_);
  return n;
}

int32_t PrerollThread::PassesReplaced() const {
  AcquireSRWLockShared(&lock_);
  const int32_t n = passesReplaced_;
  ReleaseSRWLockShared(&lock_);
  return n;
}

void PrerollThread::Sync() {
  // Must not be reached from the routine itself: running_ stays set until that returns.
  AcquireSRWLockExclusive(&lock_);
  while (havePending_ || running_) SleepConditionVariableSRW(&idle_, &lock_, INFINITE, 0);
  ReleaseSRWLockExclusive(&lock_);
}

DWORD WINAPI PrerollThread::ThreadProc(void* param) {
  auto* self = static_cast<PrerollThread*>(param);
  AcquireSRWLockExclusive(&self->lock_);
  for (;;) {
    while (!self->havePending_ && !self->quit_) SleepConditionVariableSRW(&self->wake_, &self->lock_, INFINITE, 0);
    if (!self->havePending_) break;  // asked to end with nothing left
    // Copied, since a Post during the run overwrites pending_.
    const PrerollPass pass = self->pending_;
    self->havePending_ = false;
    self->running_ = true;
    ReleaseSRWLockExclusive(&self->lock_);
    self->routine_(self->context_, pass);
    AcquireSRWLockExclusive(&self->lock_);
    self->running_ = false;
    ++self->passesRun_;
    if (!self->havePending_) WakeAllConditionVariable(&self->idle_);
  }
  ReleaseSRWLockExclusive(&self->lock_);
  // The object still exists here, because the destructor waits for this thread to end.
  WakeAllConditionVariable(&self->idle_);
  return 0;
}
