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
  HANDLE wake = nullptr;  // auto-reset: a pass or the quit is waiting
};

}  // namespace

struct StreamWorkerPool {
  std::vector<Worker> workers;
  // The pass being run.
  StreamWorkerJob job = nullptr;
  void* context = nullptr;
  int32_t items = 0;
  volatile LONG next = 0;     // the next item to take
  volatile LONG running = 0;  // threads still in the pass
  std::vector<HRESULT> results;
  HANDLE passDone = nullptr;  // auto-reset: the last thread left the pass
  volatile LONG quit = 0;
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
  for (;;) {
    WaitForSingleObject(w->wake, INFINITE);
    if (pool->quit) break;
    TakeItems(pool, w->converters);
    if (InterlockedDecrement(&pool->running) == 0) SetEvent(pool->passDone);
  }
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
  StreamWorkerPool* made = pool;
  HRESULT hr = S_OK;
  pool->passDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!pool->passDone) hr = HRESULT_FROM_WIN32(GetLastError());
  if (SUCCEEDED(hr)) {
    try {
      pool->workers.resize(size_t(workers));
    } catch (...) {
      hr = E_OUTOFMEMORY;
    }
  }
  for (int32_t i = 0; SUCCEEDED(hr) && i < workers; ++i) {
    Worker& w = pool->workers[size_t(i)];
    w.pool = pool;
    w.index = i;
    hr = ConverterPool_Create(&w.converters);
    if (FAILED(hr) || i == 0) continue;
    w.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (w.wake) w.thread = CreateThread(nullptr, 0, WorkerThread, &w, 0, nullptr);
    if (!w.wake || !w.thread) hr = HRESULT_FROM_WIN32(GetLastError());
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
  p->quit = 1;
  for (Worker& w : p->workers)
    if (w.thread) SetEvent(w.wake);
  for (Worker& w : p->workers) {
    if (w.thread) {
      WaitForSingleObject(w.thread, INFINITE);
      CloseHandle(w.thread);
    }
    if (w.wake) CloseHandle(w.wake);
    if (w.converters) ConverterPool_Destroy(w.converters);
  }
  if (p->passDone) CloseHandle(p->passDone);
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
  pool->job = job;
  pool->context = context;
  pool->items = items;
  pool->next = 0;
  // Threads beyond the item count would find nothing to take.
  const LONG threads = LONG(std::min<size_t>(pool->workers.size() - 1, size_t(items - 1)));
  pool->running = threads;
  for (LONG i = 1; i <= threads; ++i) SetEvent(pool->workers[size_t(i)].wake);
  TakeItems(pool, pool->workers[0].converters);
  if (threads > 0) WaitForSingleObject(pool->passDone, INFINITE);
  for (HRESULT hr : pool->results)
    if (FAILED(hr)) return hr;
  return S_OK;
}
