#include "audio/engine/graph/streamworkers.h"

#include <objbase.h>

#include <atomic>
#include <new>
#include <vector>

#include <algorithm>

#include "audio/engine/graph/enginehost.h"
#include "audio/engine/graph/trackrender.h"
#include "audio/engine/graph/workertrace.h"
#include "kernel/base/qzcpu.h"
#include "kernel/mixer/qzmixerloop.h"

namespace {

// Each thread sleeps on its own condition variable: a wake of one touches
// no other thread's wait (under Wine the waits of one variable share a spin
// lock, which a wake of all of them held through one system call per thread
// while the woken ones spun on it), and a pass wakes only the threads it wants.
struct alignas(64) Worker {
  StreamWorkerPool* pool = nullptr;
  int32_t index = 0;
  ConverterPool* converters = nullptr;
  HANDLE thread = nullptr;
  CONDITION_VARIABLE wake;  // a new pass, ahead work or the quit
  bool asleep = false;      // waits on `wake` (under the pool's lock)
};

}  // namespace

// Passes are handed to the threads through condition variables rather than
// events: waking and waiting on one stays inside the process, where an event
// costs a round trip to the system (under Wine, to its server) per thread and
// pass, which made more workers slower than one.
//
// A pass ends when its last item is done, not when every thread woken for it
// has come and gone: on a busy machine a woken thread may wait for a
// processor longer than the whole pass takes the others, and a pass that
// waited for it would run at the pace of the slowest-scheduled thread. A
// thread that comes late finds every item taken and sleeps again.
struct StreamWorkerPool {
  std::vector<Worker> workers;
  CRITICAL_SECTION lock;
  CONDITION_VARIABLE passDone;  // the pass's last item is done
  bool lockMade = false;
  // The pass being run; set before the pass is published in `claim`.
  StreamWorkerJob job = nullptr;
  void* context = nullptr;
  std::vector<HRESULT> results;
  // The pass's number, its item count and the next item to take, in one
  // word, so that an item is only ever taken in the pass it belongs to.
  std::atomic<uint64_t> claim{0};
  std::atomic<int32_t> done{0};  // items of the pass finished
  uint32_t pass = 0;          // counts passes (under the lock); a thread joins each once
  LONG wanted = 0;            // threads asked to join the pass
  bool quit = false;
  // Rendering ahead (under the lock): the job, a count of wakes (a thread
  // that found nothing sleeps until it moves) and the threads inside the job.
  StreamWorkerAheadJob ahead = nullptr;
  void* aheadContext = nullptr;
  uint64_t aheadWakes = 0;
  int32_t inAhead = 0;
  CONDITION_VARIABLE aheadLeft;  // the last thread left the job
  // The loop record and whether it changed (under the lock).
  QzTransportLoop loop = {};
  bool loopChanged = false;
  WorkerTrace* trace = nullptr;
  // The start in force (under the lock).
  int32_t state = STREAMWORKERS_STOPPED;
  bool started = false;
  int64_t startPosition = 0;
};

namespace {

constexpr uint32_t kItemBits = 16;
constexpr uint64_t kItemMask = (uint64_t(1) << kItemBits) - 1;

uint64_t ClaimWord(uint32_t pass, uint32_t items, uint32_t next) {
  return (uint64_t(pass) << 32) | (uint64_t(items) << kItemBits) | next;
}

// Takes the items of the pass published in `claim` until none is left.
void TakeItems(StreamWorkerPool* pool, ConverterPool* converters) {
  uint64_t c = pool->claim.load(std::memory_order_acquire);
  for (;;) {
    const uint32_t items = uint32_t((c >> kItemBits) & kItemMask), next = uint32_t(c & kItemMask);
    if (next >= items) return;
    if (!pool->claim.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    // The item is ours: the pass cannot end (nor the next one be set up) before it is done.
    pool->results[next] = pool->job(pool->context, int32_t(next), converters);
    if (pool->done.fetch_add(1, std::memory_order_acq_rel) + 1 == int32_t(items)) {
      EnterCriticalSection(&pool->lock);
      WakeConditionVariable(&pool->passDone);
      LeaveCriticalSection(&pool->lock);
    }
    c = pool->claim.load(std::memory_order_acquire);
  }
}

DWORD WINAPI WorkerThread(void* param) {
  Worker* w = static_cast<Worker*>(param);
  StreamWorkerPool* pool = w->pool;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  uint32_t seen = 0;
  uint64_t idleAt = ~uint64_t(0);  // the wake count at which the ahead job last found nothing
  EnterCriticalSection(&pool->lock);
  for (;;) {
    // Threads numbered above the pass's wanted count sit the pass out.
    const auto passWaits = [&] { return pool->pass != seen && w->index <= pool->wanted; };
    const auto aheadWaits = [&] { return pool->ahead && pool->aheadWakes != idleAt; };
    while (!pool->quit && !passWaits() && !aheadWaits()) {
      if (pool->pass != seen) seen = pool->pass;
      w->asleep = true;
      SleepConditionVariableCS(&w->wake, &pool->lock, INFINITE);
      w->asleep = false;
    }
    if (pool->quit) break;
    if (passWaits()) {
      seen = pool->pass;
      LeaveCriticalSection(&pool->lock);
      TakeItems(pool, w->converters);
      EnterCriticalSection(&pool->lock);
      continue;
    }
    const StreamWorkerAheadJob job = pool->ahead;
    void* context = pool->aheadContext;
    const uint64_t wakes = pool->aheadWakes;
    ++pool->inAhead;
    LeaveCriticalSection(&pool->lock);
    const bool worked = job(context, w->converters);
    EnterCriticalSection(&pool->lock);
    if (--pool->inAhead == 0) WakeAllConditionVariable(&pool->aheadLeft);
    if (!worked) idleAt = wakes;
  }
  LeaveCriticalSection(&pool->lock);
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

// Under the pool's lock: the sleeping threads numbered first to last are
// marked woken and listed, to be woken once the lock is left (a woken thread
// would only wait for it).
struct Wakes {
  CONDITION_VARIABLE* list[STREAMWORKERS_MAX_WORKERS];
  int32_t count = 0;
};
void MarkWakes(StreamWorkerPool* pool, size_t first, size_t last, Wakes* wakes) {
  for (size_t i = first; i <= last && i < pool->workers.size(); ++i) {
    Worker& w = pool->workers[i];
    if (!w.asleep) continue;
    w.asleep = false;  // one wake is enough: it looks at the pool's state when it has the lock
    wakes->list[wakes->count++] = &w.wake;
  }
}
// Outside the lock: the listed threads wake (each variable lives as long as the pool).
void Ring(const Wakes& wakes) {
  for (int32_t i = 0; i < wakes.count; ++i) WakeConditionVariable(wakes.list[i]);
}

// The processors the process may run on (its affinity), not all the machine has.
int32_t ProcessorCount() { return std::max<int32_t>(1, int32_t(QzGetProcessorCount())); }

// The number of the `index`-th processor the process may run on (counting round
// its affinity mask), so an ideal processor is never one the process cannot use.
DWORD AllowedProcessor(int32_t index) {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || !process) return DWORD(index);
  const int32_t allowed = __builtin_popcountll(static_cast<unsigned long long>(process));
  int32_t left = index % allowed;
  for (DWORD bit = 0; bit < sizeof(DWORD_PTR) * 8; ++bit) {
    if (!(process & (DWORD_PTR(1) << bit))) continue;
    if (left-- == 0) return bit;
  }
  return 0;
}

int32_t DefaultWorkerCount() {
  return StreamWorkerPool_CountFor(ProcessorCount(), CQZTavroInterface::GetTrackRenderThreadDelta(),
                                   CQZTavroInterface::IsTrackRenderThreadEnabled() != 0);
}

// A worker's thread as the preferences ask when the pool is made: above
// normal priority, and worker i ideally on processor i mod P. Neither is
// needed for the thread to work, so a refusal leaves it as it is.
void TuneWorkerThread(HANDLE thread, int32_t index) {
  if (CQZTavroInterface::IsTrackBufferPriorityBoosted()) SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL);
  if (CQZTavroInterface::IsTrackRenderAffinitySet()) SetThreadIdealProcessor(thread, AllowedProcessor(index));
}

}  // namespace

int32_t StreamWorkerPool_CountFor(int32_t processors, int32_t threadDelta, bool threadsEnabled) {
  constexpr int32_t kFewest = 2;
  if (!threadsEnabled) return 1;
  const int64_t wanted = int64_t(std::max(processors, 1)) + 1 + threadDelta;
  return int32_t(std::clamp<int64_t>(wanted, kFewest, STREAMWORKERS_MAX_WORKERS));
}

HRESULT StreamWorkerPool_Create(int32_t workers, StreamWorkerPool** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (workers == 0) workers = DefaultWorkerCount();
  if (workers < 1 || workers > STREAMWORKERS_MAX_WORKERS) return E_INVALIDARG;
  auto* pool = new (std::nothrow) StreamWorkerPool;
  if (!pool) return E_OUTOFMEMORY;
  // A provider the system refuses only leaves the events unwritten.
  pool->trace = WorkerTrace_Register();
  InitializeCriticalSection(&pool->lock);
  InitializeConditionVariable(&pool->passDone);
  InitializeConditionVariable(&pool->aheadLeft);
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
    InitializeConditionVariable(&w.wake);
    hr = ConverterPool_Create(&w.converters);
    if (FAILED(hr) || i == 0) continue;
    w.thread = CreateThread(nullptr, 0, WorkerThread, &w, 0, nullptr);
    if (!w.thread) hr = HRESULT_FROM_WIN32(GetLastError());
    else TuneWorkerThread(w.thread, i);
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
  Wakes wakes;
  EnterCriticalSection(&p->lock);
  p->quit = true;
  MarkWakes(p, 0, p->workers.size(), &wakes);
  LeaveCriticalSection(&p->lock);
  Ring(wakes);
  for (Worker& w : p->workers) {
    if (w.thread) {
      WaitForSingleObject(w.thread, INFINITE);
      CloseHandle(w.thread);
    }
    if (w.converters) ConverterPool_Destroy(w.converters);
  }
  if (p->lockMade) DeleteCriticalSection(&p->lock);
  WorkerTrace_Unregister(p->trace);
  delete p;
}

int32_t StreamWorkerPool_GetWorkerCount(const StreamWorkerPool* pool) {
  return pool ? int32_t(pool->workers.size()) : 0;
}

HANDLE StreamWorkerPool_GetWorkerThread(const StreamWorkerPool* pool, int32_t index) {
  if (!pool || index < 0 || index >= int32_t(pool->workers.size())) return nullptr;
  return pool->workers[size_t(index)].thread;
}

ConverterPool* StreamWorkerPool_GetFirstConverterPool(const StreamWorkerPool* pool) {
  return pool && !pool->workers.empty() ? pool->workers[0].converters : nullptr;
}

HRESULT StreamWorkerPool_Run(StreamWorkerPool* pool, int32_t items, StreamWorkerJob job, void* context) {
  if (!pool || !job || items < 0 || uint64_t(items) > kItemMask) return E_INVALIDARG;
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
  pool->done.store(0, std::memory_order_relaxed);
  Wakes wakes;
  EnterCriticalSection(&pool->lock);
  ++pool->pass;
  pool->claim.store(ClaimWord(pool->pass, uint32_t(items), 0), std::memory_order_release);
  if (threads > 0) {
    pool->wanted = threads;
    MarkWakes(pool, 1, size_t(threads), &wakes);
  }
  LeaveCriticalSection(&pool->lock);
  Ring(wakes);
  TakeItems(pool, pool->workers[0].converters);
  if (pool->done.load(std::memory_order_acquire) < items) {
    EnterCriticalSection(&pool->lock);
    while (pool->done.load(std::memory_order_acquire) < items)
      SleepConditionVariableCS(&pool->passDone, &pool->lock, INFINITE);
    LeaveCriticalSection(&pool->lock);
  }
  for (HRESULT hr : pool->results)
    if (FAILED(hr)) return hr;
  return S_OK;
}

bool StreamWorkerPool_IsThreaded(const StreamWorkerPool* pool) { return pool && pool->workers.size() > 1; }

HRESULT StreamWorkerPool_StartAhead(StreamWorkerPool* pool, StreamWorkerAheadJob job, void* context) {
  if (!pool || !job) return E_INVALIDARG;
  if (!StreamWorkerPool_IsThreaded(pool)) return S_FALSE;
  Wakes wakes;
  EnterCriticalSection(&pool->lock);
  pool->ahead = job;
  pool->aheadContext = context;
  ++pool->aheadWakes;
  MarkWakes(pool, 1, pool->workers.size(), &wakes);
  LeaveCriticalSection(&pool->lock);
  Ring(wakes);
  return S_OK;
}

void StreamWorkerPool_WakeAhead(StreamWorkerPool* pool) {
  if (!StreamWorkerPool_IsThreaded(pool)) return;
  Wakes wakes;
  EnterCriticalSection(&pool->lock);
  if (pool->ahead) {
    ++pool->aheadWakes;
    MarkWakes(pool, 1, pool->workers.size(), &wakes);
  }
  LeaveCriticalSection(&pool->lock);
  Ring(wakes);
}

void StreamWorkerPool_StopAhead(StreamWorkerPool* pool) {
  if (!StreamWorkerPool_IsThreaded(pool)) return;
  EnterCriticalSection(&pool->lock);
  pool->ahead = nullptr;
  pool->aheadContext = nullptr;
  while (pool->inAhead > 0) SleepConditionVariableCS(&pool->aheadLeft, &pool->lock, INFINITE);
  LeaveCriticalSection(&pool->lock);
}

void StreamWorkerPool_SetLoop(StreamWorkerPool* pool, const QzTransportLoop* loop) {
  if (!pool) return;
  EnterCriticalSection(&pool->lock);
  pool->loop = loop ? *loop : QzTransportLoop{};
  LeaveCriticalSection(&pool->lock);
}

bool StreamWorkerPool_GetLoopRecord(const StreamWorkerPool* pool, QzTransportLoop* loop) {
  if (!pool || !loop) return false;
  auto* p = const_cast<StreamWorkerPool*>(pool);
  EnterCriticalSection(&p->lock);
  *loop = p->loop;
  LeaveCriticalSection(&p->lock);
  return true;
}

void StreamWorkerPool_SetLoopChanged(StreamWorkerPool* pool) {
  if (!pool) return;
  EnterCriticalSection(&pool->lock);
  pool->loopChanged = true;
  LeaveCriticalSection(&pool->lock);
}

bool StreamWorkerPool_TakeLoopChange(StreamWorkerPool* pool, QzTransportLoop* loop) {
  if (!pool) return false;
  EnterCriticalSection(&pool->lock);
  const bool changed = pool->loopChanged;
  pool->loopChanged = false;
  if (loop) *loop = pool->loop;
  LeaveCriticalSection(&pool->lock);
  return changed;
}

int64_t StreamWorker_ApplyLoopChange(const QzTransportLoop* loop, uint32_t rate, int64_t playStart, int64_t timeline,
                                     int64_t distance) {
  int64_t position = timeline;
  while (distance > 0) {
    QZMixer_AdjustforLoop(loop, rate, playStart, &position, 0);
    int64_t piece = distance;
    QZMixer_BoundbyLoop(loop, rate, playStart, position, &piece, 0);
    if (piece <= 0) break;
    position += piece;
    distance -= piece;
  }
  // A walk that ends on the loop's end stands at its start.
  QZMixer_AdjustforLoop(loop, rate, playStart, &position, 0);
  return position;
}

WorkerTrace* StreamWorkerPool_GetTrace(const StreamWorkerPool* pool) { return pool ? pool->trace : nullptr; }

HRESULT StreamWorkerPool_StartMonitoring(StreamWorkerPool* pool, int64_t start) {
  if (!pool) return E_POINTER;
  EnterCriticalSection(&pool->lock);
  pool->state = STREAMWORKERS_MONITORING;
  pool->started = true;
  pool->startPosition = start;
  LeaveCriticalSection(&pool->lock);
  return S_OK;
}

void StreamWorkerPool_EndMonitoring(StreamWorkerPool* pool) {
  if (!pool) return;
  EnterCriticalSection(&pool->lock);
  if (pool->started && pool->state == STREAMWORKERS_MONITORING) pool->started = false;
  LeaveCriticalSection(&pool->lock);
}

int32_t StreamWorkerPool_GetState(const StreamWorkerPool* pool, bool* started, int64_t* start) {
  if (!pool) return STREAMWORKERS_STOPPED;
  auto* p = const_cast<StreamWorkerPool*>(pool);
  EnterCriticalSection(&p->lock);
  const int32_t state = p->state;
  if (started) *started = p->started;
  if (start) *start = p->startPosition;
  LeaveCriticalSection(&p->lock);
  return state;
}

HRESULT StreamWorkerPool_PullMonitorTrack(StreamWorkerPool* pool, TrackRenderer* track, int64_t position,
                                          int32_t frames, float* out) {
  if (!pool || !track || !out) return E_POINTER;
  bool started = false;
  if (StreamWorkerPool_GetState(pool, &started, nullptr) != STREAMWORKERS_MONITORING || !started)
    return E_UNEXPECTED;
  return track->RenderMonitorChunk(StreamWorkerPool_GetFirstConverterPool(pool), position, frames, out);
}
