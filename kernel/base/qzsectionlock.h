// Holds a critical section for the length of a scope; QzSectionTryLock takes
// it only when no other thread holds it (a real-time thread never waits).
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

class QzSectionTryLock {
 public:
  explicit QzSectionTryLock(CRITICAL_SECTION& section)
      : section_(section), held_(TryEnterCriticalSection(&section_) != FALSE) {}
  ~QzSectionTryLock() {
    if (held_) LeaveCriticalSection(&section_);
  }
  QzSectionTryLock(const QzSectionTryLock&) = delete;
  QzSectionTryLock& operator=(const QzSectionTryLock&) = delete;
  // Whether the section was free and is now held by this scope.
  bool Held() const { return held_; }

 private:
  CRITICAL_SECTION& section_;
  bool held_;
};
