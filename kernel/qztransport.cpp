/*
 * Keeps one process-wide length that threads can set and read without a lock.
 */
#include "kernel/qztransport.h"

namespace {
volatile LONG64 g_length;
}  // namespace

HRESULT Transport_SetLength(int64_t length) {
  InterlockedExchange64(&g_length, length < 0 ? 0 : length);
  return S_OK;
}

// Swapping 0 for 0 changes nothing but returns the value in one atomic read.
int64_t Transport_GetLength() { return InterlockedCompareExchange64(&g_length, 0, 0); }
