// Holds the transport clock's lock on a thread of its own, as a call from the
// GUI thread holds it, until released (or for at most 30 seconds).
#pragma once

#include <windows.h>

#include "kernel/transport/qztransportclock.h"

struct ClockLockHolder {
  HANDLE held = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = nullptr;
  ClockLockHolder() = default;
  ClockLockHolder(const ClockLockHolder&) = delete;
  ClockLockHolder& operator=(const ClockLockHolder&) = delete;
  ~ClockLockHolder() {
    Release();
    CloseHandle(held);
    CloseHandle(release);
  }
  // Starts holding; true once the lock is held.
  bool Start() {
    thread = CreateThread(nullptr, 0, &ClockLockHolder::Run, this, 0, nullptr);
    return thread && WaitForSingleObject(held, 30000) == WAIT_OBJECT_0;
  }
  void Release() {
    SetEvent(release);
    if (thread) {
      WaitForSingleObject(thread, 30000);
      CloseHandle(thread);
      thread = nullptr;
    }
  }
  static DWORD WINAPI Run(void* self) {
    Transport_RunUnderClockLock(
        [](void* context) {
          auto* h = static_cast<ClockLockHolder*>(context);
          SetEvent(h->held);
          WaitForSingleObject(h->release, 30000);
        },
        self);
    return 0;
  }
};
