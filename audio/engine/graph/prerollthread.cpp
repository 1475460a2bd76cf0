/*
 * Runs a handler's callbacks on one worker thread, fed by a message queue that callers fill. The
 * queue, the counters and the read-ahead state share lock_, which the worker lets go around each
 * handler call so that callers can go on queueing. After a Run message the worker keeps its pass
 * and revisits it at each strobe until the handler reports nothing left or another message
 * arrives.
 */
#include "audio/engine/graph/prerollthread.h"

#include <new>

#include "framework/threads.h"

HRESULT PrerollThread::Create(PrerollHandler* handler, int32_t strobeMs, PrerollThread** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!handler) return E_INVALIDARG;
  // A strobe of at least 1 ms keeps the timed wait from returning at once and spinning.
  auto* self = new (std::nothrow) PrerollThread(handler, strobeMs > 0 ? strobeMs : 1);
  if (!self) return E_OUTOFMEMORY;
  // The thread may be running before thread_ is assigned, so Loop must not depend on it.
  self->thread_ = CreateThread(nullptr, 0, &ThreadProc, self, 0, &self->threadId_);
  if (!self->thread_) {
    // The error is read before the delete, which could change it.
    const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    delete self;
    return FAILED(hr) ? hr : E_FAIL;
  }
  *out = self;
  return S_OK;
}

// quit_ is looked at only once the queue is empty, so waiting messages are still handled unless a
// Quit message ends the loop first. The handler must outlive this call, and the worker must not
// make it, since it would wait for itself.
PrerollThread::~PrerollThread() {
  if (!thread_) return;
  AcquireSRWLockExclusive(&lock_);
  quit_ = true;
  ReleaseSRWLockExclusive(&lock_);
  WakeConditionVariable(&wake_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
}

bool PrerollThread::Enqueue(const Queued& item) {
  AcquireSRWLockExclusive(&lock_);
  bool queued = true;
  // An exception must not leave here with the lock held.
  try {
    queue_.push_back(item);
  } catch (const std::bad_alloc&) {
    queued = false;  // nothing is sent
  }
  ReleaseSRWLockExclusive(&lock_);
  if (queued) WakeConditionVariable(&wake_);
  return queued;
}

// Only the tail may be replaced, which keeps passes in order with other messages: after Run A,
// Sync, Run B, a new pass C replaces B and leaves A alone. A Run with a waiting sender is never
// replaced.
void PrerollThread::Post(const PrerollPass& pass) {
  AcquireSRWLockExclusive(&lock_);
  // A pass still waiting in the queue's tail is only replaced.
  if (!queue_.empty() && queue_.back().message.type == PrerollMessageType::Run && !queue_.back().handled) {
    queue_.back().message.pass = pass;
    ++passesReplaced_;
    ReleaseSRWLockExclusive(&lock_);
    return;
  }
  // The lock is not recursive, so it is let go before Enqueue takes it again.
  ReleaseSRWLockExclusive(&lock_);
  PrerollMessage message = {};
  message.type = PrerollMessageType::Run;
  message.pass = pass;
  Enqueue({message, nullptr, nullptr, nullptr});
}

void PrerollThread::PostUnwaited(const PrerollMessage& message) {
  if (message.type == PrerollMessageType::Run) return Post(message.pass);
  Enqueue({message, nullptr, nullptr, nullptr});
}

// The queue holds pointers to this call's locals, so it must not return before the answer. Called
// from the handler, it would wait for its own thread for ever.
bool PrerollThread::Send(PrerollMessage& message) {
  bool handled = false;
  // The sender waits on its own variable: the answer wakes it alone, not
  // every thread with a message in the queue.
  CONDITION_VARIABLE answered = CONDITION_VARIABLE_INIT;
  if (!Enqueue({message, &message, &handled, &answered})) return false;
  AcquireSRWLockExclusive(&lock_);
  while (!handled) SleepConditionVariableSRW(&answered, &lock_, INFINITE, 0);
  ReleaseSRWLockExclusive(&lock_);
  return true;
}

void PrerollThread::Sync() {
  PrerollMessage message = {};
  message.type = PrerollMessageType::Sync;
  Send(message);
}

// The counter comes by reference so that it is read under the lock, not when the argument is
// passed.
int32_t PrerollThread::Read(const int32_t& counter) const {
  AcquireSRWLockShared(&lock_);
  const int32_t n = counter;
  ReleaseSRWLockShared(&lock_);
  return n;
}

int32_t PrerollThread::PassesRun() const { return Read(passesRun_); }
int32_t PrerollThread::PassesReplaced() const { return Read(passesReplaced_); }
int32_t PrerollThread::Revisits() const { return Read(revisits_); }

bool PrerollThread::ReadAheadInProgress() const {
  AcquireSRWLockShared(&lock_);
  const bool busy = inProgress_;
  ReleaseSRWLockShared(&lock_);
  return busy;
}

DWORD WINAPI PrerollThread::ThreadProc(void* param) {
  // An exception on it is reported under its name.
  Thread_SetName("AsyncPreroll");
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  static_cast<PrerollThread*>(param)->Loop();
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

void PrerollThread::Loop() {
  AcquireSRWLockExclusive(&lock_);
  for (;;) {
    if (queue_.empty()) {
      if (quit_) break;
      if (!inProgress_) {
        SleepConditionVariableSRW(&wake_, &lock_, INFINITE, 0);
        continue;
      }
      // A read-ahead in progress: its pass is visited again at each strobe
      // that brings no message.
      const bool woke = SleepConditionVariableSRW(&wake_, &lock_, DWORD(strobeMs_), 0) != 0;
      // The state may have changed during the wait, so only a plain timeout with the read-ahead
      // still in progress leads to a revisit.
      if (woke || !queue_.empty() || quit_ || !inProgress_) continue;
      const PrerollPass pass = kept_;
      ++revisits_;
      ReleaseSRWLockExclusive(&lock_);
      const bool waiting = handler_->Revisit(pass);
      AcquireSRWLockExclusive(&lock_);
      inProgress_ = waiting;
      continue;
    }
    Queued item = queue_.front();
    queue_.pop_front();
    const PrerollMessageType type = item.message.type;
    inProgress_ = false;  // a new message ends the read-ahead in progress
    ReleaseSRWLockExclusive(&lock_);
    // Sync does no work of its own: its answer shows that everything queued ahead of it has been
    // handled.
    if (type != PrerollMessageType::Sync && type != PrerollMessageType::Quit) handler_->Handle(item.message);
    AcquireSRWLockExclusive(&lock_);
    // Only a Run starts the strobes again; after any other message, even a Sync, revisits stay off
    // until the next pass.
    if (type == PrerollMessageType::Run) {
      ++passesRun_;
      inProgress_ = true;
      kept_ = item.message.pass;
    }
    // The answer is copied before the flag is set, because a sender that sees the flag may return
    // and take its message with it.
    if (item.answer) *item.answer = item.message;
    if (item.handled) {
      *item.handled = true;
      WakeConditionVariable(item.answered);  // the sender cannot leave before the lock is let go
    }
    if (type == PrerollMessageType::Quit) break;
  }
  ReleaseSRWLockExclusive(&lock_);
}
