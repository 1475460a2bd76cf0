// The recording inputs' meter readings: the peaks of every block the
// transport reads from an input device, kept in a lock-free ring per device
// (audio/engine/signal/meterring.h). The input's thread posts without waiting and
// without taking a lock; any thread reads.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

#include "audio/engine/signal/meterring.h"

// Input devices that carry readings (0 .. INPUTMETERS_DEVICES - 1).
constexpr int32_t INPUTMETERS_DEVICES = 64;

// Measures a block of the device's input (PCM of 8, 16, 24 or 32 bits, or
// 32-bit float; one channel reads on both sides, more than two give the
// first two) from input frame `position` and posts its peaks.
// E_INVALIDARG for a device out of range or a format it cannot read.
HRESULT InputMeters_PostBlock(int32_t device, const WAVEFORMATEX* format, const void* data, uint32_t frames,
                              int64_t position);
// The loudest peaks of the last 50 ms the device's newest blocks cover:
// false while it holds none.
bool InputMeters_Read(int32_t device, MeterRingReading* reading);
// Forgets every device's readings (its input is no longer read).
void InputMeters_ClearAll();
// Forgets one device's readings.
void InputMeters_Clear(int32_t device);
