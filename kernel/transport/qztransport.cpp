/*
 * Holds length, tempo and offset in separate lock-free atomics, so threads may read or set each
 * one, but never two as a consistent pair.
 */
#include "kernel/transport/qztransport.h"

#include <atomic>

namespace {
std::atomic<int64_t> g_length{QZT_UNBOUNDED_LENGTH};
std::atomic<LONG> g_tempo{QZT_DEFAULT_TEMPO};
std::atomic<int64_t> g_offset{0};
}  // namespace

HRESULT Transport_SetLength(int64_t length) {
  g_length.store(length < 0 ? 0 : length);
  return S_OK;
}

int64_t Transport_GetLength() { return g_length.load(); }

HRESULT Transport_SetTempo(uint32_t microsecondsPerQuarter) {
  // Refused before the store, so readers never see a zero tempo.
  if (microsecondsPerQuarter == 0) return E_INVALIDARG;
  g_tempo.store(static_cast<LONG>(microsecondsPerQuarter));
  return S_OK;
}

// Casting back restores values above LONG's maximum, which are stored as negatives.
uint32_t Transport_GetTempo() { return static_cast<uint32_t>(g_tempo.load()); }

HRESULT Transport_SetOffset(int64_t offset) {
  g_offset.store(offset);
  return S_OK;
}

int64_t Transport_GetOffset() { return g_offset.load(); }
