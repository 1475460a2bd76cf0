// The engine mixer's disk read-ahead: before the mix needs a track's media,
// every block its events will read in a window around the play position
// (250 ms behind, 1 s ahead; 4 s ahead while rendering to a file) is asked of
// the disk reader with a priority equal to its distance from the play
// position, so the nearest load first; the window is walked in half-second
// slices across all tracks, so that when its blocks do not all fit in the
// read-ahead's share of the reader's pool every track gets its nearest ones
// (not all of the first tracks' windows and nothing of the last tracks'). Each track keeps the blocks of its
// window referenced from one pass to the next, and lets go of every block a
// pass no longer touches, so the reader can recycle what lies behind.
//
// The output's latency lengthens the windows, the first tracks' the most.
//
// Passes are asked for at most once every strobe (100 ms) during playback,
// and while rendering once the mix has moved on by a strobe's frames (a
// render runs many times faster than real time, and a pass at every chunk
// would only walk the window it walked a chunk before). With threaded read scheduling they run on the
// preroll's own thread, "AsyncPreroll", and the mixer's thread only posts
// them; without it (or when that thread cannot start) the mixer's thread
// runs them itself.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "audio/engine/graph/diskreader.h"
#include "audio/engine/graph/mixplan.h"
#include "audio/engine/graph/prerollthread.h"
#include "kernel/transport/qztransportclock.h"

// "Engine read behind milliseconds", "Engine read ahead milliseconds",
// "Engine rendering read ahead milliseconds", "Audio preroll strobe (mS)".
struct EnginePrerollSettings {
  int32_t behindMs = 250;
  int32_t aheadMs = 1000;
  int32_t renderAheadMs = 4000;
  int32_t strobeMs = 100;
  bool threaded = false;  // "Use threaded read scheduling"
  // The output's latency in frames, spread over the tracks' windows: of n
  // tracks, track i reads latency x (n - i) / n further ahead, so the first
  // tracks' reads are asked for earliest.
  int64_t latencyFrames = 0;
};

class EnginePreroll final : public PrerollHandler, public DiskBlockRequester {
 public:
  // `render`: a render to a file (every call runs a pass, with the longer
  // window). The plan and reader must outlive this.
  EnginePreroll(const MixPlan* plan, DiskReader* reader, bool render,
                const EnginePrerollSettings& settings = EnginePrerollSettings());
  // Lets the thread handle what was sent to it, then lets go of every block held.
  ~EnginePreroll();
  EnginePreroll(const EnginePreroll&) = delete;
  EnginePreroll& operator=(const EnginePreroll&) = delete;

  // A pass around timeline frame `position` for the listed tracks, unless the
  // last one ran less than a strobe ago (playback) or less than a strobe's
  // frames before `position` (rendering). `speed` below 0 reads
  // the ahead length behind the position. Returns the blocks asked for anew;
  // with the thread, 0 (the pass runs there later), and `tracks` must stay as
  // it is until Sync or the preroll's end (the mixer hands its own list).
  int32_t Schedule(const std::vector<int32_t>& tracks, int64_t position, double speed = 1.0);
  // The start of a stream or a jump: every block held is let go, then a pass
  // runs at `position` at speed 1. With the thread the caller waits for it,
  // unless `wait` is false (the mixer's thread never waits).
  void ResetAndRun(const std::vector<int32_t>& tracks, int64_t position, bool wait = true);
  // Lets go of every block held; of one track's (-1: every track's); of the
  // blocks of one stream on a track (-1: on every track).
  void ResetLists();
  void ClearTrack(int32_t track);
  void ClearStream(int32_t track, IQzReadAudioStream* stream);
  // The disk reader's front door through the read-ahead's thread, kinds as
  // for DiskReader_RequestBlock: kind 0 queues the load on the thread and
  // returns null at once; kinds 1 and 2 wait until the thread issued it, and
  // kind 2 then waits on the caller's thread until the reader's threads
  // loaded it. The block returned has one reference for the caller.
  ReadBuffer* RequestBlock(uint32_t useBits, IQzReadAudioStream* stream, uint32_t stamp, int32_t loadMode,
                           int64_t position, uint32_t priority, int32_t kind, HRESULT* result) override;
  // The reader's drain, flush and purge (null: every stream), in order with
  // the passes.
  void DrainReads();
  void FlushReads();
  void PurgeStream(IQzReadAudioStream* stream);
  // A media stream's reader goes away (null: all of them): the tracks let go
  // of its blocks and the reader drops them.
  void ReleaseMediaStream(IQzReadAudioStream* stream);
  // Returns when every message sent so far was handled (at once without the thread).
  void Sync();
  // "Use threaded read scheduling" changed: switched on the thread starts
  // (when it cannot, passes stay on the caller); switched off it first
  // handles every message already queued, then ends.
  void SetThreaded(bool threaded);
  bool IsThreaded() const { return thread_ != nullptr; }
  // Passes the thread ran, and its visits of read-aheads in progress (0 without it).
  int32_t ThreadPasses() const { return thread_ ? thread_->PassesRun() : 0; }
  int32_t ThreadRevisits() const { return thread_ ? thread_->Revisits() : 0; }
  bool ReadAheadInProgress() const { return thread_ && thread_->ReadAheadInProgress(); }
  // The pass itself, whatever the strobe says, on the calling thread once
  // the thread's queue is worked off.
  int32_t Run(const std::vector<int32_t>& tracks, int64_t position, double speed = 1.0);
  // Blocks held for the track now (after the messages sent so far).
  size_t HeldBlocks(int32_t track);
  // The clock of the strobe (milliseconds); timeGetTime unless a test sets one.
  void SetClock(DWORD (*clock)()) { clock_ = clock; }
  // Where the loop a played mix goes round lies (true while it loops): live
  // playback's (audio/engine/graph/liveloop.h) for playback, none for a render to a file.
  // Passes read on from the loop's start once their window reaches its end.
  using LoopSource = bool (*)(QzTransportLoop* loop);
  void SetLoopSource(LoopSource source) { loopSource_ = source; }
  // The frame the play started at: only a play that started before the
  // loop's end goes round it.
  void SetPlayStart(int64_t frame) { playStart_ = frame; }

 private:
  struct Held {
    ReadBuffer* block;
    bool touched;
  };
  void Handle(PrerollMessage& message) override;
  bool Revisit(const PrerollPass& pass) override;
  // To the thread (waiting for it unless `wait` is false), or handled here.
  void Dispatch(PrerollMessage& message, bool wait = true);
  int32_t Pass(const std::vector<int32_t>& tracks, int64_t position, double speed);
  // Lets go of the blocks of `stream` (null: any) held for `track` (-1: any).
  void LetGo(int32_t track, IQzReadAudioStream* stream);
  void HandleRequest(PrerollBlockRequest& request);
  // Asks for the blocks of the event's media that the timeline frames
  // [from, to) read; false when the reader had no block to give.
  bool PrerollEvent(std::vector<Held>& held, const MixPlanEvent& e, int64_t from, int64_t to, int64_t position,
                    int32_t* issued, size_t* budget);

  const MixPlan* plan_;
  DiskReader* reader_;
  bool render_;
  EnginePrerollSettings settings_;
  std::vector<std::vector<Held>> held_;  // per plan track
  DWORD (*clock_)();
  DWORD lastRun_ = 0;
  int64_t lastPosition_ = 0;  // of a render's last pass
  bool ran_ = false;
  // The last pass found the reader without a free block: its visits ask again.
  bool starved_ = false;
  PrerollThread* thread_ = nullptr;  // with threaded read scheduling
  LoopSource loopSource_ = nullptr;
  int64_t playStart_ = 0;
};
