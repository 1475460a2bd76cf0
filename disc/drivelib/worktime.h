// A burn's progress in milliseconds of work, which the progress window turns
// into the time left: at a chosen speed what a drive of that speed takes (a
// sector is a CD frame, 75 a second at 1x), at the fastest (0 or 65535) the
// time so far and the whole as its rate promises, the estimate's step
// changing with it.
#pragma once

#include <windows.h>

#include <cstdint>

struct DiscWorkTime {
  uint32_t position, total;
  int32_t step;
};

inline DiscWorkTime DiscWork_Time(uint32_t speed, DWORD started, int64_t written, int64_t total, int32_t step) {
  constexpr uint32_t kFastest = 65535;
  constexpr uint64_t kSectorsPerSecond = 75;
  constexpr uint64_t kMsPerSecond = 1000;
  if (speed && speed != kFastest) {
    return {static_cast<uint32_t>(uint64_t(written) * kMsPerSecond / kSectorsPerSecond / speed),
            static_cast<uint32_t>(uint64_t(total) * kMsPerSecond / kSectorsPerSecond / speed), 0};
  }
  const uint64_t elapsed = GetTickCount() - started;
  const uint64_t whole = written > 0 ? elapsed * uint64_t(total) / uint64_t(written) : elapsed + 1;
  return {static_cast<uint32_t>(elapsed), static_cast<uint32_t>(whole), step + 1};
}
