/*
 * Counts suspension levels and remembers the last successful resume's outcome in separate atomics,
 * so calls from different threads need no lock.
 */
#include "kernel/transport/qztransportsuspend.h"

#include <atomic>

namespace {
std::atomic<LONG> g_depth{0};
std::atomic<LONG> g_suspendCount{0};
std::atomic<LONG> g_lastResumeFailed{-1};
}  // namespace

HRESULT Transport_SuspendEx() {
  ++g_depth;
  ++g_suspendCount;
  return S_OK;
}

HRESULT Transport_ResumeEx(BOOL failed) {
  // Racing resumes retry on a freshly loaded depth, so it never drops below zero.
  for (;;) {
    LONG depth = g_depth.load();
    if (depth <= 0) return S_FALSE;
    if (g_depth.compare_exchange_strong(depth, depth - 1)) break;
  }
  g_lastResumeFailed.store(failed ? 1 : 0);
  return S_OK;
}

LONG Transport_GetSuspendDepth() { return g_depth.load(); }
LONG Transport_GetSuspendCount() { return g_suspendCount.load(); }
LONG Transport_GetLastResumeFailed() { return g_lastResumeFailed.load(); }
