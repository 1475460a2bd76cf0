// The settings drivers keep for themselves, read and written on the driver's
// own thread: every subkey a driver names lies under the "External Control"
// key of the program's settings, as "External Control\<subkey>" there. A
// subkey name with a backslash (one that would reach another driver's or the
// program's keys) or longer than kSurfaceSettingSubkeyChars is refused.
#pragma once

#include <windows.h>

#include "controlsurface/host/surfacedriverapi.h"
#include "kernel/base/qzmetric.h"

// The program's settings key (installed once at start-up; null: none, every
// setting answers E_UNEXPECTED).
void SurfaceSettings_SetKey(HQZMETRIC applicationKey);

// Reads the setting into the record: S_OK; E_INVALIDARG for a missing string
// (the record unchanged), a bad kind or subkey; E_UNEXPECTED without a name.
HRESULT SurfaceSettings_Read(SurfaceSettingRecord* record);
// Writes, or with `remove` deletes, the setting.
HRESULT SurfaceSettings_Write(const SurfaceSettingRecord* record);
