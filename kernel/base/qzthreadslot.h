// Per-thread objects, freed when their thread ends. Used in place of
// thread_local for types with destructors, whose exit handling is unreliable
// in statically linked MinGW programs.
#pragma once

#include <windows.h>

#include <new>

template <typename T>
class QzThreadSlot {
 public:
  QzThreadSlot() : index_(FlsAlloc(&Free)) {}
  ~QzThreadSlot() {
    if (index_ != FLS_OUT_OF_INDEXES) FlsFree(index_);  // runs Free for this thread's value
  }
  QzThreadSlot(const QzThreadSlot&) = delete;
  QzThreadSlot& operator=(const QzThreadSlot&) = delete;

  // The calling thread's object, created on first use; null if out of memory.
  T* Get() {
    if (index_ == FLS_OUT_OF_INDEXES) return nullptr;
    auto* value = static_cast<T*>(FlsGetValue(index_));
    if (!value) {
      value = new (std::nothrow) T();
      if (value && !FlsSetValue(index_, value)) {
        delete value;
        value = nullptr;
      }
    }
    return value;
  }

 private:
  static void WINAPI Free(void* value) { delete static_cast<T*>(value); }
  DWORD index_;
};
