// The engine mixer's disk read-ahead: before the mix needs a track's media,
// every block its events will read in a window around the play position
// (250 ms behind, 1 s ahead; 4 s ahead while rendering to a file) is asked of
// the disk reader with a priority equal to its distance from the play
// position, so the nearest load first. Each track keeps the blocks of its
// window referenced from one pass to the next, and lets go of every block a
// pass no longer touches, so the reader can recycle what lies behind.
//
// Passes are asked for at most once every strobe (100 ms) during playback, at
// every chunk while rendering. With threaded read scheduling they run on the
// preroll's own thread, "AsyncPreroll", and the mixer's thread only posts
// them; without it (or when that thread cannot start) the mixer's thread
// runs them itself.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "audio/engine/diskreader.h"
#include "audio/engine/mixplan.h"
#include "audio/engine/prerollthread.h"

// "Engine read behind milliseconds", "Engine read ahead milliseconds",
// "Engine rendering read ahead milliseconds", "Audio preroll strobe (mS)".
struct EnginePrerollSettings {
  int32_t behindMs = 250;
  int32_t aheadMs = 1000;
  int32_t renderAheadMs = 4000;
  int32_t strobeMs = 100;
  bool threaded = false;  // "Use threaded read scheduling"
};

class EnginePreroll {
 public:
  // `render`: a render to a file (every call runs a pass, with the longer
  // window). The plan and reader must outlive this.
  EnginePreroll(const MixPlan* plan, DiskReader* reader, bool render,
                const EnginePrerollSettings& settings = EnginePrerollSettings());
  ~EnginePreroll();  // lets go of every block held
  EnginePreroll(const EnginePreroll&) = delete;
  EnginePreroll& operator=(const EnginePreroll&) = delete;

  // A pass around timeline frame `position` for the listed tracks, unless the
  // last one ran less than a strobe ago (playback only). `speed` below 0 reads
  // the ahead length behind the position. Returns the blocks asked for anew;
  // with the thread, 0 (the pass runs there later), and `tracks` must stay as
  // it is until Sync or the preroll's end (the mixer hands its own list).
  int32_t Schedule(const std::vector<int32_t>& tracks, int64_t position, double speed = 1.0);
  // Returns when every pass scheduled so far has run (at once without the thread).
  void Sync();
  bool IsThreaded() const { return thread_ != nullptr; }
  // Passes the thread ran (0 without it).
  int32_t ThreadPasses() const { return thread_ ? thread_->PassesRun() : 0; }
  // The pass itself, whatever the strobe says.
  int32_t Run(const std::vector<int32_t>& tracks, int64_t position, double speed = 1.0);
  // Blocks held for the track now (after the passes scheduled so far).
  size_t HeldBlocks(int32_t track);
  // The clock of the strobe (milliseconds); timeGetTime unless a test sets one.
  void SetClock(DWORD (*clock)()) { clock_ = clock; }

 private:
  struct Held {
    ReadBuffer* block;
    bool touched;
  };
  // Asks for the blocks of the event's media that the timeline frames
  // [from, to) read; false when the reader had no block to give.
  bool PrerollEvent(std::vector<Held>& held, const MixPlanEvent& e, int64_t from, int64_t to, int64_t position,
                    int32_t* issued, size_t* budget);

  static void ThreadPass(void* context, const PrerollPass& pass);

  const MixPlan* plan_;
  DiskReader* reader_;
  bool render_;
  EnginePrerollSettings settings_;
  std::vector<std::vector<Held>> held_;  // per plan track
  DWORD (*clock_)();
  DWORD lastRun_ = 0;
  bool ran_ = false;
  PrerollThread* thread_ = nullptr;  // with threaded read scheduling
};
