#include "kernel/transport/qztransportsuspend.h"

namespace {
volatile LONG g_depth;
volatile LONG g_suspendCount;
volatile LONG g_lastResumeFailed = -1;
}  // namespace

HRESULT Transport_SuspendEx() {
  InterlockedIncrement(&g_depth);
  InterlockedIncrement(&g_suspendCount);
  return S_OK;
}

HRESULT Transport_ResumeEx(BOOL failed) {
  for (;;) {
    const LONG depth = InterlockedCompareExchange(&g_depth, 0, 0);
    if (depth <= 0) return S_FALSE;
    if (InterlockedCompareExchange(&g_depth, depth - 1, depth) == depth) break;
  }
  InterlockedExchange(&g_lastResumeFailed, failed ? 1 : 0);
  return S_OK;
}

LONG Transport_GetSuspendDepth() { return InterlockedCompareExchange(&g_depth, 0, 0); }
LONG Transport_GetSuspendCount() { return InterlockedCompareExchange(&g_suspendCount, 0, 0); }
LONG Transport_GetLastResumeFailed() { return InterlockedCompareExchange(&g_lastResumeFailed, 0, 0); }
