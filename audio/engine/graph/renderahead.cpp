#include "audio/engine/graph/renderahead.h"

#include <algorithm>

#include "kernel/mixer/qzmixerloop.h"

namespace {

// How long the mixer sleeps at most between looks at a chunk it waits for
// (a wake it missed costs no more than this).
constexpr DWORD kWaitLookMs = 10;

}  // namespace

RenderAhead::RenderAhead(int32_t tracks, int32_t slots, RenderFn render, void* context)
    : count_(std::max(tracks, 0)),
      slots_(std::max(slots, 1)),
      steady_(std::max(slots - 1, 1)),
      render_(render),
      context_(context),
      tracks_(new Track[size_t(std::max(tracks, 0))]),
      failures_(new HRESULT[size_t(std::max(tracks, 0)) * size_t(std::max(slots, 1))]()),
      places_(new Slot[size_t(2 * std::max(slots, 1) + 2)]),
      placeCount_(2 * std::max(slots, 1) + 2) {
  InitializeCriticalSection(&waitLock_);
  InitializeConditionVariable(&finished_);
}

RenderAhead::~RenderAhead() { DeleteCriticalSection(&waitLock_); }

int32_t RenderAhead::ChunksFor(int64_t frames) {
  const int64_t chunks = (std::max<int64_t>(frames, 0) + STREAMWORKERS_CHUNK - 1) / STREAMWORKERS_CHUNK;
  constexpr int64_t kMostChunks = 1024;
  return int32_t(std::clamp<int64_t>(chunks, 1, kMostChunks));
}

void RenderAhead::SetRenderedInStep(int32_t track) {
  if (track >= 0 && track < count_) tracks_[size_t(track)].inStep = true;
}

void RenderAhead::Start(StreamWorkerPool* pool, int64_t position, uint32_t rate, bool threads, int32_t chunkFrames,
                        int32_t phase) {
  chunkFrames_ = std::clamp(chunkFrames, 1, STREAMWORKERS_CHUNK);
  phase_ = phase < 0 ? kWholeChunks : std::min(phase, chunkFrames_ - 1);
  consumed_.store(0, std::memory_order_relaxed);
  for (int32_t i = 0; i < count_; ++i) tracks_[size_t(i)].renderedTo.store(0, std::memory_order_relaxed);
  rate_ = rate;
  loopFrom_ = position;
  loop_ = {};
  StreamWorkerPool_TakeLoopChange(pool, nullptr);  // a start follows the record as it stands
  StreamWorkerPool_GetLoopRecord(pool, &loop_);
  Lay(0, position, 0, false);
  LayOut(int64_t(slots_) + 1);
  started_ = true;
  // The pool's lock hands the reset state to the threads with the job.
  if (count_ > 0 && threads) StreamWorkerPool_StartAhead(pool, &AheadJob, this);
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
          render_(context_, track, Place(chunk), *slot, waitForDisk, pool);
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

RenderAheadPlace RenderAhead::Place(int64_t chunk) const {
  const Slot& s = places_[size_t(chunk % placeCount_)];
  RenderAheadPlace place;
  place.position = s.position.load(std::memory_order_relaxed);
  place.stream = s.stream.load(std::memory_order_relaxed);
  place.frames = s.frames.load(std::memory_order_relaxed);
  place.wrapped = s.wrapped.load(std::memory_order_relaxed) != 0;
  return place;
}

// Chunk k from `position` (the `stream`th frame played), cut at the loop's end.
void RenderAhead::Lay(int64_t k, int64_t position, int64_t stream, bool wrapped) {
  int64_t frames = phase_ < 0 ? chunkFrames_ : chunkFrames_ - (stream + phase_) % chunkFrames_;
  QZMixer_BoundbyLoop(&loop_, rate_, loopFrom_, position, &frames, 0);
  Slot& s = places_[size_t(k % placeCount_)];
  s.position.store(position, std::memory_order_relaxed);
  s.stream.store(stream, std::memory_order_relaxed);
  s.frames.store(int32_t(std::clamp<int64_t>(frames, 1, chunkFrames_)), std::memory_order_relaxed);
  s.wrapped.store(wrapped, std::memory_order_relaxed);
  laid_.store(k + 1, std::memory_order_release);
}

// Each chunk follows the one before: its end, mapped into the loop (a wrap
// when that moved it).
void RenderAhead::LayOut(int64_t chunks) {
  for (int64_t k = laid_.load(std::memory_order_relaxed); k < chunks; ++k) {
    const RenderAheadPlace before = Place(k - 1);
    const int64_t followed = before.position + before.frames;
    int64_t position = followed;
    QZMixer_AdjustforLoop(&loop_, rate_, loopFrom_, &position, 0);
    Lay(k, position, before.stream + before.frames, position != followed);
  }
}

void RenderAhead::Consumed(StreamWorkerPool* pool, int64_t chunk) {
  QzTransportLoop loop = {};
  if (StreamWorkerPool_TakeLoopChange(pool, &loop)) {
    // From where the play stands now: the chunks laid out so far stay (the
    // workers may have rendered them), the next one lies where the play will
    // be by then along the new loop, and the loop's wrap rule measures
    // against the place now (a loop whose end lies behind it is not gone round).
    const RenderAheadPlace now = Place(chunk);
    const int64_t next = laid_.load(std::memory_order_relaxed);
    const RenderAheadPlace last = Place(next - 1);
    loop_ = loop;
    loopFrom_ = now.position;
    const int64_t position = StreamWorker_ApplyLoopChange(&loop_, rate_, loopFrom_, now.position,
                                                          last.stream + last.frames - now.stream);
    Lay(next, position, last.stream + last.frames, position != last.position + last.frames);
  }
  LayOut(chunk + 1 + slots_ + 1);
  consumed_.store(chunk + 1, std::memory_order_release);
  StreamWorkerPool_WakeAhead(pool);
}

bool RenderAhead::RenderNext(int32_t track, ConverterPool* pool) {
  Track& t = tracks_[size_t(track)];
  const int64_t reading = consumed_.load(std::memory_order_acquire);
  // What the mixer has passed without it is not rendered late.
  const int64_t next = std::max(t.renderedTo.load(std::memory_order_acquire), reading);
  if (!Room(next, reading)) return false;
  const int32_t slot = int32_t(next % slots_);
  // Workers are off the output's thread: their pulls wait for the disk.
  constexpr bool kWaitForDisk = true;
  failures_[size_t(track) * size_t(slots_) + size_t(slot)] =
      render_(context_, track, Place(next), slot, kWaitForDisk, pool);
  Publish(t, next + 1);
  return true;
}

bool RenderAhead::AheadJob(void* context, ConverterPool* pool) {
  auto* self = static_cast<RenderAhead*>(context);
  bool worked = false;
  for (int32_t i = 0; i < self->count_; ++i) {
    Track& t = self->tracks_[size_t(i)];
    if (t.inStep) continue;  // the mixer renders it when it takes the chunk
    if (!self->Room(t.renderedTo.load(std::memory_order_acquire), self->consumed_.load(std::memory_order_acquire)))
      continue;
    if (t.busy.exchange(1, std::memory_order_acquire) != 0) continue;  // another thread renders it
    if (self->RenderNext(i, pool)) worked = true;
    else t.busy.store(0, std::memory_order_release);
  }
  return worked;
}
