#include "model/core/projectlock.h"

#include "model/core/project.h"

namespace {

LONG AtomicRead(volatile LONG* value) { return InterlockedCompareExchange(value, 0, 0); }

// Decrements, keeping the counter from staying below 0.
void DecrementClamped(volatile LONG* value) {
  if (InterlockedDecrement(value) < 0) InterlockedCompareExchange(value, 0, -1);
}

QZPROJECTLOCKREADER* FindReader(QZPROJECTLOCK* lock, DWORD thread) {
  for (auto& entry : lock->readers)
    if (entry.threadId == thread) return &entry;
  return nullptr;
}

HRESULT LockModify(QZPROJECTLOCK* lock) {
  if (InterlockedIncrement(&lock->modifyCount) > 1) return S_OK;
  lock->modifyHolder = GetCurrentThreadId();
  int tries = 0;
  while (AtomicRead(&lock->readerCount) != 0) {
    if (tries++ >= lock->retryCount) return QZ_E_LOCKTIMEOUT;
    Sleep(lock->sleepInterval / 2);
  }
  return S_OK;
}

HRESULT LockRead(QZPROJECTLOCK* lock) {
  DWORD thread = GetCurrentThreadId();
  if (thread == lock->ownerThread) return S_OK;
  for (int tries = 0; tries < lock->retryCount; ++tries) {
    InterlockedIncrement(&lock->readerCount);
    EnterCriticalSection(&lock->readerGuard);
    QZPROJECTLOCKREADER* entry = FindReader(lock, thread);
    if (!entry && (entry = FindReader(lock, 0)) != nullptr) {
      entry->threadId = thread;
      entry->depth = 0;
    }
    // A nested read while a modify waits must not block its own holder.
    if (entry && (AtomicRead(&lock->modifyCount) <= 0 || entry->depth > 0)) {
      ++entry->depth;
      LeaveCriticalSection(&lock->readerGuard);
      return S_OK;
    }
    LeaveCriticalSection(&lock->readerGuard);
    DecrementClamped(&lock->readerCount);
    Sleep(lock->sleepInterval);
  }
  return QZ_E_LOCKTIMEOUT;
}

void UnlockRead(QZPROJECTLOCK* lock) {
  DWORD thread = GetCurrentThreadId();
  // The entry, not who owns the project now, tells whether the read was
  // counted: a read taken before the project was handed to this thread (the
  // GUI thread reading while an undo job's worker owned it) still holds an
  // increment, and a modify would wait for it to the end of its tries.
  EnterCriticalSection(&lock->readerGuard);
  QZPROJECTLOCKREADER* entry = FindReader(lock, thread);
  // Only a held read gave the reader count an increment to take back: a read
  // whose tries ran out left its entry at depth 0, or never got one.
  bool held = entry && entry->depth > 0;
  if (entry && --entry->depth <= 0) {
    entry->depth = 0;
    entry->threadId = 0;
  }
  LeaveCriticalSection(&lock->readerGuard);
  if (held) DecrementClamped(&lock->readerCount);
}

}  // namespace

void ProjectLock_Init(QZPROJECTLOCK* lock, DWORD ownerThread) {
  lock->ownerThread = ownerThread;
  lock->retryCount = 10000;
  lock->sleepInterval = 10;
  InitializeCriticalSection(&lock->readerGuard);
  InitializeCriticalSection(&lock->secondSection);
  lock->readerCount = 0;
  lock->modifyCount = 0;
  lock->modifyHolder = 0;
  for (auto& entry : lock->readers) entry = {0, 0};
}

void ProjectLock_Delete(QZPROJECTLOCK* lock) {
  DeleteCriticalSection(&lock->readerGuard);
  DeleteCriticalSection(&lock->secondSection);
  ZeroMemory(lock, sizeof(*lock));
}

HRESULT Project_Lock(QZPROJECT* project, int mode) {
  if (!project) return E_POINTER;
  if (mode == QZLOCK_MODIFY) return LockModify(&project->lock);
  if (mode == QZLOCK_READ) return LockRead(&project->lock);
  return E_INVALIDARG;
}

void Project_Unlock(QZPROJECT* project, int mode) {
  if (!project) return;
  QZPROJECTLOCK* lock = &project->lock;
  if (mode == QZLOCK_MODIFY) {
    LONG count = InterlockedDecrement(&lock->modifyCount);
    if (count < 0) {
      InterlockedCompareExchange(&lock->modifyCount, 0, count);
    } else if (count == 0) {
      lock->modifyHolder = 0;
    }
  } else if (mode == QZLOCK_READ) {
    UnlockRead(lock);
  }
}

bool Project_IsLocked(const QZPROJECT* project, int mode) {
  if (!project) return false;
  auto* lock = const_cast<QZPROJECTLOCK*>(&project->lock);
  if (mode == QZLOCK_MODIFY) return AtomicRead(&lock->modifyCount) > 0;
  if (mode == QZLOCK_READ) return AtomicRead(&lock->readerCount) > 0;
  return false;
}

DWORD Project_SetOwnerThread(QZPROJECT* project, DWORD threadId) {
  if (!project) return 0;
  QZPROJECTLOCK* lock = &project->lock;
  DWORD previous = InterlockedExchange(reinterpret_cast<volatile LONG*>(&lock->ownerThread), static_cast<LONG>(threadId));
  while (AtomicRead(&lock->modifyCount) != 0) Sleep(lock->sleepInterval);
  return previous;
}

DWORD Project_GetOwnerThread(const QZPROJECT* project) { return project ? project->lock.ownerThread : 0; }
