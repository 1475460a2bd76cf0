// The buffer pool every converter chain of one mix context pulls through:
// 64-byte aligned buffers that stages write into, alternating between two so
// that a stage never writes over the data it reads.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// What a stage hands back: its data, the pool buffer it lies in (-1 when not
// the pool's, for example a disk block) and whether it must not be written.
struct ConverterBufferDesc {
  void* data;
  int32_t index;
  int32_t readOnly;
};

struct ConverterPool {
  std::vector<uint8_t*> raw;      // allocations
  std::vector<uint8_t*> buffers;  // aligned starts
  std::vector<int32_t> inUse;     // lock counts
  int32_t lockedBuffers = 0;
  size_t capacity = 0;            // bytes per buffer
  // Working space of the one thread that pulls through this pool, for use
  // between its pulls (the engine mixer's track render and its scratch): one
  // per thread stays in that processor's cache, where one per track would not.
  std::vector<float> work;
};

constexpr int32_t CONVERTERPOOL_BUFFERS = 8;
constexpr size_t CONVERTERPOOL_BUFFER_BYTES = 16384;

HRESULT ConverterPool_Create(ConverterPool** out);
void ConverterPool_Destroy(ConverterPool* pool);
// Grows to `count` buffers of the current capacity; never shrinks.
HRESULT ConverterPool_SetBufferCount(ConverterPool* pool, int32_t count);
// Every buffer at least `bytes` long (contents are not kept).
HRESULT ConverterPool_EnsureBufferSize(ConverterPool* pool, size_t bytes);
// The buffer a stage writes to when it reads `read` (may be null): a free one
// other than the one read, starting from the other of its pair.
void ConverterPool_PickScratch(ConverterPool* pool, const ConverterBufferDesc* read, ConverterBufferDesc* out);
HRESULT ConverterPool_LockBuffer(ConverterPool* pool, const ConverterBufferDesc* desc);
void ConverterPool_UnlockBuffer(ConverterPool* pool, const ConverterBufferDesc* desc);
