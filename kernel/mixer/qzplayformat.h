// What the transport's clock plays the mixer's graphs in: the rate, block
// and channels of its output blocks, 100-ns time at that rate, and the loop
// record handed with every start. The clock itself:
// kernel/transport/qztransportclock.h; it runs at the rate of the project
// it plays (Transport_SetSampleRate).
#pragma once

#include <cmath>
#include <cstdint>

#include "kernel/audio/qzclockrate.h"

// Position formats.
constexpr uint32_t QZTF_TIME = 1;
constexpr uint32_t QZTF_TICKS = 2;

// The clock's rate until a project asks for another, and its block (frames).
constexpr uint32_t QZTRANSPORT_RATE = QZCLOCKRATE_DEFAULT;
constexpr uint32_t QZTRANSPORT_BLOCK = 480;
// The rate the clock runs at now.
inline uint32_t Transport_GetSampleRate() { return QzClockRate_Get(); }
constexpr uint16_t QZTRANSPORT_CHANNELS = 2;

// The loop description handed with every start.
struct QzTransportLoop {
  int64_t loopStart;       // time; -1 none
  int64_t loopStartTicks;  // -1
  int64_t loopLength;      // time; -1 none
  int64_t loopLengthTicks; // -1
  int32_t reserved0;       // -1
  uint32_t active;
  uint32_t requested;
  uint32_t reserved1;
  uint32_t format;         // 1
  uint32_t reserved2;
};
// No loop: the clock's loop until one is set.
constexpr QzTransportLoop QZT_NO_LOOP = {-1, -1, -1, -1, -1, 0, 0, 0, QZTF_TIME, 0};
// Whether a play goes round the loop: it is active and has a start and a length.
inline bool QzTransportLoop_IsOn(const QzTransportLoop& loop) {
  return loop.active && loop.loopStart >= 0 && loop.loopLength > 0;
}

// 100-ns time and samples of the clock's rate as it runs now (rounded).
inline int64_t Transport_TimeToSamples(int64_t time) {
  return std::llround(double(time) * 1e-7 * Transport_GetSampleRate());
}
inline int64_t Transport_SamplesToTime(int64_t samples) {
  return std::llround(double(samples) * 1e7 / Transport_GetSampleRate());
}
