// The order in which a thread may hold the render engine's locks: the video
// services' monitor, then the reader service's monitor, then the image buffer
// pool's lock, then the release list's lock, never the other way. Each lock
// reports taking and leaving here; a lock taken while one of a later rank is
// held is counted (and noted in the crash report) as a broken order.
#pragma once

#include <windows.h>

enum VideoLockRank : int {
  kLockRankVideoServices = 1,
  kLockRankReaderService = 2,
  kLockRankImageBufferPool = 3,
  kLockRankReleaseList = 4,
};

void VideoLockOrder_Enter(int rank);
void VideoLockOrder_Leave(int rank);
// Broken orders seen in this process since the last reset.
long VideoLockOrder_Violations();
void VideoLockOrder_ResetViolations();
// The highest rank the calling thread holds, 0 for none.
int VideoLockOrder_HighestHeld();

// A recursive lock of one rank.
class VideoRankedLock {
 public:
  explicit VideoRankedLock(int rank);
  ~VideoRankedLock();
  VideoRankedLock(const VideoRankedLock&) = delete;
  VideoRankedLock& operator=(const VideoRankedLock&) = delete;
  void Enter();
  void Leave();
  int Rank() const { return rank_; }

 private:
  CRITICAL_SECTION section_;
  int rank_;
};

class VideoRankedLockScope {
 public:
  explicit VideoRankedLockScope(VideoRankedLock& lock) : lock_(lock) { lock_.Enter(); }
  ~VideoRankedLockScope() { lock_.Leave(); }
  VideoRankedLockScope(const VideoRankedLockScope&) = delete;
  VideoRankedLockScope& operator=(const VideoRankedLockScope&) = delete;

 private:
  VideoRankedLock& lock_;
};
