/*
 * Records, per thread, the ranks of the locks it holds and counts a lock taken below the highest
 * of them. VideoRankedLock pairs a critical section with this record; the violation count is
 * shared by all threads and therefore atomic. A broken order is reported, not prevented:
 * VideoRankedLock already holds its section when the check runs.
 */
#include "video/lockorder.h"

#include <atomic>

#include "video/enginecrashnotes.h"

namespace {

// Deep enough for every nesting of the engine's four locks with recursion.
constexpr int kMaxHeld = 64;

struct HeldLocks {
  int ranks[kMaxHeld];
  int count;
  int overflow;  // entries beyond kMaxHeld, counted only
};

thread_local HeldLocks t_held = {};
std::atomic<long> g_violations{0};

}  // namespace

void VideoLockOrder_Enter(int rank) {
  HeldLocks& held = t_held;
  const int highest = VideoLockOrder_HighestHeld();
  // An equal rank passes, so a recursive enter is no violation.
  if (rank < highest) {
    g_violations.fetch_add(1);
    VideoEngine_CrashNote(L"Video lock order broken: rank %d taken while holding rank %d", rank, highest);
  }
  if (held.count < kMaxHeld)
    held.ranks[held.count++] = rank;
  else
    ++held.overflow;
}

void VideoLockOrder_Leave(int rank) {
  HeldLocks& held = t_held;
  // Entries past the array have no stored rank, so leaves use up that count first.
  if (held.overflow > 0) {
    --held.overflow;
    return;
  }
  // Locks are left in reverse order as a rule; search from the top anyway.
  for (int i = held.count - 1; i >= 0; --i) {
    if (held.ranks[i] != rank) continue;
    for (int j = i; j + 1 < held.count; ++j) held.ranks[j] = held.ranks[j + 1];
    --held.count;
    return;
  }
}

int VideoLockOrder_HighestHeld() {
  const HeldLocks& held = t_held;
  int highest = 0;
  // The last rank need not be the highest: after 3 then 1 the answer is still 3.
  for (int i = 0; i < held.count; ++i)
    if (held.ranks[i] > highest) highest = held.ranks[i];
  return highest;
}

long VideoLockOrder_Violations() { return g_violations.load(); }
void VideoLockOrder_ResetViolations() { g_violations.store(0); }

VideoRankedLock::VideoRankedLock(int rank) : rank_(rank) { InitializeCriticalSection(&section_); }
VideoRankedLock::~VideoRankedLock() { DeleteCriticalSection(&section_); }

void VideoRankedLock::Enter() {
  EnterCriticalSection(&section_);
  VideoLockOrder_Enter(rank_);
}

void VideoRankedLock::Leave() {
  VideoLockOrder_Leave(rank_);
  LeaveCriticalSection(&section_);
}
