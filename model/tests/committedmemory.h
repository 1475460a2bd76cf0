// The process's committed private memory (its heaps among it), summed over
// its address space: what memory kept behind by repeated starts and stops
// makes grow. The starts-and-stops tests hold its growth to a limit.
#pragma once

#include <windows.h>

// How many starts and stops such a test makes (the long programs 1,000, a
// test run 100) and the growth it allows: 1 MB over 1,000, a tenth of it
// over 100.
#ifdef TAVRO_LONG_SEED_TABLES
inline constexpr int kRepeatedStarts = 1000;
#else
inline constexpr int kRepeatedStarts = 100;
#endif
inline constexpr SIZE_T kRepeatedStartsLimit = (SIZE_T(1) << 20) / (1000 / kRepeatedStarts);

inline SIZE_T CommittedPrivateBytes() {
  SIZE_T total = 0;
  MEMORY_BASIC_INFORMATION info{};
  for (const char* at = nullptr; VirtualQuery(at, &info, sizeof(info)) == sizeof(info) && info.RegionSize;
       at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
  }
  return total;
}
