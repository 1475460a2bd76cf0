// An IStream over one block of memory: either a growable block the stream
// owns (undo records, bus records, media records copied in memory) or a
// caller's fixed buffer that it wraps without owning. Reads and writes move
// one position; the length is the highest byte written (or the length given
// with a wrapped buffer). One thread at a time; the reference count is plain.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <cstdint>

// An owned block grows to the smallest multiple of this that is strictly
// greater than the size needed.
constexpr uint32_t kMemoryStreamGrowth = 32768;
// The largest block a stream grows to: positions and lengths are 32-bit.
constexpr uint64_t kMemoryStreamMaxCapacity = 0xFFFF8000ull;

class IQzMemoryBufferStream : public IStream {
 public:
  // Turns an empty stream into one over a caller's buffer (never grown, never
  // freed), position 0. E_FAIL when the stream already has a block;
  // E_INVALIDARG when capacity < length or the buffer is null with a capacity.
  virtual HRESULT STDMETHODCALLTYPE AttachBuffer(void* buffer, ULONG capacity, ULONG length) = 0;
  // The block (null until the first allocation) and the length of valid data;
  // either pointer may be null. Always S_OK.
  virtual HRESULT STDMETHODCALLTYPE GetBuffer(void** data, ULONG* length) = 0;
};

// A new empty stream with one reference. E_INVALIDARG for null.
HRESULT QzMemoryBufferStream_Create(IQzMemoryBufferStream** stream);
// The same with a ceiling on the owned block: growth beyond `maxCapacity`
// bytes fails as an allocation failure would.
HRESULT QzMemoryBufferStream_CreateWithLimit(uint64_t maxCapacity, IQzMemoryBufferStream** stream);
// The capacity an owned block gets for `needed` bytes: ((needed >> 15) + 1) * 32768.
constexpr uint64_t MemoryStream_CapacityFor(uint64_t needed) {
  return ((needed >> 15) + 1) * kMemoryStreamGrowth;
}
