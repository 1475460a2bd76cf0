/*
 * Grows, fills and frees a byte buffer: Assign relies on Reserve for room, and a smaller size
 * keeps the block already allocated.
 */
#include "framework/blob.h"

#include <cstdlib>
#include <cstring>

template <typename Data, typename ConstData>
HRESULT CQzBlobData<Data, ConstData>::Reserve(uint32_t n) {
  if (n > 0 && (!data_ || capacity_ < n)) {
    // Rounds up to a multiple of four, so 5 gives 8; the sum is 64-bit because near UINT32_MAX it
    // would wrap to a tiny size.
    const uint64_t rounded = (static_cast<uint64_t>(n) + 3) & ~static_cast<uint64_t>(3);
    if (rounded > UINT32_MAX) return E_OUTOFMEMORY;
    void* grown = std::calloc(1, static_cast<size_t>(rounded));
    if (!grown) return E_OUTOFMEMORY;
    if (data_ && size_) std::memcpy(grown, data_, size_);
    std::free(data_);
    data_ = static_cast<Data>(grown);
    capacity_ = static_cast<uint32_t>(rounded);
  }
  size_ = n;
  return S_OK;
}

template <typename Data, typename ConstData>
HRESULT CQzBlobData<Data, ConstData>::Assign(ConstData source, uint32_t n) {
  if (n && !source) return E_POINTER;
  const HRESULT hr = Reserve(n);
  if (FAILED(hr)) return hr;
  if (n) std::memcpy(data_, source, n);
  return S_OK;
}

template <typename Data, typename ConstData>
void CQzBlobData<Data, ConstData>::Free() {
  std::free(data_);
  // Cleared so that the destructor's later Free does not release the block twice.
  data_ = nullptr;
  size_ = capacity_ = 0;
}

template class CQzBlobData<void*, const void*>;
