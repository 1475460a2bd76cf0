#include "audio/engine/renderahead.h"

#include <algorithm>

namespace {

// How long the mixer sleeps at most between looks at a chunk it waits for
// (a wake it missed costs no more than this).
constexpr DWORD kWaitLookMs = 10;

}  // namespace

RenderAhead::RenderAhead(int32_t tracks, int32_t slots, RenderFn render, void* context)
    : count_(std::max(tracks, 0)),
      slots_(std::max(slots, 1)),
      render_(render),
      context_(context),
      tracks_(new Track[size_t(std::max(tracks, 0))]),
      failures_(new HRESULT[size_t(std::max(tracks, 0)) * size_t(std::max(slots, 1))]()) {
  InitializeCriticalSection(&waitLock_);
  InitializeConditionVariable(&finished_);
}

RenderAhead::~RenderAhead() { DeleteCriticalSection(&waitLock_); }

int32_t RenderAhead::ChunksFor(int64_t frames) {
  const int64_t chunks = (std::max<int64_t>(frames, 0) + STREAMWORKERS_CHUNK - 1) / STREAMWORKERS_CHUNK;
  constexpr int64_t kMostChunks = 1024;
  return int32_t(std::clamp<int64_t>(chunks, 1, kMostChunks));
}

void RenderAhead::Start(StreamWorkerPool* pool, int64_t position) {
  start_ = position;
  consumed_.store(0, std::memory_order_relaxed);
  for (int32_t i = 0; i < count_; ++i) tracks_[size_t(i)].renderedTo.store(0, std::memory_order_relaxed);
  started_ = true;
  // The pool's lock hands the reset state to the threads with the job.
  if (count_ > 0) StreamWorkerPool_StartAhead(pool, &AheadJob, this);
}

void RenderAhead::Stop(StreamWorkerPool* pool) {
  if (!started_) return;
  StreamWorkerPool_StopAhead(pool);
  started_ = false;
}

void RenderAhead::Publish(Track& t, int64_t next) {
  t.renderedTo.store(next, std::memory_order_release);
  t.busy.store(0, std::memory_order_release);
  if (waiters_.load() > 0) {
    EnterCriticalSection(&waitLock_);
    WakeAllConditionVariable(&finished_);
    LeaveCriticalSection(&waitLock_);
  }
}

HRESULT RenderAhead::Acquire(int32_t track, int64_t chunk, bool lateAllowed, bool waitForDisk, ConverterPool* pool,
                             bool* available, int32_t* slot) {
  if (!available || !slot || track < 0 || track >= count_ || chunk < 0) return E_INVALIDARG;
  *available = false;
  *slot = int32_t(chunk % slots_);
  Track& t = tracks_[size_t(track)];
  for (;;) {
    if (t.renderedTo.load(std::memory_order_acquire) > chunk) {
      *available = true;
      return failures_[size_t(track) * size_t(slots_) + size_t(*slot)];
    }
    if (lateAllowed) return S_OK;
    if (t.busy.exchange(1, std::memory_order_acquire) == 0) {
      // No worker has the track: its chunk is rendered here (a track whose
      // render fell behind starts again at this chunk).
      const int64_t next = t.renderedTo.load(std::memory_order_acquire);
      if (next > chunk) {
        t.busy.store(0, std::memory_order_release);
        continue;
      }
      failures_[size_t(track) * size_t(slots_) + size_t(*slot)] =
          render_(context_, track, start_ + chunk * STREAMWORKERS_CHUNK, *slot, waitForDisk, pool);
      Publish(t, chunk + 1);
      continue;
    }
    // A worker renders it now: wait until it lets go of the track.
    ++waiters_;
    EnterCriticalSection(&waitLock_);
    while (t.renderedTo.load(std::memory_order_acquire) <= chunk && t.busy.load(std::memory_order_acquire) != 0)
      SleepConditionVariableCS(&finished_, &waitLock_, kWaitLookMs);
    LeaveCriticalSection(&waitLock_);
    --waiters_;
  }
}

void RenderAhead::Consumed(StreamWorkerPool* pool, int64_t chunk) {
  consumed_.store(chunk + 1, std::memory_order_release);
  StreamWorkerPool_WakeAhead(pool);
}

bool RenderAhead::RenderNext(int32_t track, ConverterPool* pool) {
  Track& t = tracks_[size_t(track)];
  const int64_t reading = consumed_.load(std::memory_order_acquire);
  // What the mixer has passed without it is not rendered late.
  const int64_t next = std::max(t.renderedTo.load(std::memory_order_acquire), reading);
  if (next >= reading + slots_ - 1) return false;
  const int32_t slot = int32_t(next % slots_);
  // Workers are off the output's thread: their pulls wait for the disk.
  constexpr bool kWaitForDisk = true;
  failures_[size_t(track) * size_t(slots_) + size_t(slot)] =
      render_(context_, track, start_ + next * STREAMWORKERS_CHUNK, slot, kWaitForDisk, pool);
  Publish(t, next + 1);
  return true;
}

bool RenderAhead::AheadJob(void* context, ConverterPool* pool) {
  auto* self = static_cast<RenderAhead*>(context);
  bool worked = false;
  for (int32_t i = 0; i < self->count_; ++i) {
    Track& t = self->tracks_[size_t(i)];
    if (t.renderedTo.load(std::memory_order_acquire) >=
        self->consumed_.load(std::memory_order_acquire) + self->slots_ - 1)
      continue;
    if (t.busy.exchange(1, std::memory_order_acquire) != 0) continue;  // another thread renders it
    if (self->RenderNext(i, pool)) worked = true;
    else t.busy.store(0, std::memory_order_release);
  }
  return worked;
}
