/*
 * Allocates and hands out the aligned scratch memory that stages write into. Three parallel
 * vectors share one index: the allocation to free, its aligned start and its lock count. Picking
 * reserves nothing; a buffer stays out of later picks only while it is locked. Nothing here takes
 * a lock of its own, so one thread at a time may use a pool.
 */
#include "audio/engine/graph/converterpool.h"

#include <cstdlib>
#include <new>

namespace {

constexpr size_t kAlignment = 64;

// Rounds up by at most 63 bytes, which the extra kAlignment bytes of each allocation cover: 0x1010
// becomes 0x1040.
uint8_t* Align(uint8_t* p) { return reinterpret_cast<uint8_t*>((uintptr_t(p) + kAlignment - 1) & ~(kAlignment - 1)); }

}  // namespace

HRESULT ConverterPool_Create(ConverterPool** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  auto* pool = new (std::nothrow) ConverterPool;
  if (!pool) return E_OUTOFMEMORY;
  pool->capacity = CONVERTERPOOL_BUFFER_BYTES;
  const HRESULT hr = ConverterPool_SetBufferCount(pool, CONVERTERPOOL_BUFFERS);
  if (FAILED(hr)) {
    ConverterPool_Destroy(pool);
    return hr;
  }
  *out = pool;
  return S_OK;
}

void ConverterPool_Destroy(ConverterPool* pool) {
  if (!pool) return;
  for (uint8_t* p : pool->raw) std::free(p);
  delete pool;
}

HRESULT ConverterPool_SetBufferCount(ConverterPool* pool, int32_t count) {
  if (!pool || count < 0) return E_INVALIDARG;
  try {
    while (int32_t(pool->buffers.size()) < count) {
      auto* raw = static_cast<uint8_t*>(std::malloc(pool->capacity + kAlignment));
      if (!raw) return E_OUTOFMEMORY;
      pool->raw.push_back(raw);
      pool->buffers.push_back(Align(raw));
      pool->inUse.push_back(0);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Buffers move here, locked ones included, so a data pointer picked earlier dangles after a
// growth.
HRESULT ConverterPool_EnsureBufferSize(ConverterPool* pool, size_t bytes) {
  if (!pool) return E_INVALIDARG;
  if (bytes <= pool->capacity) return S_OK;
  // Every new buffer first, so that a failure keeps the old ones.
  std::vector<uint8_t*> fresh;
  for (size_t i = 0; i < pool->raw.size(); ++i) {
    auto* raw = static_cast<uint8_t*>(std::malloc(bytes + kAlignment));
    if (!raw) {
      for (uint8_t* p : fresh) std::free(p);
      return E_OUTOFMEMORY;
    }
    fresh.push_back(raw);
  }
  for (size_t i = 0; i < pool->raw.size(); ++i) {
    std::free(pool->raw[i]);
    pool->raw[i] = fresh[i];
    pool->buffers[i] = Align(fresh[i]);
  }
  pool->capacity = bytes;
  return S_OK;
}

void ConverterPool_PickScratch(ConverterPool* pool, const ConverterBufferDesc* read, ConverterBufferDesc* out) {
  const int32_t count = int32_t(pool->buffers.size());
  int32_t pick = -1;
  if (read && read->index >= 0) {
    // An even index starts the search at 1 and an odd one at 0, so a chain of unlocked stages
    // alternates between buffers 0 and 1.
    int32_t i = (read->index & 1) ? 0 : 1;
    for (int32_t n = 0; n < count; ++n, i = (i + 1) % count)
      if (pool->inUse[i] == 0 && i != read->index) {
        pick = i;
        break;
      }
  } else {
    for (int32_t i = 0; i < count; ++i)
      if (pool->inUse[i] == 0) {
        pick = i;
        break;
      }
  }
  if (pick < 0) pick = 0;
  *out = {pool->buffers[pick], pick, 0};
}

HRESULT ConverterPool_LockBuffer(ConverterPool* pool, const ConverterBufferDesc* desc) {
  if (!desc || desc->index < 0) return S_OK;
  if (pool->inUse[desc->index]++ == 0) ++pool->lockedBuffers;
  // Grows while two buffers are still unlocked: of 8, the sixth locked one doubles the pool to 16.
  // Existing allocations stay put, so descriptors remain valid.
  if (pool->lockedBuffers + 2 >= int32_t(pool->buffers.size()))
    return ConverterPool_SetBufferCount(pool, int32_t(pool->buffers.size()) * 2);
  return S_OK;
}

void ConverterPool_UnlockBuffer(ConverterPool* pool, const ConverterBufferDesc* desc) {
  if (!desc || desc->index < 0 || pool->inUse[desc->index] == 0) return;
  // Locks nest; only the last unlock frees the buffer for picking.
  if (--pool->inUse[desc->index] == 0) --pool->lockedBuffers;
}
