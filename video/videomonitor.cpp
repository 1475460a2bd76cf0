/*
 * Keeps an owner and a depth beside a critical section, changed only while it is held, so that a
 * wait can unwind nested entries and rebuild them.
 */
#include "video/videomonitor.h"

VideoMonitor::VideoMonitor(int rank) : rank_(rank) {
  InitializeCriticalSection(&section_);
  InitializeConditionVariable(&condition_);
}

VideoMonitor::~VideoMonitor() { DeleteCriticalSection(&section_); }

void VideoMonitor::Enter() {
  EnterCriticalSection(&section_);
  owner_ = GetCurrentThreadId();
  ++depth_;
  VideoLockOrder_Enter(rank_);
}

void VideoMonitor::Leave() {
  VideoLockOrder_Leave(rank_);
  // Cleared before leaving, or it could erase the next holder's id.
  if (--depth_ == 0) owner_ = 0;
  LeaveCriticalSection(&section_);
}

bool VideoMonitor::IsHeld() const { return owner_ == GetCurrentThreadId(); }

bool VideoMonitor::Wait(DWORD milliseconds) {
  if (!IsHeld()) return false;
  // The condition variable wants the section entered exactly once.
  const int depth = depth_;
  // At depth 3 this leaves twice; the sleep releases the last entry.
  for (int i = 1; i < depth; ++i) LeaveCriticalSection(&section_);
  depth_ = 0;
  owner_ = 0;
  const BOOL woken = SleepConditionVariableCS(&condition_, &section_, milliseconds);
  // A timeout also returns with the section held.
  owner_ = GetCurrentThreadId();
  depth_ = depth;
  for (int i = 1; i < depth; ++i) EnterCriticalSection(&section_);
  return woken != FALSE;
}

void VideoMonitor::Broadcast() { WakeAllConditionVariable(&condition_); }
