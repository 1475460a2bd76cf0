// The rate the audio devices run at: the transport's clock opens its output
// at it and the inputs deliver their frames at it, so that a block of the
// clock holds as many frames of every device. 48 kHz until the clock is set
// to another (Transport_SetSampleRate, kernel/transport/qztransportclock.h).
#pragma once

#include <cstdint>

// The devices' rate until one is set.
constexpr uint32_t QZCLOCKRATE_DEFAULT = 48000;
// The rates the clock opens its devices at.
constexpr uint32_t QZCLOCKRATE_MIN = 2000;
constexpr uint32_t QZCLOCKRATE_MAX = 192000;

uint32_t QzClockRate_Get();
// Only the clock sets it, while its output is closed.
void QzClockRate_Set(uint32_t rate);
