// The process's committed private memory (its heaps among it), summed over
// its address space: what memory kept behind by repeated starts and stops
// makes grow. The starts-and-stops tests hold its growth to a limit.
#pragma once

#include <windows.h>

inline SIZE_T CommittedPrivateBytes() {
  SIZE_T total = 0;
  MEMORY_BASIC_INFORMATION info{};
  for (const char* at = nullptr; VirtualQuery(at, &info, sizeof(info)) == sizeof(info) && info.RegionSize;
       at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
  }
  return total;
}
