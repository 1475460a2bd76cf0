// One reference count and one lifetime for a COM-style object with several
// interfaces. A class derives (non-virtually) from VPIUnknownComMapImpl<N>
// and from each interface it exposes; the identity layers are virtual bases,
// so the object holds exactly one count whatever number of interfaces it has.
// Each interface's AddRef and Release forward to the identity's (the macro
// VPI_UNKNOWN_FORWARD does it); QueryInterface stays the class's own.
//
// N = 1: the object lives in a zeroed block of the program-wide allocation
// (VPIUnknown_New) and the Release that brings the count to zero or below
// destroys and frees it. N = 0: the object lives in storage its owner
// controls (a caller's stack for one call); Release only counts, and the
// owner destroys it when the call that lent it out has returned.
//
// The count starts at 1, owned by the creator; it is changed only by atomic
// increment and decrement, from any thread.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <new>
#include <utility>

// Flags of the deleting destructor.
constexpr uint32_t kVPIDeleteFreeBlock = 0x1;  // free the object's block after destruction

class VPIUnknownSideBase {
 public:
  // Destroys the complete object and, with kVPIDeleteFreeBlock, frees its
  // block; returns the start of the object.
  virtual void* DeletingDestructor(uint32_t flags) = 0;
  virtual ULONG IdentityAddRef() = 0;
  virtual ULONG IdentityRelease() = 0;

 protected:
  virtual ~VPIUnknownSideBase() = default;
};

class VPIUnknownComMapImplBase : public virtual VPIUnknownSideBase {
 public:
  // The count as it stands (for tests and diagnostics).
  LONG IdentityCount() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&refs_), 0, 0); }

 protected:
  VPIUnknownComMapImplBase() : refs_(1) {}
  ~VPIUnknownComMapImplBase() override = default;
  LONG Increment() { return InterlockedIncrement(&refs_); }
  LONG Decrement() { return InterlockedDecrement(&refs_); }

 private:
  volatile LONG refs_;
};

// The program-wide allocation: zeroed, freed by VPIUnknown_FreeBlock.
void* VPIUnknown_AllocateBlock(size_t bytes);
void VPIUnknown_FreeBlock(void* block);

template <int N>
class VPIUnknownComMapImpl;

template <>
class VPIUnknownComMapImpl<1> : public virtual VPIUnknownComMapImplBase {
 public:
  ULONG IdentityAddRef() override { return static_cast<ULONG>(Increment()); }
  ULONG IdentityRelease() override {
    const LONG left = Decrement();
    if (left <= 0) DeletingDestructor(kVPIDeleteFreeBlock);
    return static_cast<ULONG>(left);
  }
  void* DeletingDestructor(uint32_t flags) override {
    // The complete object's start: the most derived object's address.
    void* start = dynamic_cast<void*>(this);
    this->~VPIUnknownComMapImpl();  // virtual: the complete class's clean-up first
    if (flags & kVPIDeleteFreeBlock) VPIUnknown_FreeBlock(start);
    return start;
  }

 protected:
  VPIUnknownComMapImpl() = default;
  ~VPIUnknownComMapImpl() override = default;
};

template <>
class VPIUnknownComMapImpl<0> : public virtual VPIUnknownComMapImplBase {
 public:
  ULONG IdentityAddRef() override { return static_cast<ULONG>(Increment()); }
  // Counts only: the owner destroys the object.
  ULONG IdentityRelease() override { return static_cast<ULONG>(Decrement()); }
  void* DeletingDestructor(uint32_t flags) override {
    void* start = dynamic_cast<void*>(this);
    this->~VPIUnknownComMapImpl();
    if (flags & kVPIDeleteFreeBlock) VPIUnknown_FreeBlock(start);
    return start;
  }

 protected:
  VPIUnknownComMapImpl() = default;
  ~VPIUnknownComMapImpl() override = default;
};

// Makes an object of an N = 1 class in a zeroed block; null when out of
// memory. The caller owns the first reference.
template <class T, class... Args>
T* VPIUnknown_New(Args&&... args) {
  void* block = VPIUnknown_AllocateBlock(sizeof(T));
  if (!block) return nullptr;
  return new (block) T(std::forward<Args>(args)...);
}

// The interface side of the identity, inside a class's public section.
#define VPI_UNKNOWN_FORWARD()                                                    \
  ULONG STDMETHODCALLTYPE AddRef() override { return this->IdentityAddRef(); }   \
  ULONG STDMETHODCALLTYPE Release() override { return this->IdentityRelease(); }
