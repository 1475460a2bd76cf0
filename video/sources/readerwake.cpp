/*
 * Keeps each wake-up in a count under the lock rather than in the condition variable, so a Post
 * made while nobody waits is still there for the next Wait.
 */
#include "video/sources/readerwake.h"

ReaderWake::ReaderWake(long limit) : limit_(limit) {}

void ReaderWake::Post() {
  AcquireSRWLockExclusive(&lock_);
  if (pending_ < limit_) ++pending_;
  ReleaseSRWLockExclusive(&lock_);
  WakeConditionVariable(&condition_);
}

bool ReaderWake::Wait(DWORD milliseconds) {
  const ULONGLONG start = GetTickCount64();
  AcquireSRWLockExclusive(&lock_);
  while (pending_ == 0) {
    DWORD left = milliseconds;
    if (milliseconds != INFINITE) {
      const ULONGLONG spent = GetTickCount64() - start;
      if (spent >= milliseconds) break;
      left = static_cast<DWORD>(milliseconds - spent);
    }
    if (!SleepConditionVariableSRW(&condition_, &lock_, left, 0) && GetLastError() == ERROR_TIMEOUT) break;
  }
  // The count decides, even after a timeout, so a Post that lands as the sleep expires is still
  // taken.
  const bool woken = pending_ > 0;
  if (woken) --pending_;
  ReleaseSRWLockExclusive(&lock_);
  return woken;
}

long ReaderWake::CountPending() {
  AcquireSRWLockShared(&lock_);
  const long pending = pending_;
  ReleaseSRWLockShared(&lock_);
  return pending;
}
