#include "kernel/base/qzlongwait.h"

#include <atomic>

namespace {

std::atomic<DWORD> g_watchedThread{0};
std::atomic<LONG> g_watchedDepth{0};

}  // namespace

void QzLongWait_Watch(DWORD threadId) {
  g_watchedThread = threadId;
  g_watchedDepth = 0;
}

bool QzLongWait_WatchedThreadWaits() { return g_watchedThread != 0 && g_watchedDepth > 0; }

QzLongWaitScope::QzLongWaitScope() : counted_(g_watchedThread != 0 && g_watchedThread == GetCurrentThreadId()) {
  if (counted_) ++g_watchedDepth;
}

QzLongWaitScope::~QzLongWaitScope() {
  if (counted_) --g_watchedDepth;
}
