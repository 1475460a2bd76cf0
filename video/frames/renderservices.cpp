/*
 * Renders queued frames on background threads and hands each outcome to whoever asks for its key.
 * QueueRender turns a request into a job in pending_, TakeJob moves it to running_, RenderLoop
 * renders it with the monitor released, and DeliverJob puts the outcome in the pool and in
 * delivered_, where FindFrame picks it up. A job carries one key reference and one renderer use
 * along this path, so code that drops a job must give back both. The helpers at the top let
 * renderers start media reads and source preparation by walking a sub-frame's tree.
 */
#include "video/frames/renderservices.h"

#include <objbase.h>
#include <omp.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/threads.h"
#include "kernel/base/qzcpu.h"
#include "video/layers/compositingnode.h"
#include "video/layers/eventlayer.h"
#include "video/buffers/imagebuffer.h"
#include "video/sources/mediareadstate.h"
#include "video/buffers/imagebufferpool.h"
#include "video/sources/clipboardstream.h"
#include "video/sources/readerservice.h"
#include "video/compositing/framescenebuilder.h"
#include "video/compositing/renderer.h"
#include "video/compositing/rendererrecords.h"
#include "video/sha1hash.h"
#include "video/sources/sourcepreparer.h"
#include "video/compositing/subframecomposite.h"
#include "video/layers/trackframe.h"
#include "video/videomonitor.h"

namespace {

CVideoServices* g_services = nullptr;

constexpr int32_t kPlaceholderPixelType = 28;
constexpr int32_t kPlaceholderSide = 4;
// Frames delivered by render threads stay until picked up, up to this many
// pending (the preference "Video Cache max expected" replaces it when applied).
constexpr uint64_t kDefaultPickupLimit = 16;
// Delivered frames held for their requesters; the oldest goes beyond this.
constexpr size_t kMaxDelivered = 24;

struct PrefetchWalk {
  CRenderer* renderer;
  CReadPlaces* places;
  bool threadsFillProcessors;
};

// Hands the media reads of every event layer in the tree to the renderer's
// prefetch readers, in the order the frames are queued.
HRESULT PrefetchNode(CompositingNode* node, void* context, intptr_t) {
  const auto* walk = static_cast<const PrefetchWalk*>(context);
  CRenderer* renderer = walk->renderer;
  if (!node->record) return S_OK;
  for (EventLayerRecord* source : node->record->sources) {
    if (!source) continue;
    for (MediaReadState& state : source->readers) {
      if (!state.stream || (walk->places && walk->places->OnRenderThread(state, walk->threadsFillProcessors)))
        continue;
      // Filled in when unset, so a state that already has a pool or reader service keeps it; the
      // test below then starts a prefetch just for states bound to this renderer's own service.
      if (!state.pool) state.pool = renderer->GetImagePool();
      if (!state.readers) state.readers = renderer->GetReaderService();
      if (state.readers == renderer->GetReaderService() && state.readers) MediaReadState_StartPrefetch(&state);
    }
  }
  return S_OK;
}

void PrefetchRecord(CRenderer* renderer, void* r) {
  auto* record = static_cast<SubFrameRecord*>(r);
  if (!record->root || !renderer->GetReaderService()) return;
  CVideoServices* services = GetVideoServices();
  // The thread answer is read once per record, so all layers of one tree are judged alike even if
  // the count changes during the walk. With no services, places is null and no layer is held back
  // for the render thread.
  PrefetchWalk walk{renderer, services ? services->GetReadPlaces() : nullptr,
                    services && services->ThreadsFillProcessors()};
  int32_t counter = 0;
  CompositingNode_WalkPostOrder(record->root, PrefetchNode, &walk, 0, FALSE, &counter);
}

// Asks the media stream of every event layer in the tree to make the frame
// it will read quick to read (the first frame of an event about to start).
// The streams are asked on the services' preparing thread.
HRESULT PrepareNode(CompositingNode* node, void* context, intptr_t dueIn) {
  auto* preparer = static_cast<CSourcePreparer*>(context);
  if (!node->record) return S_OK;
  for (EventLayerRecord* source : node->record->sources) {
    if (!source) continue;
    // The count is tested before requests[0] is read, since a state may hold a stream and no
    // requests.
    for (MediaReadState& state : source->readers)
      if (state.stream && state.count > 0) preparer->Queue(state.stream, state.requests[0].params.frameIndex, dueIn);
  }
  return S_OK;
}

void PrepareRecord(CRenderer*, void* r, int64_t dueIn) {
  auto* record = static_cast<SubFrameRecord*>(r);
  CVideoServices* services = GetVideoServices();
  CSourcePreparer* preparer = services ? services->GetSourcePreparer() : nullptr;
  // After Shutdown the services object can still exist without a preparer; there is then nothing
  // to queue on.
  if (!record->root || !preparer) return;
  int32_t counter = 0;
  CompositingNode_WalkPostOrder(record->root, PrepareNode, preparer, static_cast<intptr_t>(dueIn), FALSE, &counter);
}

// Built on the first call and kept for the rest of the program, because InitWithOps stores the
// table's address, not a copy.
const RendererSubFrameOps& EngineOps() {
  static const RendererSubFrameOps ops = [] {
    RendererSubFrameOps made =
        RendererOps_ForSubFrameRecords(SubFrame_RenderForRenderer, PrefetchRecord, SubFrame_AllEffectsThreadSafe);
    made.Prepare = PrepareRecord;
    return made;
  }();
  return ops;
}

int32_t ProcessorCount() {
  return static_cast<int32_t>(QzGetProcessorCount());
}

// A null key matches nothing, not even another null, so a job or frame without a key cannot be
// found by one.
bool SameKey(IHash* a, IHash* b) { return a && b && a->Compare(b) == 0; }

// The program's clipboard picture for the sub-frame builder.
IQzReadVideoStream* ServicesClipboardStream() {
  // Looked up at each call, so the installed callback answers null once the global object is gone
  // or shut down.
  CVideoServices* services = GetVideoServices();
  return services ? services->GetClipboardStream() : nullptr;
}

}  // namespace

CVideoServices::CVideoServices() = default;

CVideoServices::~CVideoServices() { Shutdown(); }

HRESULT CVideoServices::Init() {
  const HRESULT hr = InitWithOps(&EngineOps());
  if (SUCCEEDED(hr)) FrameSceneBuilder_InstallClipboardSource(ServicesClipboardStream);
  return hr;
}

// Builds in order of need: the readers take the pool, and render threads need the monitor. A step
// runs only if those before it succeeded, so hr keeps the first failure and a single Shutdown,
// which accepts members still null, clears up.
HRESULT CVideoServices::InitWithOps(const RendererSubFrameOps* ops) {
  if (!ops) return E_INVALIDARG;
  ops_ = ops;
  HRESULT hr = S_OK;
  pool_ = CImageBufferPool::Create();
  readers_ = pool_ ? new (std::nothrow) CReaderService() : nullptr;
  if (!readers_) hr = E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) hr = readers_->Init(pool_);
  if (SUCCEEDED(hr)) hr = readers_->StartThreads();
  if (SUCCEEDED(hr)) {
    preparer_ = new (std::nothrow) CSourcePreparer();
    hr = preparer_ ? preparer_->Start() : E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) {
    monitor_ = new (std::nothrow) VideoMonitor(kLockRankVideoServices);
    if (!monitor_) hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) {
    try {
      pending_.reserve(64);
      // At most one job runs per thread, so this room lets TakeJob add to running_ without
      // allocating. pending_ may still grow past its 64.
      running_.reserve(kMaxRenderThreads);
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
  }
  if (FAILED(hr)) {
    Shutdown();
    return hr;
  }
  // Without a clipboard stream the split view shows the frame with its effects bypassed instead.
  if (FAILED(VideoClipboardStream_Create(TRUE, &clipboard_))) clipboard_ = nullptr;
  // With 8 processors the limit is 8; with 32 it stays at 16.
  pool_->SetPickupLimit(std::min<uint64_t>(kDefaultPickupLimit, static_cast<uint64_t>(ProcessorCount())));
  // Comes last, as the new thread uses the monitor and pool at once.
  SetThreadCount(1);
  return S_OK;
}

IQzReadVideoStream* CVideoServices::GetClipboardStream() {
  if (clipboard_) clipboard_->AddRef();
  return clipboard_;
}

// Keeps the per-track size a unless c threads of that size would exceed the total b, which is then
// shared out: a=10, b=60, c=8 gives 60/8 = 7, while b=100 leaves 10. c is held to at least 1, so
// the division is defined.
void CVideoServices::SetTrackCacheSize(int32_t a, int32_t b, int32_t c) {
  c = std::min(c, ProcessorCount());
  if (c <= 0) c = 1;
  const int32_t size = b < a * c ? b / c : a;
  if (!monitor_) return;
  VideoMonitorScope lock(*monitor_);
  trackCacheSize_ = size;
}

// The maximum wins over the minimum: 8 processors with minimum 2 and maximum 4 give 4 threads, and
// a maximum of 0 gives none.
void CVideoServices::ConfigureThreads(int32_t minimum, int32_t maximum) {
  SetThreadCount(std::min(std::max(ProcessorCount(), minimum), maximum));
}

bool CVideoServices::ThreadsFillProcessors() const {
  // Exchanging 0 for 0 never changes the value; it is an atomic read, and the cast is there
  // because the call takes a non-const pointer.
  return InterlockedCompareExchange(const_cast<volatile LONG*>(&threadsFillProcessors_), 0, 0) != 0;
}

int32_t CVideoServices::GetThreadCount() {
  if (!monitor_) return 0;
  VideoMonitorScope lock(*monitor_);
  return threadCount_;
}

// Works in two phases: under the monitor it marks surplus threads or starts new ones, then it
// joins the marked ones with the monitor released. A lowered count therefore returns only after
// the renders in progress on those threads have finished.
void CVideoServices::SetThreadCount(int32_t n) {
  if (!monitor_) return;
  n = std::clamp(n, 0, kMaxRenderThreads);
  bool marked = false;
  {
    VideoMonitorScope lock(*monitor_);
    int running = 0;
    for (const ThreadSlot& s : slots_)
      if (s.thread) ++running;
    if (n < running) {
      int toMark = running - n;
      for (ThreadSlot& s : slots_) {
        if (toMark == 0) break;
        // Slots already marked by an earlier call are passed over, so a thread is not counted
        // twice towards toMark.
        if (s.thread && !s.joining) {
          InterlockedExchange(&s.stop, 1);
          s.joining = 1;
          --toMark;
          marked = true;
        }
      }
    } else if (n > running) {
      for (int i = 0; i < kMaxRenderThreads && running < n; ++i) {
        ThreadSlot& s = slots_[i];
        if (s.thread) continue;
        // The fields are set before CreateThread because the thread reads its slot as soon as it
        // runs.
        s.owner = this;
        s.stop = 0;
        s.joining = 0;
        s.index = i;
        s.thread = CreateThread(nullptr, 0, &CVideoServices::RenderThreadProc, &s, 0, nullptr);
        if (s.thread) ++running;
      }
    }
    if (running > 0 && n == 0) {
      // Nobody will render these jobs now. The broadcast after it makes threads waiting in
      // FindFrame look again, find no job and answer kFrameNotFound.
      CancelPendingJobs();
      monitor_->Broadcast();
      WakeIdleThreads(true);
    } else if (marked) {
      monitor_->Broadcast();
      WakeIdleThreads(true);
    }
    threadCount_ = n;
    InterlockedExchange(&threadsFillProcessors_, n >= ProcessorCount() ? 1 : 0);
  }
  if (!marked) return;
  for (ThreadSlot& s : slots_) {
    if (!s.joining || !s.thread) continue;
    // Waiting with the monitor held would deadlock: the thread needs it to deliver its last frame
    // and to see its stop mark.
    WaitForSingleObject(s.thread, INFINITE);
    CloseHandle(s.thread);
    VideoMonitorScope lock(*monitor_);
    s = ThreadSlot{};
  }
}

// Called holding the monitor, while the pool still exists. Jobs in running_ are left alone; their
// own threads deliver them.
void CVideoServices::CancelPendingJobs() {
  while (!delivered_.empty()) DropDelivered(delivered_.size() - 1);
  for (Job& job : pending_) {
    if (job.key) job.key->Release();
    AddRendererUse(job.renderer, -1);
  }
  pending_.clear();
}

DWORD WINAPI CVideoServices::RenderThreadProc(void* argument) {
  auto* slot = static_cast<ThreadSlot*>(argument);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  slot->owner->RenderLoop(slot);
  // Balances a successful CoInitializeEx only, as COM requires.
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

void CVideoServices::RenderLoop(ThreadSlot* slot) {
  // Named so that a debugger, or a plug-in that asks, tells the pool's threads apart.
  Thread_SetName(kRenderThreadName);
  {
    // The threads share the processors: each one's pixel kernels get its share.
    VideoMonitorScope lock(*monitor_);
    // 16 processors over 4 threads give 4 each; 8 over 16 are held to 1. SetThreadCount starts
    // threads inside the monitor, so a new thread reads the updated count here. The share is set
    // once, and threads already running keep theirs when the count changes.
    omp_set_num_threads(std::max(1, ProcessorCount() / std::max(1, threadCount_)));
  }
  for (;;) {
    Job job{};
    for (;;) {
      LONG seen = 0;
      {
        VideoMonitorScope lock(*monitor_);
        // Tested before taking a job, so a marked thread finishes the job it has and starts no
        // other.
        if (slot->stop) return;
        if (TakeJob(slot->index, &job)) break;
        // Read in the same hold of the monitor that found no job: anything queued afterwards
        // changes the counter, and WaitForQueuedJob returns at once instead of missing the wake.
        seen = jobsQueued_;
      }
      WaitForQueuedJob(seen);
    }
    job.frame = nullptr;
    // Runs without the monitor, so other threads can queue and find frames meanwhile. The use
    // added by QueueRender keeps AcquireRenderer from lending this renderer to someone else.
    job.result = job.renderer->RenderFrame(&job.frame, job.request, 1);
    VideoMonitorScope lock(*monitor_);
    DeliverJob(job);
  }
}

// An idle render thread sleeps on its own condition, apart from the
// monitor's: a delivered frame wakes the threads waiting for frames, not the
// render threads with nothing to do, and a queued job wakes one of these.
void CVideoServices::WaitForQueuedJob(LONG seen) {
  AcquireSRWLockExclusive(&idleLock_);
  while (jobsQueued_ == seen) SleepConditionVariableSRW(&jobQueued_, &idleLock_, INFINITE, 0);
  ReleaseSRWLockExclusive(&idleLock_);
}

void CVideoServices::WakeIdleThreads(bool all) {
  // The counter changes under idleLock_, so a thread cannot compare it, miss the change and then
  // fall asleep after the wake.
  AcquireSRWLockExclusive(&idleLock_);
  ++jobsQueued_;
  ReleaseSRWLockExclusive(&idleLock_);
  if (all)
    WakeAllConditionVariable(&jobQueued_);
  else
    WakeConditionVariable(&jobQueued_);
}

// Takes the oldest job this thread may run; jobs bound to another slot are skipped and keep their
// place. Needs the monitor held.
bool CVideoServices::TakeJob(int32_t slot, Job* out) {
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i].threadSlot >= 0 && pending_[i].threadSlot != slot) continue;
    try {
      // Added to running_ before it leaves pending_, so a failed allocation leaves the job queued
      // and not lost.
      running_.push_back(pending_[i]);
    } catch (const std::bad_alloc&) {
      return false;
    }
    *out = pending_[i];
    pending_.erase(pending_.begin() + static_cast<ptrdiff_t>(i));
    return true;
  }
  return false;
}

void CVideoServices::DeliverJob(Job& job) {
  auto it = std::find_if(running_.begin(), running_.end(), [&](const Job& j) { return j.renderer == job.renderer; });
  CImageBuffer* frame = job.frame;
  if (!frame) {
    // A render without a picture still needs a buffer to carry its result, so a small zeroed one
    // is tagged with the failure code for FindFrame to report.
    frame = pool_->Acquire(kPlaceholderSide, kPlaceholderSide, kPlaceholderPixelType, 0.0, 0);
    if (frame) {
      if (BYTE* pixels = frame->GetData(0))
        std::memset(pixels, 0, static_cast<size_t>(frame->GetStride(0)) * kPlaceholderSide);
    }
  }
  if (frame) frame = pool_->Tag(frame, job.key, job.result, 1, 0);
  if (frame) {
    // Held here until its requester picks it up: a pool class without a
    // cache budget would otherwise give the frame's buffer away first.
    try {
      delivered_.push_back(Delivered{job.key, frame, job.result});
      // The key reference and the held use of the frame now belong to delivered_; clearing both
      // variables keeps the releases below from giving them back twice.
      job.key = nullptr;
      frame = nullptr;
    } catch (const std::bad_alloc&) {
    }
    if (delivered_.size() > kMaxDelivered) DropDelivered(0);
  }
  if (frame) pool_->Release(frame);
  if (job.key) job.key->Release();
  // May bring the uses to 0, which clears the renderer's lists and frees its slot.
  AddRendererUse(job.renderer, -1);
  if (it != running_.end()) running_.erase(it);
  monitor_->Broadcast();
}

// Releases what the entry still owns; a null frame means its use has already gone to a requester.
// Later entries move down, so indexes found earlier no longer hold.
void CVideoServices::DropDelivered(size_t index) {
  Delivered& d = delivered_[index];
  if (d.key) d.key->Release();
  if (d.frame) pool_->Release(d.frame);
  delivered_.erase(delivered_.begin() + static_cast<ptrdiff_t>(index));
}

int CVideoServices::FindDelivered(IHash* key) const {
  for (size_t i = 0; i < delivered_.size(); ++i)
    if (SameKey(delivered_[i].key, key)) return static_cast<int>(i);
  return -1;
}

bool CVideoServices::HasJobWithKey(IHash* key) const {
  for (const Job& j : running_)
    if (SameKey(j.key, key)) return true;
  for (const Job& j : pending_)
    if (SameKey(j.key, key)) return true;
  return false;
}

// A queued or running job settles the question first, then a held frame, then the pool's cache. A
// frame whose stored result is a failure counts as needing a render, so it can be tried again.
bool CVideoServices::NeedsRenderLocked(IHash* key) {
  if (HasJobWithKey(key)) return false;
  const int d = FindDelivered(key);
  if (d >= 0) return delivered_[static_cast<size_t>(d)].result != S_OK;
  HRESULT code = S_OK;
  return !pool_->IsCached(key, &code) || code != S_OK;
}

void CVideoServices::QueueRender(CRenderer* renderer, const VideoFrameRequest& request) {
  if (!monitor_ || !renderer) return;
  VideoMonitorScope lock(*monitor_);
  if (threadCount_ <= 0) return;
  IHash* key = renderer->GetFrameKey(request);
  if (!key) return;
  if (!NeedsRenderLocked(key)) {
    key->Release();
    return;
  }
  try {
    // The reference from GetFrameKey passes to the job, which is why the key is released on the
    // other ways out but not on success.
    pending_.push_back(Job{renderer, request, key, -1, nullptr, S_OK});
  } catch (const std::bad_alloc&) {
    key->Release();
    return;
  }
  // Done inside the monitor, so reads are handed over in the order jobs enter pending_. The use
  // added next is also in time, since no render thread can take the job until the monitor is
  // released.
  renderer->PrefetchSources(request);
  AddRendererUse(renderer, 1);
  // Nobody waiting for a frame waits for a job to be queued.
  WakeIdleThreads(false);
}

bool CVideoServices::NeedsRender(CRenderer* renderer, const VideoFrameRequest& request) {
  if (!monitor_ || !renderer) return false;
  VideoMonitorScope lock(*monitor_);
  IHash* key = renderer->GetFrameKey(request);
  if (!key) return false;
  const bool needs = NeedsRenderLocked(key);
  key->Release();
  return needs;
}

// Looks among the held frames, then in the pool, and sleeps while a job for the key exists. After
// each wake it starts over, because a broadcast may concern another frame or a cancelled job.
HRESULT CVideoServices::FindFrame(IHash* key, CImageBuffer** out) {
  *out = nullptr;
  if (!monitor_ || !key) return kFrameNotFound;
  VideoMonitorScope lock(*monitor_);
  if (threadCount_ <= 0) return kFrameNotFound;
  CImageBuffer* frame = nullptr;
  HRESULT code = S_OK;
  for (;;) {
    const int d = FindDelivered(key);
    if (d >= 0) {
      // The held use goes to the caller.
      frame = delivered_[static_cast<size_t>(d)].frame;
      code = delivered_[static_cast<size_t>(d)].result;
      // Cleared so that DropDelivered releases only the key and the frame's use stays with the
      // caller.
      delivered_[static_cast<size_t>(d)].frame = nullptr;
      DropDelivered(static_cast<size_t>(d));
      break;
    }
    frame = pool_->Lookup(key, &code);
    if (frame || !HasJobWithKey(key)) break;
    monitor_->Wait(INFINITE);
  }
  if (!frame) return kFrameNotFound;
  if (code != S_OK) {
    // A failed render's buffer is not passed on; the caller gets the code and a null frame.
    pool_->Release(frame);
    return code;
  }
  *out = frame;
  return S_OK;
}

void CVideoServices::ForgetFrame(IHash* key) {
  if (!monitor_ || !key) return;
  VideoMonitorScope lock(*monitor_);
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (!SameKey(pending_[i].key, key)) continue;
    if (pending_[i].key) pending_[i].key->Release();
    AddRendererUse(pending_[i].renderer, -1);
    pending_.erase(pending_.begin() + static_cast<ptrdiff_t>(i));
    // Another thread may be waiting in FindFrame for this key and must learn that the job is gone.
    monitor_->Broadcast();
    return;
  }
  for (;;) {
    // Not pending, so the frame is held, still rendering or unknown; only the rendering case
    // waits.
    const int d = FindDelivered(key);
    if (d >= 0) {
      DropDelivered(static_cast<size_t>(d));
      return;
    }
    if (!HasJobWithKey(key)) return;
    monitor_->Wait(INFINITE);
  }
}

int32_t CVideoServices::GetLookAheadCount() {
  if (!monitor_) return 0;
  VideoMonitorScope lock(*monitor_);
  if (threadCount_ <= 0) return 0;
  const int32_t e = readers_ && readers_->IsEnabled() ? 1 : 0;
  // With 8 threads and the readers enabled this gives 2 + 8 - 1 = 9, or 7 with them disabled.
  // Without reserved classes it is just 1 or 0.
  return pool_->CountReservedClasses() > 0 ? e * 2 + threadCount_ - 1 : e;
}

int CVideoServices::RendererSlot(CRenderer* renderer) const {
  if (!renderer) return -1;
  for (int i = 0; i < kMaxCachedRenderers; ++i)
    if (renderers_[i] == renderer) return i;
  return -1;
}

// Takes the first slot without uses, whatever settings its renderer has: an empty slot gets a new
// renderer, and one with different settings is given the requested ones. With every slot in use it
// sleeps until AddRendererUse frees one. The caller owes one ReleaseRenderer.
CRenderer* CVideoServices::AcquireRenderer(const RendererSettings& settings) {
  if (!monitor_) return nullptr;
  VideoMonitorScope lock(*monitor_);
  for (;;) {
    for (int i = 0; i < kMaxCachedRenderers; ++i) {
      if (uses_[i] != 0) continue;
      CRenderer*& r = renderers_[i];
      if (!r) {
        r = new (std::nothrow) CRenderer(pool_, readers_, ops_, trackCacheSize_);
        if (r && FAILED(r->SetSettings(settings))) {
          delete r;
          r = nullptr;
        }
      } else if (std::memcmp(&r->GetSettings(), &settings, sizeof(settings)) != 0 &&
                 FAILED(r->SetSettings(settings))) {
        delete r;
        r = nullptr;
      }
      if (r) {
        ++uses_[i];
        return r;
      }
      break;
    }
    monitor_->Wait(INFINITE);
  }
}

// Callers such as DeliverJob and QueueRender already hold the monitor, so this relies on a thread
// being able to enter it again.
int32_t CVideoServices::AddRendererUse(CRenderer* renderer, int32_t delta) {
  if (!monitor_ || !renderer) return -1;
  VideoMonitorScope lock(*monitor_);
  const int i = RendererSlot(renderer);
  if (i < 0) return -1;
  uses_[i] += delta;
  if (uses_[i] == 0) {
    renderer->ClearSubFrameList(0, 0);
    renderer->ClearSubFrameList(1, 0);
    // Comes after the lists are cleared, so streams held only through them can be let go too.
    readPlaces_.ForgetUnused();
    // Wakes threads in AcquireRenderer that wait for a slot without uses.
    monitor_->Broadcast();
  }
  return uses_[i];
}

void CVideoServices::Shutdown() {
  if (monitor_) {
    SetThreadCount(0);
    {
      VideoMonitorScope lock(*monitor_);
      // SetThreadCount has already cancelled once, but a thread joined there may have delivered a
      // last frame since. This must run before the monitor is deleted, as AddRendererUse does
      // nothing without it.
      CancelPendingJobs();
    }
    delete monitor_;
    monitor_ = nullptr;
  }
  pending_.clear();
  running_.clear();
  while (pool_ && !delivered_.empty()) DropDelivered(delivered_.size() - 1);
  // Renderers were built on the pool and the readers, so they go before both. The pool goes after
  // everything that may still return buffers to it, and the pointers are nulled so that a second
  // call finds nothing to do.
  for (int i = 0; i < kMaxCachedRenderers; ++i) {
    delete renderers_[i];
    renderers_[i] = nullptr;
    uses_[i] = 0;
  }
  readPlaces_.Forget();
  delete preparer_;  // its thread ends first
  preparer_ = nullptr;
  if (readers_) {
    readers_->StopThreads();
    delete readers_;
    readers_ = nullptr;
  }
  delete pool_;
  pool_ = nullptr;
  if (clipboard_) {
    clipboard_->Release();
    clipboard_ = nullptr;
  }
}

HRESULT CreateVideoServices() {
  // A repeated call keeps the existing object and still succeeds.
  if (g_services) return S_OK;
  g_services = new (std::nothrow) CVideoServices();
  return g_services ? S_OK : E_OUTOFMEMORY;
}

CVideoServices* GetVideoServices() { return g_services; }

void ShutdownVideoServices() {
  if (g_services) g_services->Shutdown();
}

void DestroyVideoServices() {
  CVideoServices* services = g_services;
  // Cleared before the delete, so GetVideoServices answers null while the destructor runs.
  g_services = nullptr;
  delete services;
}
