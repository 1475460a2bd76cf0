// Holds a critical section for the length of a scope.
#pragma once

#include <windows.h>

class QzSectionLock {
 public:
  explicit QzSectionLock(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
  ~QzSectionLock() { LeaveCriticalSection(&section_); }
  QzSectionLock(const QzSectionLock&) = delete;
  QzSectionLock& operator=(const QzSectionLock&) = delete;

 private:
  CRITICAL_SECTION& section_;
};
