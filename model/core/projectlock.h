// The project lock: a modify mode for the GUI thread (counted, waits for
// readers to drain) and a read mode for other threads (per-thread table,
// backs off while a modify is pending).
#pragma once

#include <windows.h>
#include <cstdint>

struct QZPROJECT;

constexpr int QZPROJECTLOCK_READERS = 16;

struct QZPROJECTLOCKREADER {
  volatile DWORD threadId;  // 0: free entry
  int32_t depth;
};

// The lock head of QZPROJECT.
struct QZPROJECTLOCK {
  volatile DWORD ownerThread;  // reads without registering
  int32_t retryCount;          // tries before a wait gives up
  int32_t sleepInterval;       // milliseconds between tries
  CRITICAL_SECTION readerGuard;
  volatile LONG readerCount;   // sum of read depths, plus threads trying to register
  QZPROJECTLOCKREADER readers[QZPROJECTLOCK_READERS];
  volatile DWORD modifyHolder;
  volatile LONG modifyCount;
  CRITICAL_SECTION secondSection;
};

constexpr int QZLOCK_READ = 0;
constexpr int QZLOCK_MODIFY = 1;

// A wait that ran out of tries: QZ_E_LOCKTIMEOUT (kernel/vocabulary/results.h).

// Initialises and clears the lock head (project creation and destruction).
void ProjectLock_Init(QZPROJECTLOCK* lock, DWORD ownerThread);
void ProjectLock_Delete(QZPROJECTLOCK* lock);

// Takes the lock in mode 1 (modify) or 0 (read). S_OK when held. A read whose
// tries run out, or a modify that stopped waiting for readers, gives
// QZ_E_LOCKTIMEOUT; the caller still calls Project_Unlock. Null: E_POINTER.
HRESULT Project_Lock(QZPROJECT* project, int mode);
// Releases one level taken in the same mode.
void Project_Unlock(QZPROJECT* project, int mode);
bool Project_IsLocked(const QZPROJECT* project, int mode);
// Stores the new owner, then waits until no modify is held; returns the old owner.
DWORD Project_SetOwnerThread(QZPROJECT* project, DWORD threadId);
DWORD Project_GetOwnerThread(const QZPROJECT* project);

// Scoped lock.
class ProjectLockGuard {
 public:
  ProjectLockGuard(QZPROJECT* project, int mode) : project_(project), mode_(mode), result_(Project_Lock(project, mode)) {}
  ~ProjectLockGuard() { Project_Unlock(project_, mode_); }
  ProjectLockGuard(const ProjectLockGuard&) = delete;
  ProjectLockGuard& operator=(const ProjectLockGuard&) = delete;
  HRESULT Result() const { return result_; }

 private:
  QZPROJECT* project_;
  int mode_;
  HRESULT result_;
};
