// Waits of bounded length that a thread makes without looking at its
// messages (a call into the system's decoders under their guard, the
// decoders' checker's answer). The shell watches its GUI thread: a second
// instance's hand-over is taken while that thread sits in such a wait, since
// the thread is busy, not hung, and comes back to its messages when the wait
// ends.
#pragma once

#include <windows.h>

// The thread whose waits are counted (0: none). Set once at start-up.
void QzLongWait_Watch(DWORD threadId);
// True while the watched thread is inside a QzLongWait scope.
bool QzLongWait_WatchedThreadWaits();

// Marks the calling thread's wait for its lifetime; nests.
class QzLongWaitScope {
 public:
  QzLongWaitScope();
  ~QzLongWaitScope();
  QzLongWaitScope(const QzLongWaitScope&) = delete;
  QzLongWaitScope& operator=(const QzLongWaitScope&) = delete;

 private:
  bool counted_;
};
