/*
 * Runs a bounded first-in, first-out queue on one worker: Queue appends under the lock, and Run
 * takes the front item and prepares it with the lock released. Each queued item owns one stream
 * reference, given up by whoever takes it out: Run, Queue when full, or Stop.
 */
#include "video/sources/sourcepreparer.h"

#include <new>

#include "kernel/fileio/qzreadinterfaces.h"
#include "video/sources/mediaframeread.h"

CSourcePreparer::CSourcePreparer() {
  InitializeCriticalSection(&lock_);
  InitializeConditionVariable(&work_);
  InitializeConditionVariable(&idle_);
}

CSourcePreparer::~CSourcePreparer() {
  Stop();
  DeleteCriticalSection(&lock_);
}

HRESULT CSourcePreparer::Start() {
  if (thread_) return S_OK;
  quit_ = false;
  thread_ = CreateThread(nullptr, 0, &CSourcePreparer::ThreadProc, this, 0, nullptr);
  return thread_ ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

void CSourcePreparer::Stop() {
  if (!thread_) return;
  EnterCriticalSection(&lock_);
  quit_ = true;
  WakeAllConditionVariable(&work_);
  LeaveCriticalSection(&lock_);
  // Waited for without the lock, because Run must take it again to see quit_ and end.
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
  EnterCriticalSection(&lock_);
  std::deque<Item> left;
  left.swap(items_);
  LeaveCriticalSection(&lock_);
  for (Item& item : left) item.stream->Release();
}

void CSourcePreparer::Queue(IQzReadVideoStream* stream, int64_t frame, int64_t dueIn) {
  if (!stream || frame < 0) return;
  IQzReadVideoStream* dropped = nullptr;
  EnterCriticalSection(&lock_);
  // Also true without a running thread, so the item is refused just like a duplicate.
  bool queued = !thread_ || quit_;
  for (const Item& item : items_)
    if (item.stream == stream && item.frame == frame) queued = true;
  if (!queued) {
    try {
      if (items_.size() >= kSourcePreparerQueue) {
        dropped = items_.front().stream;
        items_.pop_front();
      }
      items_.push_back({stream, frame, dueIn});
      // Taken after the push, so a push that throws leaves no stray reference; the lock keeps Run
      // from popping the item in between.
      stream->AddRef();
      WakeConditionVariable(&work_);
    } catch (const std::bad_alloc&) {
    }
  }
  LeaveCriticalSection(&lock_);
  if (dropped) dropped->Release();
}

void CSourcePreparer::WaitIdle() {
  EnterCriticalSection(&lock_);
  while (thread_ && !quit_ && (busy_ || !items_.empty())) SleepConditionVariableCS(&idle_, &lock_, INFINITE);
  LeaveCriticalSection(&lock_);
}

DWORD WINAPI CSourcePreparer::ThreadProc(void* self) {
  static_cast<CSourcePreparer*>(self)->Run();
  return 0;
}

void CSourcePreparer::Run() {
  EnterCriticalSection(&lock_);
  for (;;) {
    while (!quit_ && items_.empty()) {
      // Reached only with the queue empty, so busy_ stays set from one item to the next.
      busy_ = false;
      WakeAllConditionVariable(&idle_);
      SleepConditionVariableCS(&work_, &lock_, INFINITE);
    }
    // Tested before an item is taken, so what is still queued stays for Stop to release.
    if (quit_) break;
    const Item item = items_.front();
    items_.pop_front();
    busy_ = true;
    LeaveCriticalSection(&lock_);
    MediaStream_PrepareFrame(item.stream, item.frame, item.dueIn);
    item.stream->Release();
    EnterCriticalSection(&lock_);
  }
  busy_ = false;
  WakeAllConditionVariable(&idle_);
  LeaveCriticalSection(&lock_);
}
