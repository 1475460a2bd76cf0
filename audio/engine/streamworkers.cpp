#include "audio/engine/streamworkers.h"

#include <objbase.h>

#include <new>
#include <vector>

#include <algorithm>

namespace {

struct Worker {
  StreamWorkerPool* pool = nullptr;
  int32_t index = 0;
  ConverterPool* converters = nullptr;
  HANDLE thread = nullptr;
};

}  // namespace

// Passes are handed to the threads through a condition variable rather than
// events: waking and waiting on one stays inside the process, where an event
// costs a round trip to the system (under Wine, to its server) per thread and
// pass, which made more workers slower than one.
struct StreamWorkerPool {
  std::vector<Worker> workers;
  CRITICAL_SECTION lock;
  CONDITION_VARIABLE wake;      // a new pass or the quit
  CONDITION_VARIABLE passDone;  // the last thread left the pass
  bool lockMade = false;
  // The pass being run.
  StreamWorkerJob job = nullptr;
  void* context = nullptr;
  int32_t items = 0;
  uint32_t pass = 0;          // counts passes; a thread runs each pass once
  LONG wanted = 0;            // threads asked to join the pass
  volatile LONG next = 0;     // the next item to take
  LONG running = 0;           // threads still in the pass (under the lock)
  std::vector<HRESULT> results;
  bool quit = false;
};

namespace {

void TakeItems(StreamWorkerPool* pool, ConverterPool* converters) {
  for (;;) {
    const LONG item = InterlockedIncrement(&pool->next) - 1;
    if (item >= pool->items) return;
    pool->results[size_t(item)] = pool->job(pool->context, item, converters);
  }
}

DWORD WINAPI WorkerThread(void* param) {
  Worker* w = static_cast<Worker*>(param);
  StreamWorkerPool* pool = w->pool;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  uint32_t seen = 0;
  EnterCriticalSection(&pool->lock);
  for (;;) {
    // Threads numbered above the pass's wanted count sit the pass out.
    while (!pool->quit && (pool->pass == seen || w->index > pool->wanted)) {
      if (pool->pass != seen) seen = pool->pass;
      SleepConditionVariableCS(&pool->wake, &pool->lock, INFINITE);
    }
    if (pool->quit) break;
    seen = pool->pass;
    LeaveCriticalSection(&pool->lock);
    TakeItems(pool, w->converters);
    EnterCriticalSection(&pool->lock);
    if (--pool->running == 0) WakeConditionVariable(&pool->passDone);
  }
  LeaveCriticalSection(&pool->lock);
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

int32_t DefaultWorkerCount() {
  SYSTEM_INFO info = {};
  GetSystemInfo(&info);
  return std::min<int32_t>(int32_t(info.dwNumberOfProcessors) + 1, STREAMWORKERS_MAX_WORKERS);
}

}  // namespace

HRESULT StreamWorkerPool_Create(int32_t workers, StreamWorkerPool** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (workers == 0) workers = DefaultWorkerCount();
  if (workers < 1 || workers > STREAMWORKERS_MAX_WORKERS) return E_INVALIDARG;
  auto* pool = new (std::nothrow) StreamWorkerPool;
  if (!pool) return E_OUTOFMEMORY;
  InitializeCriticalSection(&pool->lock);
  InitializeConditionVariable(&pool->wake);
  InitializeConditionVariable(&pool->passDone);
  pool->lockMade = true;
  StreamWorkerPool* made = pool;
  HRESULT hr = S_OK;
  try {
    pool->workers.resize(size_t(workers));
  } catch (...) {
    hr = E_OUTOFMEMORY;
  }
  for (int32_t i = 0; SUCCEEDED(hr) && i < workers; ++i) {
    Worker& w = pool->workers[size_t(i)];
    w.pool = pool;
    w.index = i;
    hr = ConverterPool_Create(&w.converters);
    if (FAILED(hr) || i == 0) continue;
    w.thread = CreateThread(nullptr, 0, WorkerThread, &w, 0, nullptr);
    if (!w.thread) hr = HRESULT_FROM_WIN32(GetLastError());
  }
  if (FAILED(hr)) {
    StreamWorkerPool_Destroy(&made);
    return hr;
  }
  *out = pool;
  return S_OK;
}

void StreamWorkerPool_Destroy(StreamWorkerPool** pool) {
  if (!pool || !*pool) return;
  StreamWorkerPool* p = *pool;
  *pool = nullptr;
  EnterCriticalSection(&p->lock);
  p->quit = true;
  WakeAllConditionVariable(&p->wake);
  LeaveCriticalSection(&p->lock);
  for (Worker& w : p->workers) {
    if (w.thread) {
      WaitForSingleObject(w.thread, INFINITE);
      CloseHandle(w.thread);
    }
    if (w.converters) ConverterPool_Destroy(w.converters);
  }
  if (p->lockMade) DeleteCriticalSection(&p->lock);
  delete p;
}

int32_t StreamWorkerPool_GetWorkerCount(const StreamWorkerPool* pool) {
  return pool ? int32_t(pool->workers.size()) : 0;
}

ConverterPool* StreamWorkerPool_GetFirstConverterPool(const StreamWorkerPool* pool) {
  return pool && !pool->workers.empty() ? pool->workers[0].converters : nullptr;
}

HRESULT StreamWorkerPool_Run(StreamWorkerPool* pool, int32_t items, StreamWorkerJob job, void* context) {
  if (!pool || !job || items < 0) return E_INVALIDARG;
  if (items == 0) return S_OK;
  try {
    pool->results.assign(size_t(items), S_OK);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  // Threads beyond the item count would find nothing to take.
  const LONG threads = LONG(std::min<size_t>(pool->workers.size() - 1, size_t(items - 1)));
  pool->job = job;
  pool->context = context;
  pool->items = items;
  pool->next = 0;
  if (threads > 0) {
    EnterCriticalSection(&pool->lock);
    pool->wanted = threads;
    pool->running = threads;
    ++pool->pass;
    WakeAllConditionVariable(&pool->wake);
    LeaveCriticalSection(&pool->lock);
  }
  TakeItems(pool, pool->workers[0].converters);
  if (threads > 0) {
    EnterCriticalSection(&pool->lock);
    while (pool->running > 0) SleepConditionVariableCS(&pool->passDone, &pool->lock, INFINITE);
    LeaveCriticalSection(&pool->lock);
  }
  for (HRESULT hr : pool->results)
    if (FAILED(hr)) return hr;
  return S_OK;
}
