// VideoMonitor: a recursive lock with a broadcast condition, the monitor of
// the video services and of the reader service. Waiters are woken all at
// once; each re-tests its own condition.
#pragma once

#include <windows.h>

#include "video/lockorder.h"

class VideoMonitor {
 public:
  explicit VideoMonitor(int rank);
  ~VideoMonitor();
  VideoMonitor(const VideoMonitor&) = delete;
  VideoMonitor& operator=(const VideoMonitor&) = delete;

  void Enter();
  void Leave();
  // Waits for a broadcast or the timeout (milliseconds, INFINITE allowed) with
  // the monitor released, however deep the caller holds it, and holds it again
  // at the same depth on return. False on timeout. Only the holder may wait.
  bool Wait(DWORD milliseconds);
  void Broadcast();
  // True when the calling thread holds the monitor.
  bool IsHeld() const;

 private:
  CRITICAL_SECTION section_;
  CONDITION_VARIABLE condition_;
  volatile DWORD owner_ = 0;
  int depth_ = 0;
  int rank_;
};

class VideoMonitorScope {
 public:
  explicit VideoMonitorScope(VideoMonitor& monitor) : monitor_(monitor) { monitor_.Enter(); }
  ~VideoMonitorScope() { monitor_.Leave(); }
  VideoMonitorScope(const VideoMonitorScope&) = delete;
  VideoMonitorScope& operator=(const VideoMonitorScope&) = delete;

 private:
  VideoMonitor& monitor_;
};
