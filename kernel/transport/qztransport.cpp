#include "kernel/transport/qztransport.h"

namespace {
volatile LONG64 g_length;
volatile LONG g_tempo = QZT_DEFAULT_TEMPO;
volatile LONG64 g_offset;
}  // namespace

HRESULT Transport_SetLength(int64_t length) {
  InterlockedExchange64(&g_length, length < 0 ? 0 : length);
  return S_OK;
}

int64_t Transport_GetLength() { return InterlockedCompareExchange64(&g_length, 0, 0); }

HRESULT Transport_SetTempo(uint32_t microsecondsPerQuarter) {
  if (microsecondsPerQuarter == 0) return E_INVALIDARG;
  InterlockedExchange(&g_tempo, static_cast<LONG>(microsecondsPerQuarter));
  return S_OK;
}

uint32_t Transport_GetTempo() { return static_cast<uint32_t>(InterlockedCompareExchange(&g_tempo, 0, 0)); }

HRESULT Transport_SetOffset(int64_t offset) {
  InterlockedExchange64(&g_offset, offset);
  return S_OK;
}

int64_t Transport_GetOffset() { return InterlockedCompareExchange64(&g_offset, 0, 0); }
