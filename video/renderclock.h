// The render engine's clocks: milliseconds for a frame's render time,
// microseconds for the cache rule of one pass.
#pragma once

#include <windows.h>

#include <cstdint>

inline int64_t RenderClock_Microseconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<int64_t>(static_cast<double>(now.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart));
}
inline int64_t RenderClock_Milliseconds() { return RenderClock_Microseconds() / 1000; }
