/*
 * Shares frame numbers between threads through two counters and a ring of records, under one lock
 * and one condition variable. Fetched raises fetched_, EncodeNextLocked claims the number in
 * taken_ and records it once encoded, and the waiting loops sleep until something changes. Init
 * must succeed first, since Place divides by the number of records.
 */
#include "kernel/fileio/writers/framesinflight.h"

#include <new>

bool FramesInFlight::Init(int places) {
  if (places <= 0) return false;
  try {
    encoded_.assign(size_t(places), -1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  fetched_ = taken_ = 0;
  finished_ = false;
  return true;
}

void FramesInFlight::Fetched(int64_t frame) {
  AcquireSRWLockExclusive(&lock_);
  fetched_ = frame + 1;
  ReleaseSRWLockExclusive(&lock_);
  WakeAllConditionVariable(&changed_);
}

void FramesInFlight::Finish() {
  AcquireSRWLockExclusive(&lock_);
  finished_ = true;
  ReleaseSRWLockExclusive(&lock_);
  WakeAllConditionVariable(&changed_);
}

bool FramesInFlight::EncodeNextLocked(const std::function<void(int64_t)>& encode) {
  if (taken_ >= fetched_) return false;
  // Claimed before the lock is let go, so no two threads encode the same frame.
  const int64_t frame = taken_++;
  ReleaseSRWLockExclusive(&lock_);
  encode(frame);
  AcquireSRWLockExclusive(&lock_);
  // Holds the number, not a flag: with 4 places, a 2 left in place 2 does not pass for frame 6.
  encoded_[size_t(Place(frame))] = frame;
  WakeAllConditionVariable(&changed_);
  return true;
}

void FramesInFlight::EncodeUntilFinished(const std::function<void(int64_t)>& encode) {
  AcquireSRWLockExclusive(&lock_);
  for (;;) {
    if (EncodeNextLocked(encode)) continue;
    if (finished_) break;
    SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
  }
  ReleaseSRWLockExclusive(&lock_);
}

bool FramesInFlight::IsEncoded(int64_t frame) {
  AcquireSRWLockShared(&lock_);
  const bool encoded = encoded_[size_t(Place(frame))] == frame;
  ReleaseSRWLockShared(&lock_);
  return encoded;
}

void FramesInFlight::WaitEncoded(int64_t frame, const std::function<void(int64_t)>& encode) {
  AcquireSRWLockExclusive(&lock_);
  while (encoded_[size_t(Place(frame))] != frame)
    if (!EncodeNextLocked(encode)) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
  ReleaseSRWLockExclusive(&lock_);
}
