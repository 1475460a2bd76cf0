// Smart pointers to reference-counted objects (any class with AddRef and
// Release, counted with kernel/base/qzrefcounted.h) and a critical section.
#pragma once

#include <windows.h>

// Holds one reference count on its object and gives read-only access to it; null is allowed and
// holds nothing.
template <typename T>
class CQzConstPtr {
 public:
  CQzConstPtr() = default;
  // Adds a count of its own and does not take over the caller's: an object handed in with a count
  // of 1 stands at 2 afterwards.
  CQzConstPtr(T* p) : p_(p) {  // NOLINT: implicit like a raw pointer
    if (p_) p_->AddRef();
  }
  CQzConstPtr(const CQzConstPtr& other) : CQzConstPtr(other.p_) {}
  virtual ~CQzConstPtr() { Reset(); }

  CQzConstPtr& operator=(T* p) {
    // Without this test, assigning the pointer already held could release the last count and then
    // call AddRef on a destroyed object.
    if (p == p_) return *this;
    Reset();
    p_ = p;
    if (p_) p_->AddRef();
    return *this;
  }
  CQzConstPtr& operator=(const CQzConstPtr& other) { return *this = other.p_; }

  // Clears the field first, then drops the count.
  void Reset() {
    // Release may run a destructor that leads back to this pointer, which then already reads as
    // null.
    T* old = p_;
    p_ = nullptr;
    if (old) old->Release();
  }
  const T* Get() const { return p_; }
  const T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 protected:
  T* p_ = nullptr;
};

// The same counting with write access to the object.
template <typename T>
class CQzPtr : public CQzConstPtr<T> {
 public:
  using CQzConstPtr<T>::CQzConstPtr;
  CQzPtr() = default;
  CQzPtr(const CQzPtr& other) : CQzConstPtr<T>(other.p_) {}
  CQzPtr& operator=(T* p) {
    CQzConstPtr<T>::operator=(p);
    return *this;
  }
  CQzPtr& operator=(const CQzPtr& other) { return *this = other.p_; }
  T* Get() const { return this->p_; }
  T* operator->() const { return this->p_; }
};

// A Windows critical section: the owning thread may enter again, and must leave once for each time
// it entered.
class CQzCriticalSection {
 public:
  CQzCriticalSection() { InitializeCriticalSection(&cs_); }
  virtual ~CQzCriticalSection() { DeleteCriticalSection(&cs_); }
  CQzCriticalSection(const CQzCriticalSection&) = delete;
  CQzCriticalSection& operator=(const CQzCriticalSection&) = delete;

  void Enter() { EnterCriticalSection(&cs_); }
  void Leave() { LeaveCriticalSection(&cs_); }

  // Scoped lock; leaves as often as it entered.
  class Guard {
   public:
    explicit Guard(CQzCriticalSection& cs) : cs_(cs) { Lock(); }
    ~Guard() {
      while (entered_ > 0) Unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    void Lock() {
      cs_.Enter();
      ++entered_;
    }
    void Unlock() {
      // A surplus Unlock does nothing, so a block may unlock early and still let the destructor
      // run.
      if (entered_ > 0) {
        --entered_;
        cs_.Leave();
      }
    }

   private:
    CQzCriticalSection& cs_;
    int entered_ = 0;
  };

 private:
  CRITICAL_SECTION cs_;
};
