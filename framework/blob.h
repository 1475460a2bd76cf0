// The framework's reference-counted growable byte block: CQzRefBase counts
// references with interlocked steps and deletes itself at the last release;
// CQzBlobData is a byte buffer whose capacity only grows (in steps of four
// bytes, zero-filled); CQzBlob joins the two. Held through CQzPtr<CQzBlob>.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/refbase.h"

class CQzRefBase {
 public:
  CQzRefBase(const CQzRefBase&) = delete;
  CQzRefBase& operator=(const CQzRefBase&) = delete;
  ULONG AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  // The release that brings the count to 0 or below deletes the object.
  ULONG Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left <= 0) delete this;
    return left > 0 ? static_cast<ULONG>(left) : 0;
  }
  LONG RefCount() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&refs_), 0, 0); }

 protected:
  CQzRefBase() = default;
  virtual ~CQzRefBase() = default;

 private:
  volatile LONG refs_ = 0;
};

template <typename Data, typename ConstData>
class CQzBlobData {
 public:
  CQzBlobData() = default;
  ~CQzBlobData() { Free(); }
  CQzBlobData(const CQzBlobData&) = delete;
  CQzBlobData& operator=(const CQzBlobData&) = delete;

  // Makes room for n bytes (the old contents kept, the rest zero) and sets
  // the size to n; E_OUTOFMEMORY, changing nothing, when that fails.
  HRESULT Reserve(uint32_t n);
  HRESULT Assign(ConstData source, uint32_t n);
  void Free();
  Data Bytes() const { return data_; }
  uint32_t Size() const { return size_; }
  uint32_t Capacity() const { return capacity_; }

 private:
  Data data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

class CQzBlob : public CQzRefBase, public CQzBlobData<void*, const void*> {
 public:
  CQzBlob() = default;
  uint8_t* Data() const { return static_cast<uint8_t*>(Bytes()); }

 protected:
  ~CQzBlob() override = default;
};

extern template class CQzBlobData<void*, const void*>;
