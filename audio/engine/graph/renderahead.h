// The tracks' render buffers ahead of the mix. Each track has a ring of chunk
// slots; the stream workers fill them in order, a look-ahead ahead of the
// chunk the mixer reads, and the mixer reads each chunk once it is there.
//
// Chunks count from the place the rendering (re)started: chunk k begins at
// start + k x STREAMWORKERS_CHUNK. A track's chunks are rendered one after
// the other by whichever thread holds the track's busy flag (taken by an
// interlocked exchange), so a track sounds the same whoever rendered it.
//
// A chunk the mixer needs that no worker has finished is either rendered on
// the mixer's own thread (when no worker holds the track) or waited for, or,
// played live past the first chunk, left out: the track is silent for it and
// the workers skip what the mixer has passed rather than render it late.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/engine/graph/converterpool.h"
#include "audio/engine/graph/streamworkers.h"
#include "kernel/transport/qztransportclock.h"

// Where a chunk lies: `frames` frames from timeline frame `position`, the
// `stream`th frame played since the start. `wrapped`: the play came round
// its loop to get there (the tracks start afresh at the loop's start).
struct RenderAheadPlace {
  int64_t position = 0;
  int64_t stream = 0;
  int32_t frames = 0;
  bool wrapped = false;
};

class RenderAhead {
 public:
  // Renders the track's chunk at `place` into the track's slot `slot`;
  // `waitForDisk` says whether its pulls wait for blocks still loading.
  using RenderFn = HRESULT (*)(void* context, int32_t track, const RenderAheadPlace& place, int32_t slot,
                               bool waitForDisk, ConverterPool* pool);

  // `slots` (at least 1): the chunk being read and the slots - 1 chunks the
  // workers render ahead of the next one the mixer reads.
  RenderAhead(int32_t tracks, int32_t slots, RenderFn render, void* context);
  ~RenderAhead();
  RenderAhead(const RenderAhead&) = delete;
  RenderAhead& operator=(const RenderAhead&) = delete;

  // The chunks rendered ahead for a look-ahead of `frames` (rounded up to
  // whole chunks), and the slots that takes.
  static int32_t ChunksFor(int64_t frames);

  // Everything rendered goes; rendering starts again at timeline frame
  // `position` (chunk 0, stream frame 0), on the pool's threads when it has
  // them, going round the pool's loop record (frames at `rate`) when the
  // play starts before its end. The pool must not be running this buffer's
  // job (Stop first).
  // Without `threads` nothing is rendered ahead: every chunk is rendered
  // when the mixer asks for it.
  // `chunkFrames` (1 .. STREAMWORKERS_CHUNK): the chunks' length, each whole
  // after one cut at the loop's end. With a `phase` (0 or more) the chunks
  // keep in step with blocks of that length instead: the first is that many
  // frames shorter, and every chunk ends where the frames played (the
  // stream) reach a multiple of the length less the phase, through the
  // loop's wraps too.
  static constexpr int32_t kWholeChunks = -1;
  void Start(StreamWorkerPool* pool, int64_t position, uint32_t rate, bool threads = true,
             int32_t chunkFrames = STREAMWORKERS_CHUNK, int32_t phase = kWholeChunks);
  // The track is rendered only when the mixer takes its chunk, never ahead
  // (it plays live input that arrives with the block mixed). Set before Start.
  void SetRenderedInStep(int32_t track);
  // Returns once no worker renders into the buffers any more.
  void Stop(StreamWorkerPool* pool);
  bool Started() const { return started_; }
  int32_t Slots() const { return slots_; }
  // Past the start the workers stay `chunks` ahead of the chunk the mixer
  // reads (1 .. slots - 1; at a start they fill all slots but the one read).
  // May change while the workers render (the output's latency changed).
  void SetSteadyChunks(int32_t chunks) {
    steady_.store(std::clamp(chunks, 1, std::max(slots_ - 1, 1)), std::memory_order_relaxed);
  }
  int32_t SteadyChunks() const { return steady_.load(std::memory_order_relaxed); }
  // Where chunk `chunk` lies; laid out up to the look-ahead beyond the chunk
  // the mixer reads (and one further).
  RenderAheadPlace Place(int64_t chunk) const;
  int64_t Laid() const { return laid_.load(std::memory_order_acquire); }

  // For the mixer, at chunk `chunk` (which it reads until Consumed): makes the
  // track's chunk ready, rendering it here with `pool` when no worker has it,
  // or waiting for the worker that does; with `late` allowed, a chunk not
  // finished is left out instead (false in *available). *slot: where it is.
  // The render's failure, when it failed.
  HRESULT Acquire(int32_t track, int64_t chunk, bool lateAllowed, bool waitForDisk, ConverterPool* pool,
                  bool* available, int32_t* slot);
  // The mixer is done with chunk `chunk`: its slots may be rendered over,
  // and the workers may go one chunk further. A loop record the pool was told
  // had changed lays the chunks not laid out yet along the new loop, from
  // where the play stands then (`chunk`'s place).
  void Consumed(StreamWorkerPool* pool, int64_t chunk);
  // Chunks of the track rendered so far (the next chunk to render).
  int64_t RenderedTo(int32_t track) const {
    return tracks_[size_t(track)].renderedTo.load(std::memory_order_acquire);
  }

 private:
  struct Track {
    std::atomic<int64_t> renderedTo{0};  // chunks rendered: 0 .. renderedTo - 1
    std::atomic<LONG> busy{0};
    bool inStep = false;  // rendered by the mixer alone (SetRenderedInStep)
  };
  static bool AheadJob(void* context, ConverterPool* pool);
  // Renders the track's next chunk when there is room (the busy flag held).
  bool RenderNext(int32_t track, ConverterPool* pool);
  void Publish(Track& t, int64_t next);
  // Lays out the chunks up to (not including) `chunks` (the mixer's thread).
  void LayOut(int64_t chunks);
  void Lay(int64_t chunk, int64_t position, int64_t stream, bool wrapped);
  struct Slot {
    std::atomic<int64_t> position{0};
    std::atomic<int64_t> stream{0};
    std::atomic<int32_t> frames{0};
    std::atomic<int32_t> wrapped{0};
  };

  // Whether a track rendered up to `next` may go on while the mixer reads `reading`.
  bool Room(int64_t next, int64_t reading) const {
    return next < std::max<int64_t>(reading + SteadyChunks(), slots_ - 1) &&
           next < laid_.load(std::memory_order_acquire);
  }

  int32_t count_;
  int32_t slots_;
  std::atomic<int32_t> steady_;
  RenderFn render_;
  void* context_;
  std::unique_ptr<Track[]> tracks_;
  // Each chunk's render result, per track and slot (written before the
  // chunk is published in renderedTo, read after it).
  std::unique_ptr<HRESULT[]> failures_;
  std::atomic<int64_t> consumed_{0};  // the chunk the mixer reads now
  // The chunks' places, a ring over twice the slots (a place goes only once
  // no worker can still be about to render it); laid_ chunks are laid out.
  std::unique_ptr<Slot[]> places_;
  int32_t placeCount_ = 0;
  std::atomic<int64_t> laid_{0};
  // The loop the chunks are laid out along, at the mix's rate, and the
  // timeline frame its wrap rule measures against (the start, or where the
  // play stood when the loop changed).
  QzTransportLoop loop_ = {};
  uint32_t rate_ = 0;
  int64_t loopFrom_ = 0;
  int32_t chunkFrames_ = STREAMWORKERS_CHUNK;
  int32_t phase_ = kWholeChunks;
  bool started_ = false;
  // The mixer waiting for a worker's chunk.
  CRITICAL_SECTION waitLock_;
  CONDITION_VARIABLE finished_;
  std::atomic<int32_t> waiters_{0};
};
