// The level and peak readings of an audio track: its record input while it is
// armed and not monitoring, else what the audio engine played.
#pragma once

#include <windows.h>

#include <cstdint>

struct QZTRACK;

// 0 with a reading; 1 with zeros when there is none. Time mode 2: the time is in ticks.
HRESULT Track_GetMeterLevels(QZTRACK* track, int64_t time, int timeMode, int selector, float levels[2],
                             int32_t values[2]);
HRESULT Track_GetPeakLevels(QZTRACK* track, int64_t time, int timeMode, int selector, float peaks[2]);
