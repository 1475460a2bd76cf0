#include "kernel/qztransport.h"

namespace {
volatile LONG64 g_length;
volatile LONG g_setCount;
}  // namespace

HRESULT Transport_SetLength(int64_t length) {
  InterlockedExchange64(&g_length, length < 0 ? 0 : length);
  InterlockedIncrement(&g_setCount);
  return S_OK;
}

int64_t Transport_GetLength() { return InterlockedCompareExchange64(&g_length, 0, 0); }

LONG Transport_GetLengthSetCount() { return InterlockedCompareExchange(&g_setCount, 0, 0); }
