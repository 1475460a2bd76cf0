// ReaderWake: the reader service's count of wake-ups for idle readers, kept in
// the process (a slim lock and a condition variable), so that queuing a read
// wakes one sleeping reader without a call into the system's object manager.
// Each Post adds one wake-up, up to a limit, and wakes one waiter; each Wait
// that returns true takes one.
#pragma once

#include <windows.h>

class ReaderWake {
 public:
  explicit ReaderWake(long limit);
  ReaderWake(const ReaderWake&) = delete;
  ReaderWake& operator=(const ReaderWake&) = delete;

  // One more wake-up (none beyond the limit); wakes one waiting reader.
  void Post();
  // Waits up to the timeout (milliseconds, INFINITE allowed) for a wake-up
  // and takes it; false on timeout.
  bool Wait(DWORD milliseconds);
  long CountPending();

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
  long pending_ = 0;
  long limit_;
};
